// The Player's layouts, written from a plain module as that player's
// converter does (see src/packers/the_player.cc and the_player_4.cc for
// the layouts). 5.0A, 6.0A and 6.1A: the samples that the song plays,
// numbered anew and cut at their loop's end, a sample whose bytes another
// holds stored as a reference to it, each track written once however many
// patterns use it, empty and repeated rows counted, and a run of rows that
// the track already holds written as a reference back to them;
// only what the song plays is kept: rows behind a pattern break are
// dropped. 4.0A, 4.0B and 4.1A: behind the mark, four tracks for each
// position, each track 64 rows; every sample up to the last that has
// bytes, whole. In all, a period off the note table becomes its nearest
// note; effect 8 is dropped; a volume slide keeps its first non-zero
// nibble.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "io/byte_order.h"
#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/periods.h"
#include "test_layouts.h"

namespace qvl::build {
namespace {

enum class ThePlayerVersion { v50a, v60a, v61a };

struct ThePlayerOptions {
  ThePlayerVersion version = ThePlayerVersion::v61a;
  bool mark = false;   // write "P50A", "P60A" or "P61A" in front
  bool delta = false;  // store sample bytes as differences
  // Write runs of rows the track already holds as references back.
  bool references = true;
  // Store a sample whose bytes another holds as a reference to that one.
  bool shared_samples = true;
  // 6.1A: store 4-bit packed each sample whose bytes its steps reach
  // exactly, the others as they are.
  bool four_bit = false;
};

enum class ThePlayer4Version { v40a, v40b, v41a };

struct Cell {
  std::uint8_t note = 0;
  std::uint8_t sample = 0;
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
  bool operator==(const Cell&) const = default;
  [[nodiscard]] bool empty() const { return *this == Cell{}; }
  [[nodiscard]] bool ends_pattern() const { return effect == 0xB || effect == 0xD; }
};

// A plain cell as The Player keeps it: a note number, the sample's new
// number, and the effect in the player's own terms. A volume slide up is
// kept as its negative amount (5.0A to 6.1A) or, in 4.x, with the top bit
// set above the amount.
Cell packed_cell(const std::uint8_t* bytes, const std::array<std::uint8_t, 32>& numbers,
                 bool player_4 = false) {
  Cell cell;
  const std::uint16_t period = cell_period(bytes);
  cell.note = period == 0 ? 0 : find_note(period);
  cell.sample = numbers[cell_sample(bytes) & 0x1F];
  cell.effect = bytes[2] & 0x0F;
  cell.parameter = bytes[3];
  if (cell.effect == 0x8) {
    cell.effect = 0;
    cell.parameter = 0;
  } else if (cell.effect == 0x0 && cell.parameter != 0) {
    cell.effect = 0x8;
  } else if (cell.effect == 0x5 || cell.effect == 0x6 || cell.effect == 0xA) {
    const std::uint8_t up = cell.parameter >> 4;
    const auto kept_up = static_cast<std::uint8_t>(player_4 ? 0x80 | up : 0x100 - up);
    cell.parameter = up != 0 ? kept_up : cell.parameter & 0x0F;
  }
  return cell;
}

constexpr std::array<std::uint8_t, 16> kFourBitSteps = {
    0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// The nibbles that 6.1A's 4-bit packing stores a sample's bytes as, when
// its steps reach every byte exactly.
std::optional<Bytes> packed_nibbles(const Bytes& bytes) {
  Bytes nibbles;
  std::uint8_t value = 0;
  for (const std::uint8_t byte : bytes) {
    const auto step = std::find(kFourBitSteps.begin(), kFourBitSteps.end(),
                                static_cast<std::uint8_t>(value - byte));
    if (step == kFourBitSteps.end()) {
      return std::nullopt;
    }
    nibbles.push_back(static_cast<std::uint8_t>(step - kFourBitSteps.begin()));
    value = byte;
  }
  return nibbles;
}

// One track item: a cell (or an empty row) and what follows it.
struct Item {
  Cell cell;
  unsigned empty_after = 0;
  unsigned repeats = 0;
};

std::vector<Item> items_of(const std::vector<Cell>& rows, bool v61a) {
  std::vector<Item> items;
  for (std::size_t row = 0; row < rows.size();) {
    Item item{rows[row]};
    std::size_t next = row + 1;
    if (item.cell.empty()) {
      // 6.1A counts a run of up to 64 empty rows in one item; 5.0A and
      // 6.0A write an empty cell and the empty rows behind it.
      const std::size_t most = v61a ? 64 : 0x80;
      while (next < rows.size() && rows[next].empty() && next - row < most) {
        ++next;
      }
      item.empty_after = static_cast<unsigned>(next - row - 1);
    } else if (!item.cell.ends_pattern()) {
      while (next < rows.size() && rows[next] == item.cell && next - row <= 0x7F) {
        ++next;
      }
      item.repeats = static_cast<unsigned>(next - row - 1);
      if (item.repeats == 0) {
        while (next < rows.size() && rows[next].empty() && next - row <= 0x7F) {
          ++next;
        }
        item.empty_after = static_cast<unsigned>(next - row - 1);
      }
    }
    items.push_back(item);
    row = next;
  }
  return items;
}

Bytes encode_61a(const Item& item) {
  const Cell& c = item.cell;
  if (c.empty()) {
    if (item.empty_after == 0) {
      return {0x7F};
    }
    return {0xFF, static_cast<std::uint8_t>(item.empty_after)};
  }
  const bool counted = item.empty_after != 0 || item.repeats != 0;
  const std::uint8_t flag = counted ? 0x80 : 0x00;
  Bytes bytes;
  if (c.effect == 0 && c.parameter == 0) {
    bytes = {static_cast<std::uint8_t>(flag | 0x70 | (c.note >> 3)),
             static_cast<std::uint8_t>(((c.note & 0x07) << 5) | c.sample)};
  } else if (c.note == 0 && c.sample == 0) {
    bytes = {static_cast<std::uint8_t>(flag | 0x60 | c.effect), c.parameter};
  } else {
    bytes = {static_cast<std::uint8_t>(flag | (c.note << 1) | (c.sample >> 4)),
             static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect), c.parameter};
  }
  if (counted) {
    bytes.push_back(
        static_cast<std::uint8_t>(item.repeats != 0 ? 0x80 + item.repeats : item.empty_after));
  }
  return bytes;
}

Bytes encode_60a(const Item& item) {
  const Cell& c = item.cell;
  const auto first = static_cast<std::uint8_t>((c.note << 1) | (c.sample >> 4));
  const auto second = static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect);
  if (item.empty_after == 0 && item.repeats == 0) {
    return {first, second, c.parameter};
  }
  return {static_cast<std::uint8_t>(0xFF - first), second, c.parameter,
          static_cast<std::uint8_t>(item.repeats != 0 ? 0x100 - item.repeats : item.empty_after)};
}

// A track's bytes. A run of two or more items that the track already
// holds, byte for byte, is written as a reference back to it: 6.1A's of up
// to 64 items, 0xFF, 0xC0 + count - 1 and the distance word; 5.0A's and
// 6.0A's of up to 256, 0x80, count - 1 and the distance word. The distance
// counts back from behind the reference.
Bytes encode_track(const std::vector<Cell>& rows, const ThePlayerOptions& options) {
  const bool v61a = options.version == ThePlayerVersion::v61a;
  const std::vector<Item> items = items_of(rows, v61a);
  std::vector<Bytes> encoded;
  for (const Item& item : items) {
    encoded.push_back(v61a ? encode_61a(item) : encode_60a(item));
  }
  Bytes track;
  std::vector<std::size_t> starts;  // where each item was written, when written out
  for (std::size_t i = 0; i < encoded.size();) {
    std::optional<std::pair<std::size_t, std::size_t>> best;  // earlier item, run length
    if (options.references) {
      const std::size_t longest = v61a ? 64 : 256;
      for (std::size_t earlier = 0; earlier < starts.size(); ++earlier) {
        std::size_t run = 0;
        while (i + run < encoded.size() && earlier + run < i && run < longest &&
               earlier + run < starts.size() && starts[earlier + run] != SIZE_MAX &&
               encoded[earlier + run] == encoded[i + run] && !items[i + run].cell.ends_pattern()) {
          ++run;
        }
        // References are written item for item only where every item of
        // the run was itself written out, so that none lies inside another.
        if (run >= 2 && (!best || run > best->second)) {
          best = {earlier, run};
        }
      }
    }
    if (best) {
      const std::size_t after = track.size() + 4;  // behind a reference with a 16-bit distance
      const std::size_t distance = after - starts[best->first];
      const auto count = static_cast<std::uint8_t>(best->second - 1);
      track.insert(track.end(),
                   {static_cast<std::uint8_t>(v61a ? 0xFF : 0x80),
                    static_cast<std::uint8_t>(v61a ? 0xC0 | count : count),
                    static_cast<std::uint8_t>(distance >> 8), static_cast<std::uint8_t>(distance)});
      for (std::size_t k = 0; k < best->second; ++k) {
        starts.push_back(SIZE_MAX);
      }
      i += best->second;
      continue;
    }
    starts.push_back(track.size());
    track.insert(track.end(), encoded[i].begin(), encoded[i].end());
    ++i;
  }
  return track;
}

// The track data and the word per track that points into it; each
// distinct track is written once, however many patterns use it.
struct TrackStore {
  Bytes data;
  Bytes pointers;
  std::map<std::string, std::size_t> written;  // the tracks' bytes as keys

