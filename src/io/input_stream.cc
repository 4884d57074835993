#include "io/input_stream.h"

#include <algorithm>
#include <cstring>

#include "io/file.h"

namespace qvl {

InputStream::InputStream(int fd) : fd_(fd) {}

void InputStream::make_buffer() {
  if (buffer_ == nullptr) {
    buffer_.reset(new std::uint8_t[kBlockSize]);
  }
}

InputStream::InputStream(std::span<const std::uint8_t> bytes)
    : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

std::size_t InputStream::read_into(std::uint8_t* dst, std::size_t capacity) {
  if (fd_ < 0 || ended_ || error_ != 0) {
    return 0;
  }
  const IoResult got = read_some(fd_, {dst, capacity});
  error_ = got.error;
  return got.count;
}

bool InputStream::refill() {
  make_buffer();
  const std::size_t got = read_into(buffer_.get(), kBlockSize);
  next_ = buffer_.get();
  end_ = next_ + got;
  return got != 0;
}

std::uint8_t InputStream::read_byte_slow() {
  if (!refill()) {
    ended_ = true;
    return 0;
  }
  return *next_++;
}

std::size_t InputStream::read(std::span<std::uint8_t> into) {
  std::uint8_t* dst = into.data();
  std::size_t wanted = into.size();
  std::size_t done = 0;
  while (wanted != 0) {
    if (next_ == end_) {
      // A large request bypasses the buffer rather than copying through it,
      // as does any while there is none: a stream read only so never needs
      // one.
      if (wanted >= kBlockSize || buffer_ == nullptr) {
        const std::size_t got = read_into(dst, wanted);
        if (got != 0) {
          dst += got;
          wanted -= got;
          done += got;
          continue;
        }
      } else if (refill()) {
        continue;
      }
      ended_ = true;
      std::memset(dst, 0, wanted);
      return done;
    }
    const std::size_t take = std::min(wanted, static_cast<std::size_t>(end_ - next_));
    std::memcpy(dst, next_, take);
    next_ += take;
    dst += take;
    wanted -= take;
    done += take;
  }
  return done;
}

std::span<const std::uint8_t> InputStream::peek(std::size_t count) {
  auto available = static_cast<std::size_t>(end_ - next_);
  if (available < count && fd_ >= 0) {
    // Move what is left to the front, then fill the buffer behind it.
    make_buffer();
    if (available != 0) {
      std::memmove(buffer_.get(), next_, available);
    }
    next_ = buffer_.get();
    end_ = next_ + available;
    while (available < count) {
      const std::size_t got = read_into(buffer_.get() + available, kBlockSize - available);
      if (got == 0) {
        break;
      }
      available += got;
      end_ = next_ + available;
    }
  }
  if (available < count) {
    ended_ = true;
    return {next_, available};
  }
  return {next_, count};
}

void InputStream::skip(std::uint64_t count) {
  while (count != 0) {
    if (next_ == end_ && !refill()) {
      ended_ = true;
      return;
    }
    const auto take = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(end_ - next_));
    next_ += take;
    count -= take;
  }
}

std::vector<std::uint8_t> read_up_to(InputStream& input, std::size_t limit,
                                     std::size_t expected) {
  std::vector<std::uint8_t> bytes;
  append_up_to(input, limit, expected, bytes);
  return bytes;
}

void append_up_to(InputStream& input, std::size_t limit, std::size_t expected,
                  std::vector<std::uint8_t>& bytes) {
  // Reserved whole, which on most systems takes address space only: the
  // pages are touched as the bytes arrive, so a short input costs its own
  // size, and nothing is copied twice. Where memory is memory (DOS), the
  // caller says how much is expected.
  const std::size_t start = bytes.size();
  bytes.reserve(start + std::min(limit, expected));
  while (bytes.size() - start < limit) {
    const std::size_t before = bytes.size();
    // Into the room made, then a block at a time.
    const std::size_t room = bytes.capacity() > before ? bytes.capacity() - before
                                                      : InputStream::kBlockSize;
    const std::size_t wanted =
        std::min({limit - (before - start), InputStream::kBlockSize, room});
    bytes.resize(before + wanted);
    const std::size_t got = input.read({bytes.data() + before, wanted});
    bytes.resize(before + got);
    if (got < wanted) {
      break;
    }
  }
}

}  // namespace qvl
