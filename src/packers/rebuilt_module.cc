#include "packers/rebuilt_module.h"

#include <span>

#include "protracker/layout.h"

namespace qvl {

std::vector<std::uint8_t> assemble_module(const RebuiltSong& module) {
  SourceHeader header = module.header;
  header.signature = {'M', '.', 'K', '.'};
  std::vector<std::uint8_t> bytes(kSourceHeaderSize);
  encode_source_header(header, std::span<std::uint8_t, kSourceHeaderSize>(bytes.data(),
                                                                           kSourceHeaderSize));
  bytes.insert(bytes.end(), module.patterns.begin(), module.patterns.end());
  bytes.insert(bytes.end(), module.sample_data.begin(), module.sample_data.end());
  return bytes;
}

}  // namespace qvl
