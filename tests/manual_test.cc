// The front page (README.md) and the manual (docs/): every section that the
// one long README had before the manual was split off it still has a home,
// and every link between the pages leads to a page and a heading that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = SOURCE_DIR;

struct Section {
  const char* old_heading;  // in the README before the split
  const char* home;         // the file that holds it now, from the top of the tree
  const char* heading;      // its heading there; nullptr: the old one
};

const Section kOldSections[] = {
    {"qvlconv", "README.md", nullptr},
    {"Install", "README.md", nullptr},
    {"Install", "docs/install.md", nullptr},
    {"The two commands", "README.md", nullptr},
    {"Usage", "docs/usage.md", nullptr},
    {"The console report", "docs/messages.md", nullptr},
    {"Exit status", "docs/messages.md", nullptr},
    {"Messages", "docs/messages.md", nullptr},
    {"What qvlconv takes", "docs/formats.md", nullptr},
    {"Damaged and unusual modules", "docs/formats.md", nullptr},
    {"Other layouts", "docs/formats.md", nullptr},
    {"15-sample Soundtracker modules", "docs/formats.md", nullptr},
    {"Packed modules", "docs/formats.md", nullptr},
    {"Converting many modules", "docs/batch-and-cmake.md", nullptr},
    {"Building music with CMake", "docs/batch-and-cmake.md", nullptr},
    {"qvlinfo: look inside a Quarvel module", "docs/qvlinfo.md", nullptr},
    {"qvl2mod: get the song back", "docs/qvl2mod.md", nullptr},
    {"Reliability", "docs/reliability.md", nullptr},
    {"Performance", "docs/performance.md", nullptr},
    {"Windows", "docs/windows.md", nullptr},
    {"In the browser", "docs/page.md", nullptr},
    {"The Quarvel 1.0 layout", "docs/quarvel-format.md", nullptr},
    {"The code", "docs/contributing.md", nullptr},
    {"Licence", "README.md", nullptr},
};

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The lines outside fenced code blocks.
std::vector<std::string> prose_of(const fs::path& path) {
  std::vector<std::string> prose;
  bool in_code = false;
  for (const std::string& line : lines_of(path)) {
    if (line.starts_with("```")) {
      in_code = !in_code;
    } else if (!in_code) {
      prose.push_back(line);
    }
  }
  return prose;
}

std::vector<std::string> headings_of(const fs::path& path) {
  static const std::regex heading("#+ (.*)");
  std::vector<std::string> headings;
  std::smatch match;
  for (const std::string& line : prose_of(path)) {
    if (std::regex_match(line, match, heading)) {
      headings.push_back(match[1]);
    }
  }
  return headings;
}

// A heading's anchor as GitHub makes it: lower case, punctuation dropped,
// spaces as hyphens.
std::string anchor_of(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::ranges::find(list, item) != list.end();
}

TEST(Manual, EverySectionOfTheOldReadmeHasAHome) {
  for (const Section& section : kOldSections) {
    const std::string heading = section.heading ? section.heading : section.old_heading;
    EXPECT_TRUE(contains(headings_of(kSourceDir / section.home), heading))
        << "\"" << section.old_heading << "\": " << section.home << " has no heading \"" << heading
        << "\"";
  }
}

std::vector<fs::path> pages() {
  std::vector<fs::path> pages = {kSourceDir / "README.md"};
  for (const auto& entry : fs::directory_iterator(kSourceDir / "docs")) {
    if (entry.path().extension() == ".md") {
      pages.push_back(entry.path());
    }
  }
  return pages;
}

TEST(Manual, EveryLinkLeadsToAPageAndAHeading) {
  // A link's target is read whole, also where its text spans lines.
  static const std::regex link(R"(\]\(([^)]*)\))");
  for (const fs::path& page : pages()) {
    std::string prose;
    for (const std::string& line : prose_of(page)) {
      prose += line + "\n";
    }
    for (std::sregex_iterator it(prose.begin(), prose.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      if (std::regex_search(target, std::regex("^[a-z]+:"))) {
        continue;  // a web address
      }
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path linked = file.empty() ? page : (page.parent_path() / file).lexically_normal();
      SCOPED_TRACE(page.string() + ": " + target);
      ASSERT_TRUE(fs::exists(linked)) << "no file " << linked;
      if (hash == std::string::npos) {
        continue;
      }
      std::vector<std::string> anchors;
      std::ranges::transform(headings_of(linked), std::back_inserter(anchors), anchor_of);
      EXPECT_TRUE(contains(anchors, target.substr(hash + 1))) << linked << " has no such heading";
    }
  }
}

// Every page of the manual is in its index.
TEST(Manual, TheIndexListsEveryPage) {
  const std::vector<std::string> index = lines_of(kSourceDir / "docs" / "README.md");
  for (const fs::path& page : pages()) {
    const std::string name = page.filename().string();
    if (page.parent_path().filename() != "docs" || name == "README.md") {
      continue;
    }
    EXPECT_TRUE(std::ranges::any_of(index, [&](const std::string& line) {
      return line.find("](" + name + ")") != std::string::npos;
    })) << name << " is not in docs/README.md";
  }
}

}  // namespace
}  // namespace qvl::testing
