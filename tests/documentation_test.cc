// The messages each command can print against the ones its man page and
// the manual's page of messages (docs/messages.md) document, both ways: a new message must be documented, and a
// documented message must still be one the command prints.
//
// The messages are the format strings passed to Report::say() in the
// sources under src/ (every folder), and the problem lines that qvlinfo
// prints under "Problems:" (the strings built with format() or emplace_back()).
// Which command prints which message is read from the built programs: a
// format string is a command's when the program holds it, so that shared
// code counts for every command that links it, and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text_files.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

using Messages = std::set<std::string>;

const fs::path kSourceDir = SOURCE_DIR;

// Lines of the report that are not messages: the banner, the song and its
// samples, the phases, and qvlinfo's listing. The manual and the man pages
// describe them in prose and examples.
const Messages kReportLines = {
    "ProTracker 1.1B module to Quarvel module 1.0 compiler",
    "Version 1.1 (c) 2026 the qvlconv developers",
    "Processing song %s",
    "Song includes following samples:",
    "%d: %s",
    "",
    "Converting sample data...",
    "Converting patterns...",
    "Converting samples...",
    "Quarvel module %s, %d bytes",
    "Song length: %d",
    "Highest pattern: %d",
    "Order list:%s",
    "Sample   Offset  Length  Loop           Volume  Finetune",
    "%d %d %d  %s %d %d",
    "%s",
};

// qvlconv's messages for packed modules depend on the build: one with the
// unpacking helper prints those of unpacking, one without it the refusal
// alone. Each build's program holds its own set; the documentation lists
// both, so the other build's set counts as printed.
const Messages kOnlyWithHelper = {
    "The source is packed with %s; %d bytes unpacked",
    "Can't unpack %s: its packed data is damaged!",
    "Can't unpack %s: the unpacked data fails its checksum!",
    "Can't unpack %s: it unpacks to more than %d bytes, more than any module!",
    "%s is too long for a packed module: more than %d bytes!",
    "Can't unpack %s: the helper qvlunpack is not installed!",
    "Can't unpack %s: the helper qvlunpack failed (%s)!",
};
const Messages kOnlyWithoutHelper = {
    "%s is packed with %s, which this build of qvlconv cannot unpack!",
};
// The DOS programs' own messages, printed before a command runs or when
// the machine cannot carry a run on (src/io/dos/start.S,
// src/io/runtime_dos.cc): the same for all three commands, and printed by
// no other build.
const Messages kOnlyOnDos = {
    "This program needs a 486 or a later processor.",
    "This program needs real mode: it can't run under EMM386, QEMM or Windows.",
    "Not enough memory!",
    "Abnormal program termination",
};
// qvlconv's own on DOS: the hint for a name without a dot in DOS's words
// (src/commands/qvlconv.cc), and the helper programs' failures, which end
// the run from inside the recognition step (src/packers/song_helpers.cc).
const Messages kOnlyOnDosQvlconv = {
    "%s exists; a name without a dot gets \".mod\": end it with a dot (%s.) to convert it.",
    "The helper %s is missing: it belongs beside QVLCONV.EXE!",
    "Can't run the helper %s!",
    "The helper %s failed!",
};
#if QVL_UNPACK_BUILT
const Messages& kOtherBuildsMessages = kOnlyWithoutHelper;
#else
const Messages& kOtherBuildsMessages = kOnlyWithHelper;
#endif

// A printf conversion as the documentation writes it: %s for a string,
// %d for any number, without flags, width or length; and the message
// without the indent that sets the lines under "Problems:" apart.
std::string normalised(const std::string& format) {
  static const std::regex conversion(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?(hh|h|ll|l|z|j|t)?([diuxXs]))");
  std::string out;
  auto from = format.cbegin();
  for (std::sregex_iterator it(format.begin(), format.end(), conversion), end; it != end; ++it) {
    out.append(from, (*it)[0].first);
    out += (*it)[3] == "s" ? "%s" : "%d";
    from = (*it)[0].second;
  }
  out.append(from, format.cend());
  if (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  return out.substr(std::min(out.find_first_not_of(' '), out.size()));
}

// --- C++ sources -----------------------------------------------------------

struct Token {
  enum Kind { identifier, string, other } kind;
  std::string text;  // a string literal's bytes, escapes decoded
};

std::string decode_literal(const std::string& source, std::size_t& i) {
  std::string bytes;
  for (++i; i < source.size() && source[i] != '"'; ++i) {
    if (source[i] != '\\') {
      bytes += source[i];
      continue;
    }
    const char escape = source[++i];
    switch (escape) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case '0':
        bytes += '\0';
        break;
      case 'x': {
        std::size_t used = 0;
        bytes += static_cast<char>(std::stoi(source.substr(i + 1, 2), &used, 16));
        i += used;
        break;
      }
      default:
        bytes += escape;
        break;  // \\, \", \'
    }
  }
  return bytes;
}

