#include "unpack/unpack.h"

#include <ancient/ancient.hpp>

#include <new>
#include <optional>

namespace qvl {

Unpacked unpack(std::span<const std::uint8_t> packed, std::size_t limit) {
  Unpacked result;
  if (!ancient::Decompressor::detect(packed.data(), packed.size())) {
    return result;
  }
  // The library says what went wrong only by the class of what it throws
  // (what() is the same for all), and allocates as it goes.
  try {
    // The whole stream is in hand: some packers (PowerPacker) unpack from
    // its end, and the size the stream declares is then checked against it.
    ancient::Decompressor decompressor(packed.data(), packed.size(), true, true);
    result.packer = decompressor.getName();
    // With an exact size the library believes the raw size a header
    // declares, however large: refuse it before allocating.
    const std::optional<std::size_t> declared = decompressor.getRawSize();
    if (declared.has_value() && *declared > limit) {
      result.status = UnpackStatus::too_large;
      return result;
    }
    std::vector<std::uint8_t> bytes = decompressor.decompress(true);
    if (bytes.size() > limit) {
      result.status = UnpackStatus::too_large;
      return result;
    }
    result.bytes = std::move(bytes);
    result.status = UnpackStatus::unpacked;
  } catch (const ancient::InvalidFormatError&) {
    result.status = UnpackStatus::damaged;
  } catch (const ancient::DecompressionError&) {
    result.status = UnpackStatus::damaged;
  } catch (const ancient::VerificationError&) {
    result.status = UnpackStatus::checksum_failed;
  } catch (const std::bad_alloc&) {
    // The address space of the helper is bounded far below what any module
    // needs to unpack; only an oversized result gets here.
    result.status = UnpackStatus::too_large;
  } catch (...) {
    // No other failure is documented; one that comes is not a module.
    result.status = UnpackStatus::damaged;
  }
  return result;
}

}  // namespace qvl
