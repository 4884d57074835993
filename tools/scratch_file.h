// A scratch file for tests, in the system's temporary directory, gone once
// closed. (std::tmpfile would put it into the root of the current drive on
// Windows, where users may not create files.)
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace qvl::build {

inline std::FILE* open_scratch_file() {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("qvlconv-scratch-" + std::to_string(std::random_device{}()) + ".tmp");
#if defined(_WIN32)
  return ::_wfopen(path.c_str(), L"w+bD");  // D: deleted when closed
#else
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  std::filesystem::remove(path);
  return file;
#endif
}

}  // namespace qvl::build