// Whether the quote at i stands inside a number (1'000), not after an
// encoding prefix (u'x').
bool in_number(const std::string& source, std::size_t i) {
  std::size_t start = i;
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(source[start - 1])) ||
                       source[start - 1] == '_' || source[start - 1] == '\'')) {
    --start;
  }
  return start < i && std::isdigit(static_cast<unsigned char>(source[start]));
}

// Identifiers, string literals and single characters, without comments,
// character literals or preprocessor lines.
std::vector<Token> tokens_of(const std::string& source) {
  std::vector<Token> tokens;
  const auto is_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '/' && source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
    } else if (c == '/' && source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i);
      i = end == std::string::npos ? end : end + 1;
    } else if (c == '#' && (i == 0 || source[i - 1] == '\n')) {
      i = source.find('\n', i);
    } else if (c == '"') {
      tokens.push_back({Token::string, decode_literal(source, i)});
    } else if (c == '\'' && in_number(source, i)) {
      continue;              // a digit separator
    } else if (c == '\'') {  // a character literal, u'x' and the like too
      for (++i; i < source.size() && source[i] != '\''; ++i) {
        i += source[i] == '\\' ? 1 : 0;
      }
    } else if (is_word(c)) {
      std::size_t end = i;
      while (end < source.size() && is_word(source[end])) {
        ++end;
      }
      tokens.push_back({Token::identifier, source.substr(i, end - i)});
      i = end - 1;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      tokens.push_back({Token::other, std::string(1, c)});
    }
    if (i == std::string::npos) {
      break;
    }
  }
  return tokens;
}

struct SourceMessages {
  Messages said;      // format strings of say(), as written, "\n" included
  Messages problems;  // qvlinfo's problem lines, normalised
};

// Literals (adjacent ones joined) that open the argument list of say(),
// format() or emplace_back() in the program's sources, tests left out.
SourceMessages messages_in_sources() {
  SourceMessages found;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
    const std::string name = entry.path().filename().string();
    const bool code = name.ends_with(".cc") || name.ends_with(".h");
    if (!entry.is_regular_file() || !code || name.ends_with("_test.cc")) {
      continue;
    }
    const std::vector<Token> tokens = tokens_of(read_text(entry.path()));
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
      const Token& callee = tokens[i];
      if (callee.kind != Token::identifier || tokens[i + 1].text != "(" ||
          tokens[i + 2].kind != Token::string) {
        continue;
      }
      std::string literal;
      for (std::size_t j = i + 2; j < tokens.size() && tokens[j].kind == Token::string; ++j) {
        literal += tokens[j].text;
      }
      if (callee.text == "say") {
        found.said.insert(literal);
      } else if (callee.text == "format" || callee.text == "emplace_back") {
        found.problems.insert(normalised(literal));
      }
    }
  }
  return found;
}

// The bytes of a 64-bit little-endian ELF program that are loaded when it
// runs and are not code, where its strings stand: its debugging information
// and its machine code hold any bytes at all, "OK\n" among them now and
// then. Other programs are taken whole.
std::string loaded_part(const std::string& program) {
  const auto field = [&](std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
      value = value << 8 | static_cast<unsigned char>(program.at(at + i));
    }
    return value;
  };
  if (program.size() < 64 ||
      program.compare(0, 4,
                      "\x7f"
                      "ELF") != 0 ||
      program[4] != 2 || program[5] != 1) {
    return program;
  }
  constexpr std::uint64_t kAllocated = 0x2;  // SHF_ALLOC
  constexpr std::uint64_t kCode = 0x4;       // SHF_EXECINSTR
  constexpr std::uint64_t kNoBits = 8;       // SHT_NOBITS: no bytes in the file
  const std::uint64_t table = field(0x28, 8);
  const std::uint64_t entry_size = field(0x3A, 2);
  const std::uint64_t count = field(0x3C, 2);
  std::string loaded;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t entry = static_cast<std::size_t>(table + i * entry_size);
    const std::uint64_t flags = field(entry + 8, 8);
    if ((flags & kAllocated) != 0 && (flags & kCode) == 0 && field(entry + 4, 4) != kNoBits) {
      loaded += program.substr(static_cast<std::size_t>(field(entry + 0x18, 8)),
                               static_cast<std::size_t>(field(entry + 0x20, 8)));
      loaded += '\0';
    }
  }
  return loaded;
}