  void add(const Bytes& track) {
    const auto [where, added] =
        written.try_emplace(std::string(track.begin(), track.end()), data.size());
    if (added) {
      data.insert(data.end(), track.begin(), track.end());
    }
    const std::size_t at = pointers.size();
    pointers.resize(at + 2);
    encode_be16(pointers.data() + at, static_cast<std::uint16_t>(where->second));
  }
};

Bytes pack_the_player(std::span<const std::uint8_t> module, const ThePlayerOptions& options) {
  SourceHeader header;
  decode_source_header(module.first<kSourceHeaderSize>(), header);
  const std::uint8_t positions = played_positions(header.song_length);
  const std::uint8_t highest = find_highest_pattern(header.orders, positions);
  const std::uint8_t* patterns = module.data() + kSourceHeaderSize;
  std::vector<std::size_t> data_at(kSampleCount);
  std::size_t at = kSourceHeaderSize + (highest + 1u) * kPatternSize;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    data_at[i] = at;
    at += header.samples[i].length;
  }

  // The samples the played patterns name, in their order, numbered anew.
  std::array<bool, 32> used{};
  for (std::size_t i = 0; i < (highest + 1u) * kCellsPerPattern; ++i) {
    used[cell_sample(patterns + i * kCellSize) & 0x1F] = true;
  }
  std::array<std::uint8_t, 32> numbers{};
  std::vector<std::size_t> kept;
  for (std::size_t i = 1; i <= kSampleCount; ++i) {
    if (used[i] && header.samples[i - 1].length > 0) {
      kept.push_back(i - 1);
      numbers[i] = static_cast<std::uint8_t>(kept.size());
    }
  }

