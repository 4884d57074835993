// Throughput of the in-memory conversion core on the largest module's
// pattern block and sample block, beside memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "convert/patterns.h"
#include "convert/placement.h"
#include "convert/samples.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "largest_module.h"
#include "protracker/header.h"

namespace {

struct Fixture {
  std::vector<std::uint8_t> module = qvl::build::build_module(qvl::build::largest_module());
  qvl::SourceHeader header;
  qvl::SamplePlacements placements;
  std::size_t patterns_bytes = 0;
  std::size_t samples_offset = 0;
  std::size_t samples_bytes = 0;

  Fixture() {
    qvl::InputStream input{std::span(module)};
    qvl::read_source_header(input, header);
    header.highest_pattern = qvl::choose_highest_pattern(header, module.size());
    qvl::place_samples(header, placements);
    patterns_bytes = qvl::kPatternSize * (header.highest_pattern + 1U);
    samples_offset = qvl::kSourceHeaderSize + patterns_bytes;
    samples_bytes = module.size() - samples_offset;
  }
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

void BM_PatternBlock(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto source = std::span(f.module).subspan(qvl::kSourceHeaderSize, f.patterns_bytes);
  std::vector<std::uint8_t> target;
  target.reserve(f.patterns_bytes + qvl::OutputStream::kBlockSize);
  for (auto _ : state) {
    target.clear();
    qvl::InputStream input{source};
    qvl::OutputStream output(target);
    benchmark::DoNotOptimize(qvl::convert_patterns(input, output, f.header));
    output.flush();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.patterns_bytes));
}

void BM_SampleBlock(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto source = std::span(f.module).subspan(f.samples_offset);
  std::vector<std::uint8_t> target;
  target.reserve(f.samples_bytes + qvl::OutputStream::kBlockSize);
  for (auto _ : state) {
    target.clear();
    qvl::InputStream input{source};
    qvl::OutputStream output(target);
    qvl::write_sample_data(input, output, f.header, f.placements);
    output.flush();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.samples_bytes));
}

void memcpy_benchmark(benchmark::State& state, std::size_t offset, std::size_t size) {
  const Fixture& f = fixture();
  std::vector<std::uint8_t> target(size);
  for (auto _ : state) {
    std::memcpy(target.data(), f.module.data() + offset, size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_MemcpyPatternBlock(benchmark::State& state) {
  memcpy_benchmark(state, qvl::kSourceHeaderSize, fixture().patterns_bytes);
}

void BM_MemcpySampleBlock(benchmark::State& state) {
  memcpy_benchmark(state, fixture().samples_offset, fixture().samples_bytes);
}

BENCHMARK(BM_PatternBlock);
BENCHMARK(BM_MemcpyPatternBlock);
BENCHMARK(BM_SampleBlock);
BENCHMARK(BM_MemcpySampleBlock);

}  // namespace

BENCHMARK_MAIN();
