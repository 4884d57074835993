// Kefrens Sound Machine: "M.", 13 bytes of title, "a"; 15 sample records
// (offset in the file, length and loop start in bytes); the positions'
// tracks ending with 0xFF; tracks of 3-byte cells (note, sample and
// effect, parameter; volume slide stored as D); the samples' bytes. The
// song must fit: 15 samples, no finetune, loops that run to the sample's
// end and start behind its first byte, no pattern break. A period off the
// note table is stored as the nearest note.
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"
#include "protracker/periods.h"

namespace qvl::build {

Bytes pack_kefrens_sound_machine(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const SongTracks split = split_tracks(song);
  Bytes out(1536);
  out[0] = 'M';
  out[1] = '.';
  std::copy_n(song.header.title.begin(), 13, out.begin() + 2);
  out[15] = 'a';
  std::uint32_t address = static_cast<std::uint32_t>(1536 + split.tracks.size() * 192);
  for (std::size_t i = 0; i < 15; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = 32 + i * 32;
    set_be32(out, at + 16, address);
    set_be16(out, at + 20, sample.length);
    out[at + 22] = sample.volume;
    set_be16(out, at + 24, has_loop(sample) ? sample.loop_start : 0);
    address += sample.length;
  }
  std::size_t at = 512;
  for (std::size_t position = 0; position < song.header.song_length; ++position, at += 4) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      out[at + channel] =
          static_cast<std::uint8_t>(split.of_pattern[song.header.orders[position]][channel]);
    }
  }
  out[at] = 0xFF;
  for (const auto& track : split.tracks) {
    for (std::size_t row = 0; row < kRowCount; ++row) {
      const std::uint8_t* cell = track.data() + row * kCellSize;
      const std::uint16_t period = cell_period(cell);
      std::uint8_t effect = cell[2] & 0x0F;
      if (effect == 0x0A) {
        effect = 0x0D;
      }
      out.push_back(period == 0 ? 0 : find_note(period));
      out.push_back(static_cast<std::uint8_t>((cell_sample(cell) << 4) | effect));
      out.push_back(cell[3]);
    }
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

}  // namespace qvl::build
