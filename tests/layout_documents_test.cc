// The module packers' layouts that the documents name against the table
// of layouts (src/packers/song_packers.cc), both ways: a layout added
// without its documents fails, and so does a document that names one the
// table does not hold. The documents: the manual's table of layouts
// (docs/formats.md, "Module packers' songs"), the man page's list of them
// (man/qvlconv.1), and the list of name prefixes (docs/usage.md), which
// holds each layout's prefixes, those of its sample files, and those of
// src/commands/name_prefixes.inc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packers/song_packer.h"
#include "text_files.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

using Names = std::set<std::string>;

const fs::path kSourceDir = SOURCE_DIR;

// The text between the first begin behind from and the end behind it.
std::string section(const std::string& text, const std::string& begin, const std::string& end) {
  const std::size_t start = text.find(begin);
  EXPECT_NE(start, std::string::npos) << "no " << begin;
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t stop = text.find(end, start + begin.size());
  return text.substr(start + begin.size(),
                     stop == std::string::npos ? std::string::npos : stop - start - begin.size());
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \n");
  const std::size_t last = text.find_last_not_of(" \n.");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::regex& separator) {
  std::vector<std::string> parts;
  for (std::sregex_token_iterator it(text.begin(), text.end(), separator, -1), end; it != end;
       ++it) {
    parts.push_back(trimmed(*it));
  }
  return parts;
}

// The layouts of one group as the documents write them, "The Player 6.1A,
// 6.0A and 5.0A": a name, then names or versions (words that start with a
// digit, which take the first name's place of its last word). A remark in
// parentheses is no name.
Names names_of_group(std::string group) {
  group = std::regex_replace(group, std::regex(R"( *\([^)]*\))"), "");
  Names names;
  std::string family;
  for (const std::string& item : split(group, std::regex(", | and "))) {
    if (item.empty()) {
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(item[0])) != 0 && !family.empty()) {
      names.insert(family + item);
      continue;
    }
    names.insert(item);
    family = item.substr(0, item.rfind(' ') + 1);
  }
  return names;
}

Names table_names() {
  Names names;
  for (const SongPacker* packer : song_packers()) {
    names.insert(packer->name);
  }
  return names;
}

TEST(LayoutDocuments, TheManualsTableHoldsEveryLayout) {
  const std::string table = section(read_text(kSourceDir / "docs/formats.md"),
                                    "| format | told by | cannot give back |", "\n\n");
  Names documented;
  std::istringstream rows(table);
  for (std::string row; std::getline(rows, row);) {
    if (row.starts_with("| ") && !row.starts_with("|---")) {
      const Names names = names_of_group(row.substr(2, row.find(" |", 2) - 2));
      documented.insert(names.begin(), names.end());
    }
  }
  EXPECT_EQ(documented, table_names());
}

TEST(LayoutDocuments, TheManPageListsEveryLayout) {
  std::string list = section(read_text(kSourceDir / "man/qvlconv.1"), "The layouts:\n", ".\n");
  std::replace(list.begin(), list.end(), '\n', ' ');
  Names documented;
  for (const std::string& group : split(list, std::regex(";"))) {
    const Names names = names_of_group(group);
    documented.insert(names.begin(), names.end());
  }
  EXPECT_EQ(documented, table_names());
}

// The prefixes are the quoted words of name_prefixes.inc and each row's;
// usage.md names each in backticks, in the paragraph that lists them.
TEST(LayoutDocuments, TheListOfPrefixesHoldsEveryLayoutsPrefixes) {
  Names prefixes;
  const std::string others = read_text(kSourceDir / "src/commands/name_prefixes.inc");
  const std::regex quoted(R"re(^"([A-Z0-9]+)",)re", std::regex::multiline);
  for (std::sregex_iterator it(others.begin(), others.end(), quoted), end; it != end; ++it) {
    prefixes.insert((*it)[1]);
  }
  for (const SongPacker* packer : song_packers()) {
    for (const char* prefix : packer->prefixes) {
      if (prefix != nullptr) {
        EXPECT_TRUE(prefixes.insert(std::string(prefix)).second) << prefix << " twice";
      }
    }
  }
  // A sample file's prefix, which many rows share, is no song's.
  Names sample_prefixes;
  for (const SongPacker* packer : song_packers()) {
    if (packer->sample_prefix != nullptr) {
      sample_prefixes.insert(packer->sample_prefix);
    }
  }
  for (const std::string& prefix : sample_prefixes) {
    EXPECT_TRUE(prefixes.insert(prefix).second) << prefix << " is a song's prefix too";
  }
  const std::string paragraph =
      section(read_text(kSourceDir / "docs/usage.md"), "The prefixes\nare those of", "\n\n");
  Names documented;
  const std::regex word("`([A-Z0-9]+)`");
  for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), word), end; it != end; ++it) {
    documented.insert((*it)[1]);
  }
  EXPECT_EQ(documented, prefixes);
}

}  // namespace
}  // namespace qvl::testing
