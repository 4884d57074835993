// The fields of a Quarvel header, each described once: the encoders that
// the converter writes with and the decoders that qvlinfo and qvl2mod read
// with sit side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "quarvel/layout.h"

namespace qvl {

// One sample record, as the sample table stores it.
struct SampleRecord {
  std::uint16_t start_paragraph = 0;
  std::uint16_t last_index = 0;
  std::uint8_t volume = 0;
  std::uint8_t finetune = 0;
  std::uint16_t loop_distance = 0;
  std::uint16_t loop_flag = 0;
};

void encode_sample_record(const SampleRecord& record,
                          std::span<std::uint8_t, kSampleRecordSize> out);
SampleRecord decode_sample_record(std::span<const std::uint8_t, kSampleRecordSize> bytes);

// Bytes 310 and 311.
struct SongInfo {
  std::uint8_t song_length = 0;
  std::uint8_t highest_pattern = 0;
};

void encode_song_info(const SongInfo& info, std::span<std::uint8_t, kSongInfoSize> out);
SongInfo decode_song_info(std::span<const std::uint8_t, kSongInfoSize> bytes);

// Bytes 312 to 447: the order table, then its first 8 entries again.
struct OrderBlock {
  std::array<std::uint8_t, kOrderCount> orders{};
  std::array<std::uint8_t, kOrderFillerSize> filler{};  // written as orders 0 to 7
};

void encode_order_block(const std::array<std::uint8_t, kOrderCount>& orders,
                        std::span<std::uint8_t, kOrderBlockSize> out);
OrderBlock decode_order_block(std::span<const std::uint8_t, kOrderBlockSize> bytes);

// Stored lengths are even, so a last index of 0 means an empty sample, and
// any other the bytes up to and including it.
constexpr std::uint16_t last_index_of(std::uint32_t stored_length) {
  return static_cast<std::uint16_t>(stored_length == 0 ? 0 : stored_length - 1);
}
constexpr std::uint32_t stored_length_of(const SampleRecord& record) {
  return record.last_index == 0 ? 0 : record.last_index + 1U;
}

// Stored bytes run last byte first, so a loop is the first loop-distance
// bytes of the sample in the file, and starts that far before its stored
// end in the sample's own order.
constexpr std::uint16_t loop_distance_of(std::uint32_t stored_length, std::uint32_t loop_start) {
  return static_cast<std::uint16_t>(stored_length - loop_start);
}
constexpr std::uint16_t loop_start_of(const SampleRecord& record) {
  return static_cast<std::uint16_t>(stored_length_of(record) - record.loop_distance);
}

// A loop that plays lies within its sample's stored bytes and has at least
// one of them. Without the loop flag the distance only keeps the source's
// loop start, whatever it is.
constexpr bool loop_fits(const SampleRecord& record) {
  return record.loop_distance != 0 && record.loop_distance <= stored_length_of(record);
}

}  // namespace qvl