// The messages of the command whose program is at path.
Messages printed_by(const std::string& path, const SourceMessages& sources) {
  const std::string program = loaded_part(read_text(path));
  const auto holds = [&](const std::string& literal) {
    return program.find(literal + '\0') != std::string::npos;
  };
  Messages messages;
  for (const std::string& literal : sources.said) {
    if (holds(literal)) {
      messages.insert(normalised(literal));
    }
  }
  if (holds("Problems:\n")) {
    messages.insert(sources.problems.begin(), sources.problems.end());
  }
  for (const std::string& line : kReportLines) {
    messages.erase(line);
  }
  if (messages.contains("Usage: qvlconv infile[.mod]")) {
    messages.insert(kOtherBuildsMessages.begin(), kOtherBuildsMessages.end());
    messages.insert(kOnlyOnDosQvlconv.begin(), kOnlyOnDosQvlconv.end());
  }
  messages.insert(kOnlyOnDos.begin(), kOnlyOnDos.end());
  return messages;
}

// --- docs/messages.md --------------------------------------------------------

std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool in_code = false;
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '`') {
      in_code = !in_code;
    }
    if (row[i] == '|' && !in_code) {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

// Each table of the manual's messages whose first column is "message", by
// the command its usage message names.
std::map<std::string, Messages> manual_messages() {
  std::map<std::string, Messages> tables;
  std::istringstream manual(read_text(kSourceDir / "docs" / "messages.md"));
  std::string line;
  bool in_table = false;
  Messages table;
  const auto end_table = [&] {
    std::string command;
    for (const std::string& message : table) {
      if (message.starts_with("Usage: ")) {
        command = message.substr(7, message.find(' ', 7) - 7);
      }
    }
    EXPECT_FALSE(command.empty()) << "a message table without a usage message";
    tables[command].insert(table.begin(), table.end());
    table.clear();
    in_table = false;
  };
  while (std::getline(manual, line)) {
    if (!line.starts_with("|")) {
      if (in_table) {
        end_table();
      }
      continue;
    }
    const std::vector<std::string> cells = cells_of(line);
    if (cells.empty()) {
      continue;
    }
    if (std::regex_match(cells[0], std::regex(" *message *"))) {
      in_table = true;
      continue;
    }
    if (!in_table || cells[0].starts_with("---")) {
      continue;
    }
    static const std::regex code_span("`([^`]*)`");
    for (std::sregex_iterator it(cells[0].begin(), cells[0].end(), code_span), end; it != end;
         ++it) {
      table.insert((*it)[1]);
    }
  }
  if (in_table) {
    end_table();
  }
  return tables;
}

// --- man pages ---------------------------------------------------------------

// The text a roff line shows: font changes dropped, escapes resolved.
std::string shown_text(std::string line) {
  if (line.starts_with(".B ")) {
    line = line.substr(3);
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      line = line.substr(1, line.size() - 2);
    }
  }
  static const std::vector<std::pair<std::regex, std::string>> escapes = {
      {std::regex(R"(\\f(\[[A-Z]*\]|\([A-Z][A-Z]|[A-Z]))"), ""},
      {std::regex(R"(\\\(aq)"), "'"},
      {std::regex(R"(\\\(dq)"), "\""},
      {std::regex(R"(\\-)"), "-"},
      {std::regex(R"(\\&)"), ""},
      {std::regex(R"(\\e)"), "\\"},
  };
  for (const auto& [escape, text] : escapes) {
    line = std::regex_replace(line, escape, text);
  }
  return line;
}

