// A buffered, strictly sequential byte source over a file descriptor or a
// block of memory. It never seeks. Reads behind the end of the input yield
// zero bytes and set a sticky "ended" flag; a failed read() sets a sticky
// error and the stream then behaves as if the input had ended, so callers
// check the flags once per phase instead of after every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qvl {

class InputStream {
 public:
  // Large enough that a whole module normally takes a handful of read()s.
  static constexpr std::size_t kBlockSize = 128 * 1024;

  // Reads from fd, which stays owned by the caller.
  explicit InputStream(int fd);
  // Reads the given bytes, which must outlive the stream.
  explicit InputStream(std::span<const std::uint8_t> bytes);

  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  std::uint8_t read_byte() {
    if (next_ != end_) {
      return *next_++;
    }
    return read_byte_slow();
  }

  // Fills all of `into`; positions behind the end of the input are zeroed.
  // Returns how many bytes came from the input.
  std::size_t read(std::span<std::uint8_t> into);

  // Consumes count bytes without keeping them.
  void skip(std::uint64_t count);

  // Makes the next count bytes (count at most kBlockSize) readable in one
  // piece, without consuming them, and returns them: fewer only at the end of
  // the input, which then counts as reached. consume() takes them.
  std::span<const std::uint8_t> peek(std::size_t count);
  void consume(std::size_t count) { next_ += count; }

  // True once a read asked for bytes behind the end of the input.
  [[nodiscard]] bool ended() const { return ended_; }
  // The error of the first failed read (errno, or the Windows error code:
  // system_reason.h), or 0.
  [[nodiscard]] int error() const { return error_; }

 private:
  std::uint8_t read_byte_slow();
  // Makes at least one byte available; false at the end or after an error.
  bool refill();
  // One read into dst; 0 at the end or on error.
  std::size_t read_into(std::uint8_t* dst, std::size_t capacity);

  // Made on first need: a stream read only in large blocks never needs it.
  void make_buffer();

  int fd_ = -1;
  // Uninitialised: every byte is written before it is read.
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool ended_ = false;
  int error_ = 0;
};

// Reads input to its end, but never more than limit bytes; a caller that
// must tell a longer input asks for one byte more than it takes. Room for
// expected bytes is made at once: a caller that knows the input's size (a
// regular file's) asks for that and one more, and takes no more memory
// than the input needs; more bytes grow it, as a file that grew would.
// The stream's error() tells a failed read from the end.
std::vector<std::uint8_t> read_up_to(InputStream& input, std::size_t limit,
                                     std::size_t expected = SIZE_MAX);

// The same behind the bytes that bytes holds already.
void append_up_to(InputStream& input, std::size_t limit, std::size_t expected,
                  std::vector<std::uint8_t>& bytes);

}  // namespace qvl