  // Sample entries and bytes: cut at the loop's end; bytes another sample
  // already stores are named by that sample's number.
  Bytes entries;
  Bytes sample_data;
  std::vector<Bytes> stored;
  bool any_four_bit = false;
  std::size_t unpacked_bytes = 0;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    const SampleHeader& sample = header.samples[kept[n]];
    const std::size_t length =
        has_loop(sample)
            ? std::min<std::size_t>(sample.length, sample.loop_start + sample.loop_length)
            : sample.length;
    const Bytes bytes(module.begin() + static_cast<std::ptrdiff_t>(data_at[kept[n]]),
                      module.begin() + static_cast<std::ptrdiff_t>(data_at[kept[n]] + length));
    std::uint16_t length_word = static_cast<std::uint16_t>(length / 2);
    bool four_bit = false;
    const auto same =
        options.shared_samples ? std::find(stored.begin(), stored.end(), bytes) : stored.end();
    if (same != stored.end()) {
      length_word = static_cast<std::uint16_t>(0xFFFF - (same - stored.begin()));
      stored.emplace_back();  // keeps the numbering of stored samples by entry
    } else if (const std::optional<Bytes> nibbles =
                   options.four_bit ? packed_nibbles(bytes) : std::nullopt) {
      stored.push_back(bytes);
      four_bit = true;
      for (std::size_t k = 0; k < nibbles->size(); k += 2) {
        sample_data.push_back(static_cast<std::uint8_t>(((*nibbles)[k] << 4) | (*nibbles)[k + 1]));
      }
    } else {
      stored.push_back(bytes);
      std::uint8_t previous = 0;
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        sample_data.push_back(
            options.delta && k > 0 ? static_cast<std::uint8_t>(previous - bytes[k]) : bytes[k]);
        previous = bytes[k];
      }
    }
    std::uint8_t entry[6];
    encode_be16(entry, length_word);
    entry[2] = static_cast<std::uint8_t>(sample.finetune | (four_bit ? 0x80 : 0));
    entry[3] = sample.volume;
    encode_be16(entry + 4,
                has_loop(sample) ? static_cast<std::uint16_t>(sample.loop_start / 2) : 0xFFFF);
    entries.insert(entries.end(), entry, entry + 6);
    any_four_bit = any_four_bit || four_bit;
    unpacked_bytes += length_word < 0x8000 ? length : 0;
  }

  // Tracks: each channel of each pattern up to the pattern's first break,
  // or up to the break in that channel; each distinct track written once.
  TrackStore tracks;
  for (unsigned p = 0; p <= highest; ++p) {
    const std::uint8_t* pattern = patterns + p * kPatternSize;
    unsigned last_row = kRowCount - 1;
    for (unsigned row = 0; row < kRowCount && last_row == kRowCount - 1; ++row) {
      for (unsigned channel = 0; channel < kChannelCount; ++channel) {
        if (packed_cell(pattern + (row * kChannelCount + channel) * kCellSize, numbers)
                .ends_pattern()) {
          last_row = row;
        }
      }
    }
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      std::vector<Cell> rows;
      for (unsigned row = 0; row <= last_row; ++row) {
        rows.push_back(packed_cell(pattern + (row * kChannelCount + channel) * kCellSize, numbers));
        if (rows.back().ends_pattern()) {
          break;
        }
      }
      // Rows the pattern does not play (behind its break) are written empty.
      rows.resize(rows.back().ends_pattern() ? rows.size() : kRowCount);
      const Bytes track = encode_track(rows, options);
      tracks.add(track);
    }
  }

  Bytes orders;
  for (std::size_t i = 0; i < positions; ++i) {
    orders.push_back(static_cast<std::uint8_t>(
        options.version == ThePlayerVersion::v50a ? header.orders[i] * 2 : header.orders[i]));
  }
  orders.push_back(0xFF);

  Bytes out;
  out.reserve(4 + 8 + entries.size() + tracks.pointers.size() + orders.size() + tracks.data.size() +
              1 + sample_data.size());
  if (options.mark) {
    const char* mark = options.version == ThePlayerVersion::v50a   ? "P50A"
                       : options.version == ThePlayerVersion::v60a ? "P60A"
                                                                   : "P61A";
    out.assign(mark, mark + 4);
  }
  const std::size_t base = out.size();
  out.resize(base + 4);
  out[base + 2] = static_cast<std::uint8_t>(highest + 1);
  out[base + 3] = static_cast<std::uint8_t>(kept.size() | (options.delta ? 0x80 : 0) |
                                            (any_four_bit ? 0x40 : 0));
  if (any_four_bit) {
    std::uint8_t unpacked[4];
    encode_be16(unpacked, static_cast<std::uint16_t>(unpacked_bytes >> 16));
    encode_be16(unpacked + 2, static_cast<std::uint16_t>(unpacked_bytes));
    out.insert(out.end(), unpacked, unpacked + 4);
  }
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), tracks.pointers.begin(), tracks.pointers.end());
  out.insert(out.end(), orders.begin(), orders.end());
  out.insert(out.end(), tracks.data.begin(), tracks.data.end());
  if ((out.size() - base) % 2 != 0) {
    out.push_back(0);
  }
  encode_be16(out.data() + base, static_cast<std::uint16_t>(out.size() - base));
  out.insert(out.end(), sample_data.begin(), sample_data.end());
  return out;
}