// The tags of the .TP paragraphs in the page's DIAGNOSTICS section.
Messages man_page_messages(const std::string& command) {
  std::istringstream page(read_text(kSourceDir / "man" / (command + ".1")));
  Messages messages;
  std::string line;
  bool in_diagnostics = false;
  bool tag_next = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) {
      in_diagnostics = line == ".SH DIAGNOSTICS";
    } else if (!in_diagnostics || line.starts_with(".\\\"")) {
      continue;
    } else if (line == ".TP" || line.starts_with(".TP ")) {
      tag_next = true;
    } else if (tag_next) {
      messages.insert(shown_text(line));
      tag_next = false;
    }
  }
  return messages;
}

// --- the checks --------------------------------------------------------------

struct Command {
  const char* name;
  const char* path;
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

const Command kCommands[] = {
    {"qvlconv", QVLCONV_PATH},
    {"qvlinfo", QVLINFO_PATH},
    {"qvl2mod", QVL2MOD_PATH},
};

std::string listed(const Messages& messages) {
  std::string text;
  for (const std::string& message : messages) {
    text += "\n  \"" + message + "\"";
  }
  return text;
}

// Both differences between what a command prints and what a document says.
void expect_same(const Messages& printed, const Messages& documented, const std::string& where) {
  Messages undocumented;
  std::ranges::set_difference(printed, documented, std::inserter(undocumented, undocumented.end()));
  Messages not_printed;
  std::ranges::set_difference(documented, printed, std::inserter(not_printed, not_printed.end()));
  EXPECT_TRUE(undocumented.empty())
      << "printed but not in " << where << ":" << listed(undocumented);
  EXPECT_TRUE(not_printed.empty())
      << "in " << where << " but never printed:" << listed(not_printed);
}

class Documentation : public ::testing::TestWithParam<Command> {};

TEST_P(Documentation, ManPageAndManualListExactlyTheMessagesTheCommandPrints) {
  const Command& command = GetParam();
  const Messages printed = printed_by(command.path, messages_in_sources());
  // The scan must have found the command's messages at all.
  ASSERT_TRUE(std::ranges::any_of(printed, [](const std::string& message) {
    return message.starts_with("Usage: ");
  })) << listed(printed);

  expect_same(printed, man_page_messages(command.name),
              std::string("man/") + command.name + ".1, DIAGNOSTICS");
  expect_same(printed, manual_messages()[command.name],
              std::string("docs/messages.md's message tables for ") + command.name);
}

INSTANTIATE_TEST_SUITE_P(Commands, Documentation, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// The DOS programs' messages, which no program of this build prints, are
// still in the sources: string literals of the C++ sources (adjacent ones
// joined) and the start-up code's texts, their line ends left off.
TEST(Documentation, DosMessagesAreStillInTheSources) {
  Messages literals;
  const auto add = [&](std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '$')) {
      text.pop_back();
    }
    literals.insert(normalised(text));
  };
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) {
      continue;
    }
    if (name.ends_with(".S")) {
      const std::string text = read_text(entry.path());
      const std::regex ascii(R"re(\.ascii\s+"([^"]*)")re");
      for (std::sregex_iterator it(text.begin(), text.end(), ascii), end; it != end; ++it) {
        add(std::regex_replace((*it)[1].str(), std::regex(R"(\\r\\n)"), "\r\n"));
      }
    } else if (name.ends_with(".cc") || name.ends_with(".h")) {
      const std::vector<Token> tokens = tokens_of(read_text(entry.path()));
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string literal;
        for (; i < tokens.size() && tokens[i].kind == Token::string; ++i) {
          literal += tokens[i].text;
        }
        if (!literal.empty()) {
          add(literal);
        }
      }
    }
  }
  for (const Messages* set : {&kOnlyOnDos, &kOnlyOnDosQvlconv}) {
    for (const std::string& message : *set) {
      EXPECT_TRUE(literals.contains(message)) << "no longer in the sources: \"" << message << "\"";
    }
  }
}

TEST(Documentation, ReportLinesAreStillPrinted) {
  const SourceMessages sources = messages_in_sources();
  Messages printed;
  for (const std::string& literal : sources.said) {
    printed.insert(normalised(literal));
  }
  for (const std::string& line : kReportLines) {
    EXPECT_TRUE(printed.contains(line)) << "no longer printed: \"" << line << "\"";
  }
}

}  // namespace
}  // namespace qvl::testing
