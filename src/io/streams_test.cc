#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <numeric>
#include <vector>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/report.h"
#include "scratch_file.h"

namespace qvl {
namespace {

// What the system says of a pipe's end used the wrong way: the error the
// streams keep, as system_reason.h describes it.
#if defined(_WIN32)
constexpr int kWrongEndError = 5;  // ERROR_ACCESS_DENIED
#else
constexpr int kWrongEndError = EBADF;
#endif

// A pipe, whose ends refuse the wrong direction on every system.
struct Pipe {
  Pipe() {
    int fds[2] = {-1, -1};
#if defined(_WIN32)
    EXPECT_EQ(::_pipe(fds, 4096, _O_BINARY), 0);
#else
    EXPECT_EQ(::pipe(fds), 0);
#endif
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end = -1;
  int write_end = -1;
};

std::vector<std::uint8_t> counting_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

TEST(InputStream, ReadsBehindTheEndAsZeroAndRemembersIt) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  InputStream input{std::span(bytes)};
  EXPECT_EQ(input.read_byte(), 1);
  std::array<std::uint8_t, 4> block{9, 9, 9, 9};
  EXPECT_EQ(input.read(block), 2U);
  EXPECT_EQ(block, (std::array<std::uint8_t, 4>{2, 3, 0, 0}));
  EXPECT_TRUE(input.ended());
  EXPECT_EQ(input.read_byte(), 0);
  EXPECT_EQ(input.error(), 0);
}

TEST(InputStream, ExactlyConsumedInputHasNotEnded) {
  const std::vector<std::uint8_t> bytes = {1, 2};
  InputStream input{std::span(bytes)};
  std::array<std::uint8_t, 2> block{};
  EXPECT_EQ(input.read(block), 2U);
  EXPECT_FALSE(input.ended());
  input.skip(0);
  EXPECT_FALSE(input.ended());
  input.skip(1);
  EXPECT_TRUE(input.ended());
}

// A file read through a pipe arrives in pieces of any size; every mix of
// byte reads, block reads and skips must see the same bytes in order.
TEST(InputStream, FileReadsMatchAcrossBlockBoundaries) {
  const std::size_t size = 3 * InputStream::kBlockSize + 123;
  const auto bytes = counting_bytes(size);
  std::FILE* file = build::open_scratch_file();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, size, file), size);
  std::fflush(file);
  std::rewind(file);

  InputStream input(fileno(file));
  std::size_t position = 0;
  std::vector<std::uint8_t> block(InputStream::kBlockSize + 7);
  while (position + block.size() + 10 < size) {
    ASSERT_EQ(input.read_byte(), bytes[position]);
    ++position;
    ASSERT_EQ(input.read(block), block.size());
    ASSERT_TRUE(
        std::equal(block.begin(), block.end(), bytes.begin() + static_cast<long>(position)));
    position += block.size();
    input.skip(5);
    position += 5;
  }
  std::vector<std::uint8_t> rest(size - position + 4);
  EXPECT_EQ(input.read(rest), size - position);
  EXPECT_TRUE(input.ended());
  std::fclose(file);
}

TEST(InputStream, ReadErrorIsRecordedAndReadsAsEnd) {
  const Pipe pipe;
  InputStream input(pipe.write_end);  // reading fails with EBADF
  std::array<std::uint8_t, 8> block{};
  EXPECT_EQ(input.read(block), 0U);
  EXPECT_EQ(input.error(), kWrongEndError);
  EXPECT_EQ(input.read_byte(), 0);
}

TEST(InputStream, ReadUpToStopsAtTheLimitOrTheEnd) {
  const auto bytes = counting_bytes(2 * InputStream::kBlockSize + 5);
  InputStream input{std::span(bytes)};
  EXPECT_EQ(read_up_to(input, 10), counting_bytes(10));
  EXPECT_FALSE(input.ended());
  const auto rest = read_up_to(input, 3 * InputStream::kBlockSize);
  EXPECT_EQ(rest.size(), bytes.size() - 10);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 10));
  EXPECT_TRUE(input.ended());
}

TEST(OutputStream, WritesEverythingInOrderToMemory) {
  std::vector<std::uint8_t> sink;
  const auto big = counting_bytes(OutputStream::kBlockSize * 2 + 3);
  {
    OutputStream output(sink);
    output.write_byte(7);
    output.write(std::array<std::uint8_t, 2>{0x34, 0x12});
    output.write(big);
    output.write_byte(8);
    EXPECT_TRUE(output.flush());
  }
  ASSERT_EQ(sink.size(), 1 + 2 + big.size() + 1);
  EXPECT_EQ(sink[0], 7);
  EXPECT_EQ(sink[1], 0x34);
  EXPECT_EQ(sink[2], 0x12);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), sink.begin() + 3));
  EXPECT_EQ(sink.back(), 8);
}

TEST(OutputStream, WriteErrorIsSticky) {
  const Pipe pipe;
  OutputStream output(pipe.read_end);  // writing fails with EBADF
  output.write(counting_bytes(10));
  EXPECT_FALSE(output.flush());
  EXPECT_EQ(output.error(), kWrongEndError);
}

TEST(Report, ControlBytesArePrintedAsQuestionMarks) {
  const char text[] = "a\x1b[2Jb\x7f\x9b\xa0z\0hidden";
  EXPECT_EQ(printable_text(text, sizeof text), "a?[2Jb??\xa0z");
  EXPECT_EQ(printable_text("abcdef", 3), "abc");
}

}  // namespace
}  // namespace qvl
