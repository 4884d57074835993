// The console report. Every message of a run, warnings and errors included,
// goes to one stdio stream, line by line; a Report without a stream says
// nothing, which is what the fuzzer and the benchmarks want.
#pragma once

#include <cstdio>
#include <string>

namespace qvl {

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}

  void say(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* out_;
};

// Text from a module made safe for a terminal: control bytes (0x01 to 0x1F
// and 0x7F to 0x9F, the C0 and C1 ranges) become '?', so that a module cannot
// send escape sequences to the console. Stops at the first zero byte.
std::string printable_text(const char* text, std::size_t max_length);

}  // namespace qvl