Bytes pack_the_player_4(std::span<const std::uint8_t> module, ThePlayer4Version version) {
  SourceHeader header;
  decode_source_header(module.first<kSourceHeaderSize>(), header);
  const std::uint8_t positions = played_positions(header.song_length);
  const std::uint8_t highest = find_highest_pattern(header.orders, positions);
  const std::uint8_t* patterns = module.data() + kSourceHeaderSize;
  std::array<std::uint8_t, 32> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    numbers[i] = static_cast<std::uint8_t>(i);
  }
  std::size_t samples = 0;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (header.samples[i].length > 0) {
      samples = i + 1;
    }
  }

  // Every sample up to the last that has bytes, whole, in its place.
  Bytes entries;
  std::size_t data_at = kSourceHeaderSize + (highest + 1u) * kPatternSize;
  std::size_t start = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const SampleHeader& sample = header.samples[i];
    std::uint8_t entry[16]{};
    encode_be16(entry, static_cast<std::uint16_t>(start >> 16));
    encode_be16(entry + 2, static_cast<std::uint16_t>(start));
    encode_be16(entry + 4, static_cast<std::uint16_t>(sample.length / 2));
    const std::size_t loop_start = start + (has_loop(sample) ? sample.loop_start : 0);
    encode_be16(entry + 6, static_cast<std::uint16_t>(loop_start >> 16));
    encode_be16(entry + 8, static_cast<std::uint16_t>(loop_start));
    encode_be16(entry + 10,
                static_cast<std::uint16_t>(has_loop(sample) ? sample.loop_length / 2 : 1));
    const bool finetune_first = version != ThePlayer4Version::v41a;
    encode_be16(entry + (finetune_first ? 12 : 14),
                static_cast<std::uint16_t>(sample.finetune * 74));
    entry[finetune_first ? 15 : 13] = sample.volume;
    entries.insert(entries.end(), entry, entry + 16);
    start += sample.length;
  }
  const std::size_t sample_bytes = start;

  // Four tracks a position, 64 rows each; each distinct track written once.
  TrackStore tracks;
  for (std::size_t position = 0; position < positions; ++position) {
    const std::uint8_t* pattern = patterns + header.orders[position] * kPatternSize;
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      std::vector<Cell> rows;
      for (unsigned row = 0; row < kRowCount; ++row) {
        rows.push_back(
            packed_cell(pattern + (row * kChannelCount + channel) * kCellSize, numbers, true));
      }
      std::vector<Bytes> items;
      for (const Item& item : items_of(rows, false)) {
        const Cell& c = item.cell;
        items.push_back({static_cast<std::uint8_t>((c.note << 1) | (c.sample >> 4)),
                         static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect),
                         c.parameter,
                         static_cast<std::uint8_t>(item.repeats != 0 ? 0x100 - item.repeats
                                                                     : item.empty_after)});
      }
      // A run of two or more items that the track already holds is written
      // as a reference to it: its place in the track data, where this track
      // goes unless the same bytes are there already (references count from
      // the track data's start, so they hold either way).
      Bytes track;
      std::vector<std::size_t> written;  // where each item stands, if written out
      for (std::size_t i = 0; i < items.size();) {
        std::size_t best_from = 0;
        std::size_t best_run = 0;
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
          std::size_t run = 0;
          while (i + run < items.size() && earlier + run < i && run < 256 &&
                 written[earlier + run] != SIZE_MAX && items[earlier + run] == items[i + run]) {
            ++run;
          }
          if (run >= 2 && run > best_run) {
            best_from = earlier;
            best_run = run;
          }
        }
        if (best_run != 0) {
          const std::size_t at = tracks.data.size() + written[best_from];
          track.insert(track.end(),
                       {0x80, static_cast<std::uint8_t>(best_run - 1),
                        static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)});
          written.insert(written.end(), best_run, SIZE_MAX);
          i += best_run;
          continue;
        }
        written.push_back(track.size());
        track.insert(track.end(), items[i].begin(), items[i].end());
        ++i;
      }
      tracks.add(track);
    }
  }

  const char* mark = version == ThePlayer4Version::v40a   ? "P40A"
                     : version == ThePlayer4Version::v40b ? "P40B"
                                                          : "P41A";
  Bytes out;
  out.reserve(20 + entries.size() + tracks.pointers.size() + tracks.data.size() + sample_bytes);
  out.resize(20);
  std::copy_n(mark, 4, out.begin());
  out[4] = static_cast<std::uint8_t>(highest + 1);
  out[5] = positions;
  out[6] = static_cast<std::uint8_t>(samples);
  out.insert(out.end(), entries.begin(), entries.end());
  const std::size_t table = out.size();
  out.insert(out.end(), tracks.pointers.begin(), tracks.pointers.end());
  const std::size_t track_data = out.size();
  out.insert(out.end(), tracks.data.begin(), tracks.data.end());
  const std::size_t sample_data = out.size();
  const auto put_long = [&](std::size_t at, std::size_t value) {
    encode_be16(out.data() + at, static_cast<std::uint16_t>(value >> 16));
    encode_be16(out.data() + at + 2, static_cast<std::uint16_t>(value));
  };
  put_long(8, track_data - 4);
  put_long(12, table - 4);
  put_long(16, sample_data);
  out.insert(out.end(), module.begin() + static_cast<std::ptrdiff_t>(data_at),
             module.begin() + static_cast<std::ptrdiff_t>(data_at + sample_bytes));
  return out;
}

