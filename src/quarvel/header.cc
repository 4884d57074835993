/*
 * Moves the fields of a Quarvel header between structs and fixed-size byte spans, with an encoder
 * and a decoder for each block. Words go through the little-endian helpers at the offsets the
 * layout names. Values pass unchecked in both directions, so a malformed header decodes as it
 * stands and can be reported afterwards.
 */
#include "quarvel/header.h"

#include <algorithm>

#include "io/byte_order.h"

namespace qvl {

void encode_sample_record(const SampleRecord& record,
                          std::span<std::uint8_t, kSampleRecordSize> out) {
  encode_le16(out.data() + kRecordStartParagraphOffset, record.start_paragraph);
  encode_le16(out.data() + kRecordLastIndexOffset, record.last_index);
  out[kRecordVolumeOffset] = record.volume;
  out[kRecordFinetuneOffset] = record.finetune;
  encode_le16(out.data() + kRecordLoopDistanceOffset, record.loop_distance);
  encode_le16(out.data() + kRecordLoopFlagOffset, record.loop_flag);
}

SampleRecord decode_sample_record(std::span<const std::uint8_t, kSampleRecordSize> bytes) {
  SampleRecord record;
  record.start_paragraph = decode_le16(bytes.data() + kRecordStartParagraphOffset);
  record.last_index = decode_le16(bytes.data() + kRecordLastIndexOffset);
  record.volume = bytes[kRecordVolumeOffset];
  record.finetune = bytes[kRecordFinetuneOffset];
  record.loop_distance = decode_le16(bytes.data() + kRecordLoopDistanceOffset);
  record.loop_flag = decode_le16(bytes.data() + kRecordLoopFlagOffset);
  return record;
}

void encode_song_info(const SongInfo& info, std::span<std::uint8_t, kSongInfoSize> out) {
  out[0] = info.song_length;
  out[1] = info.highest_pattern;
}

SongInfo decode_song_info(std::span<const std::uint8_t, kSongInfoSize> bytes) {
  return {bytes[0], bytes[1]};
}

void encode_order_block(const std::array<std::uint8_t, kOrderCount>& orders,
                        std::span<std::uint8_t, kOrderBlockSize> out) {
  std::copy(orders.begin(), orders.end(), out.begin());
  // Entries 0 to 7 land at block bytes 128 to 135, the last of its 136.
  std::copy_n(orders.begin(), kOrderFillerSize, out.begin() + kOrderCount);
}

// Keeps the filler as found instead of assuming that it repeats the orders, so that
// check_quarvel_front can compare the two.
OrderBlock decode_order_block(std::span<const std::uint8_t, kOrderBlockSize> bytes) {
  OrderBlock block;
  std::copy_n(bytes.begin(), kOrderCount, block.orders.begin());
  std::copy_n(bytes.begin() + kOrderCount, kOrderFillerSize, block.filler.begin());
  return block;
}

}  // namespace qvl
