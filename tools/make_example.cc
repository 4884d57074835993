// Composes the bundled example song, "examples/example.mod", from
// synthesized waveforms: a looping lead, bass and pad, a one-shot kick and
// hi-hat, and three patterns of table notes with common effects.
//
// Usage: make_example OUT.mod
// The output depends on nothing but this file, so it is reproducible.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "module_builder.h"
#include "protracker/periods.h"

namespace {

using qvl::build::encode_cell;
using qvl::build::ModuleSpec;
using qvl::build::Pattern;
using qvl::build::put_cell;

// Only + - * / and comparisons below, which IEEE arithmetic rounds the same
// everywhere; library functions such as std::sin may differ in the last bit
// between C libraries and would break byte-for-byte reproduction.
constexpr double kPi = 3.14159265358979323846;

// sin(2 pi p) for p in [0, 1), by its Taylor series around 0.
double sine(double p) {
  const double x = 2.0 * kPi * (p < 0.5 ? p : p - 1.0);
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 9; ++n) {
    term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

std::uint8_t sample_byte(double value) {
  const double scaled = std::clamp(value, -1.0, 1.0) * 127.0;
  const auto level = static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(level));
}

// `cycles` whole periods of a waveform over `length` bytes, so it loops cleanly.
template <typename Wave>
std::vector<std::uint8_t> periodic(std::size_t length, std::size_t cycles, Wave wave) {
  std::vector<std::uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double phase = static_cast<double>(i * cycles % length) / static_cast<double>(length);
    data[i] = sample_byte(wave(phase));
  }
  return data;
}

std::vector<std::uint8_t> kick() {
  std::vector<std::uint8_t> data(2400);
  double phase = 0.0;  // in cycles
  for (std::size_t i = 0; i < data.size(); ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(data.size());
    phase += 0.003 + 0.016 * (1.0 - t) * (1.0 - t);  // a falling pitch
    phase -= phase >= 1.0 ? 1.0 : 0.0;
    data[i] = sample_byte(sine(phase) * (1.0 - t));
  }
  return data;
}

std::vector<std::uint8_t> hihat() {
  std::vector<std::uint8_t> data(900);
  std::uint32_t noise = 0x1234567U;
  for (std::size_t i = 0; i < data.size(); ++i) {
    noise = noise * 1664525U + 1013904223U;  // a fixed LCG: the same bytes every time
    const double white = static_cast<double>(noise >> 16) / 32768.0 - 1.0;
    const double rest = 1.0 - static_cast<double>(i) / static_cast<double>(data.size());
    const double decay = rest * rest * rest;
    data[i] = sample_byte(white * decay * 0.8);
  }
  return data;
}

std::uint16_t period(unsigned note) { return qvl::PeriodTable[note - 1]; }

ModuleSpec compose() {
  ModuleSpec song;
  song.title = "qvlconv example";

  auto& lead = song.samples[0];
  lead.name = "sine lead";
  qvl::build::set_sample_data(lead, periodic(64, 2, sine));
  qvl::build::set_loop(lead, 0, 64);
  lead.volume = 48;

  auto& bass = song.samples[1];
  bass.name = "square bass";
  qvl::build::set_sample_data(bass,
                              periodic(128, 2, [](double p) { return p < 0.5 ? 0.7 : -0.7; }));
  qvl::build::set_loop(bass, 0, 128);

  auto& pad = song.samples[2];
  pad.name = "saw pad";
  std::vector<std::uint8_t> pad_data(600);
  for (std::size_t i = 0; i < pad_data.size(); ++i) {
    const double saw = 2.0 * static_cast<double>(i % 100) / 100.0 - 1.0;
    const double attack = i < 200 ? static_cast<double>(i) / 200.0 : 1.0;
    pad_data[i] = sample_byte(saw * attack * 0.5);
  }
  qvl::build::set_sample_data(pad, pad_data);
  qvl::build::set_loop(pad, 200, 400);
  pad.volume = 32;
  pad.finetune = 2;

  auto& bassdrum = song.samples[3];
  bassdrum.name = "kick";
  qvl::build::set_sample_data(bassdrum, kick());

  auto& hat = song.samples[4];
  hat.name = "hi-hat";
  qvl::build::set_sample_data(hat, hihat());
  hat.volume = 40;

  // Pattern 0: beat and bass. Pattern 1: the same with a lead melody.
  // Pattern 2: a pad chord with arpeggio, vibrato and a slide, then a break.
  Pattern beat{};
  put_cell(beat, 0, 0, encode_cell(0, 0, 0xF, 6));  // speed 6
  for (unsigned row = 0; row < 64; row += 8) {
    put_cell(beat, row, 1, encode_cell(period(13), 4, 0, 0));
    put_cell(beat, row + 4, 2, encode_cell(period(25), 5, 0xC, 32));
  }
  const unsigned bass_line[] = {1, 1, 8, 6};
  for (unsigned bar = 0; bar < 4; ++bar) {
    put_cell(beat, bar * 16, 3, encode_cell(period(bass_line[bar]), 2, 0, 0));
    put_cell(beat, bar * 16 + 8, 3, encode_cell(period(bass_line[bar] + 12), 2, 0xC, 40));
  }

  Pattern melody = beat;
  const unsigned tune[] = {25, 27, 29, 32, 29, 27, 25, 20};
  for (unsigned i = 0; i < 8; ++i) {
    put_cell(melody, i * 8 + 2, 0, encode_cell(period(tune[i]), 1, 0x4, 0x34));
  }

  Pattern bridge{};
  put_cell(bridge, 0, 0, encode_cell(period(13), 3, 0x0, 0x47));
  put_cell(bridge, 0, 1, encode_cell(period(20), 3, 0x4, 0x22));
  put_cell(bridge, 16, 3, encode_cell(period(1), 2, 0x3, 0x08));
  put_cell(bridge, 20, 3, encode_cell(period(13), 0, 0x3, 0x08));
  put_cell(bridge, 32, 2, encode_cell(period(25), 1, 0x1, 0x02));
  put_cell(bridge, 48, 2, encode_cell(period(30), 1, 0xA, 0x04));
  put_cell(bridge, 63, 0, encode_cell(0, 0, 0xD, 0));  // pattern break

  song.patterns = {beat, melody, bridge};
  song.song_length = 5;
  song.orders[0] = 0;
  song.orders[1] = 1;
  song.orders[2] = 0;
  song.orders[3] = 1;
  song.orders[4] = 2;
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_example OUT.mod\n");
    return 2;
  }
  if (!qvl::build::write_file(argv[1], qvl::build::build_module(compose()))) {
    std::fprintf(stderr, "make_example: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