template <ThePlayerVersion version, bool mark, bool delta, bool shared_samples = true,
          bool four_bit = false>
Bytes pack(std::span<const std::uint8_t> module) {
  ThePlayerOptions options{version, mark, delta};
  options.shared_samples = shared_samples;
  options.four_bit = four_bit;
  return pack_the_player(module, options);
}

template <ThePlayer4Version version>
Bytes pack_4(std::span<const std::uint8_t> module) {
  return pack_the_player_4(module, version);
}

// Where things stand in the full test song as 6.1A writes it: five samples
// and four patterns, behind the mark when there is one.
constexpr std::size_t kEntries = 4;
constexpr std::size_t kPointers = kEntries + 5 * 6;
constexpr std::size_t kOrders = kPointers + 4 * 8;
constexpr std::size_t kTracks = kOrders + 5 + 1;

// Cut anywhere behind the order list, the file is still The Player's and
// refused as damaged; cut inside its header it reads as no module at all.
// With the mark (always there in 4.x), a file that does not read is
// damaged whatever is wrong.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes bare = packed_song(layout);
  const Bytes marked = packed_song(test_layout("P61A_marked"));
  const Bytes p60a = packed_song(test_layout("P60A"));
  const Bytes p40a = packed_song(test_layout("P40A"));
  const Bytes p41a = packed_song(test_layout("P41A"));
  const std::size_t sample_data = (bare[0] << 8) | bare[1];
  const std::string p61 = layout.format;
  return {
      {"P61A_cut_by_one_byte", cut_to(bare, bare.size() - 1), p61},
      {"P61A_cut_inside_the_samples", cut_to(bare, sample_data + 100), p61},
      {"P61A_cut_at_the_samples", cut_to(bare, sample_data), p61},
      {"P61A_cut_inside_the_tracks", cut_to(bare, kTracks + 40), p61},
      {"P61A_cut_inside_the_header", cut_to(bare, kOrders + 2), ""},
      {"P60A_cut_inside_the_tracks", cut_to(p60a, kTracks + 40), "The Player 6.0A"},
      {"P61A_marked_cut_inside_the_header", cut_to(marked, 4 + kPointers + 3), p61},
      {"P61A_marked_volume_over_64", with_byte(marked, 4 + kEntries + 3, 65), p61},
      {"P61A_marked_finetune_over_15", with_byte(marked, 4 + kEntries + 2, 16), p61},
      {"P61A_marked_sample_past_the_end", with_word(marked, 4 + kEntries, 0x7000), p61},
      {"P61A_marked_loop_past_the_sample", with_word(marked, 4 + kEntries + 4, 0x7000), p61},
      {"P61A_marked_track_in_the_samples", with_word(marked, 4 + kPointers, 0x8000), p61},
      {"P61A_marked_order_past_the_patterns", with_byte(marked, 4 + kOrders, 4), p61},
      {"P61A_marked_note_off_the_table", with_byte(marked, 4 + kTracks, 37 << 1), p61},
      {"P61A_marked_no_order_end", with_word(marked, 4 + kOrders + 5, 0x0000), p61},
      {"P40A_cut_by_one_byte", cut_to(p40a, p40a.size() - 1), "The Player 4.0A"},
      {"P40A_cut_inside_the_header", cut_to(p40a, 19), "The Player 4.0A"},
      {"P40A_track_data_past_the_end", with_word(p40a, 8, 0x7FFF), "The Player 4.0A"},
      {"P41A_volume_over_64", with_byte(p41a, 20 + 13, 65), "The Player 4.1A"},
      {"P41A_finetune_off_its_steps", with_byte(p41a, 20 + 15, 75), "The Player 4.1A"},
      {"P41A_sample_past_the_end", with_word(p41a, 20 + 4, 0x7000), "The Player 4.1A"},
      {"P61A_marked_reference_before_the_tracks",
       [&] {
         Bytes bytes = marked;
         const std::uint8_t reference[] = {0xFF, 0xC1, 0x10, 0x00};
         std::copy(std::begin(reference), std::end(reference), bytes.begin() + 4 + kTracks);
         return bytes;
       }(),
       p61},
  };
}

using V = ThePlayerVersion;

// xmp reads no 5.0A or 6.0A file shorter than 256 bytes, which the sparse
// song packs into once its runs are references; the marked ones are given
// to it without their mark.
constexpr std::size_t kXmpLeastSize = 256 + 4;
constexpr Losses kLosses{.title = true, .sample_names = true, .rows_behind_breaks = true};
constexpr Losses kLosses4{.title = true, .sample_names = true};

// xmp skips no mark of The Player's: it is given the file behind the mark.
// It reads no shared sample in a 6.1A file (so the other 6.1A rows store
// none), no 4-bit packed sample, and a 6.1A delta sample from 0 rather
// than from its first byte, as the replay routine does: its sound of such
// a song is not compared.
constexpr TestLayout kRows[] = {
    {
        .variant = "P61A",
        .format = "The Player 6.1A",
        .pack = pack<V::v61a, false, false, false>,
        .loses = kLosses,
        .xmp_type = "The Player 6.1a",
        .damaged = damaged,
    },
    {
        .variant = "P61A_marked",
        .format = "The Player 6.1A",
        .pack = pack<V::v61a, true, false, false>,
        .loses = kLosses,
        .xmp_type = "The Player 6.1a",
        .xmp_skips = 4,
    },
    {
        .variant = "P61A_delta",
        .format = "The Player 6.1A",
        .pack = pack<V::v61a, false, true, false>,
        .loses = kLosses,
        .xmp_type = "The Player 6.1a",
        .xmp_sound = 0,
    },
    {
        .variant = "P61A_marked_delta_shared",
        .format = "The Player 6.1A",
        .pack = pack<V::v61a, true, true>,
        .loses = kLosses,
        .xmp_reads = 0,
        .seed = "the-player-61a.p61",
    },
    // Packed 4-bit only where a song's bytes allow it exactly (the triangle
    // song's samples), so the round trip must sound the same.
    {
        .variant = "P61A_4bit",
        .format = "The Player 6.1A",
        .pack = pack<V::v61a, true, false, false, true>,
        .loses = kLosses,
        .xmp_reads = 0,
    },
    {
        .variant = "P60A",
        .format = "The Player 6.0A",
        .pack = pack<V::v60a, false, false>,
        .loses = kLosses,
        .xmp_type = "The Player 6.0a",
        .xmp_least_size = kXmpLeastSize,
        .seed = "the-player-60a.p60",
    },
    {
        .variant = "P60A_marked_delta",
        .format = "The Player 6.0A",
        .pack = pack<V::v60a, true, true>,
        .loses = kLosses,
        .xmp_type = "The Player 6.0a",
        .xmp_skips = 4,
        .xmp_least_size = kXmpLeastSize,
    },
    {
        .variant = "P50A",
        .format = "The Player 5.0A",
        .pack = pack<V::v50a, false, false>,
        .loses = kLosses,
        .xmp_type = "The Player 5.0a",
        .xmp_least_size = kXmpLeastSize,
    },
    {
        .variant = "P50A_marked",
        .format = "The Player 5.0A",
        .pack = pack<V::v50a, true, false>,
        .loses = kLosses,
        .xmp_type = "The Player 5.0a",
        .xmp_skips = 4,
        .xmp_least_size = kXmpLeastSize,
        .seed = "the-player-50a.p50",
    },
    // 4.x stores the samples up to the last that has bytes, and a cell
    // that names one behind them is damage: their seeds are the song whose
    // cells name samples with bytes.
    {
        .variant = "P40A",
        .format = "The Player 4.0A",
        .pack = pack_4<ThePlayer4Version::v40a>,
        .loses = kLosses4,
        .xmp_type = "The Player 4.x",
        .seed = "the-player-40a.p40",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "P40B",
        .format = "The Player 4.0B",
        .pack = pack_4<ThePlayer4Version::v40b>,
        .loses = kLosses4,
        .xmp_type = "The Player 4.x",
        .seed = "the-player-40b.p40",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "P41A",
        .format = "The Player 4.1A",
        .pack = pack_4<ThePlayer4Version::v41a>,
        .loses = kLosses4,
        .xmp_type = "The Player 4.x",
        .seed = "the-player-41a.p41",
        .seed_song = SeedSong::keeping,
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_the_player() { return kRows; }

}  // namespace qvl::build
