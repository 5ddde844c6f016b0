// The angle examples that the contracts and the manual page give, read from
// where they are written and run, so that an example the code contradicts
// fails here instead of misleading its reader.
//
// In the headers' comments an example is a quoted text followed by what it
// gives: "1.5p3" is 12; "1e400" fails as kOutOfRange; "12e", "12e+" fail.
// In the enum of angle errors, the quoted texts of an error's comment fail
// with that error. Every quoted text in those comments must be one of
// these. In the manual page, every table with the columns Typed and Angle
// holds examples; one with the column Left unread is what ScanOperands
// takes from standard input. "<N zeros>" stands for N zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "tests/test_support.h"

namespace {

using console::AngleError;
using test_support::ToBits;

struct Example {
  std::string where;  // file and line, for the message
  std::string text;
  bool fails = false;
  std::optional<AngleError> error;  // which one, when it is named
  double value = 0.0;
};

std::string ReadSource(const std::string& path) {
  std::ifstream file(std::string(QUORVAL_SOURCE_DIR) + "/" + path);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// "<N zeros>" becomes N zeros.
std::string ExpandZeros(std::string text) {
  for (std::size_t at = text.find('<'); at != std::string::npos;
       at = text.find('<', at)) {
    const std::size_t end = text.find(" zeros>", at);
    if (end == std::string::npos) break;
    const auto count = std::stoul(text.substr(at + 1, end - at - 1));
    text.replace(at, end + 7 - at, std::string(count, '0'));
    at += count;
  }
  return text;
}

// A value as the examples write it: a number, or inf, -inf, nan in the
// forms strtod reads, after the punctuation of the sentence around it.
std::optional<double> ParseValue(std::string token) {
  while (!token.empty() && std::string_view(".,;:)").find(token.back()) !=
                               std::string_view::npos) {
    token.pop_back();
  }
  if (token.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return std::nullopt;
  return value;
}

std::optional<AngleError> ErrorNamed(const std::string& name) {
  static const std::map<std::string, AngleError> kNames = {
      {"kNoDigits", AngleError::kNoDigits},
      {"kMisplacedUnderscore", AngleError::kMisplacedUnderscore},
      {"kStrayCharacters", AngleError::kStrayCharacters},
      {"kExponentWithoutDigits", AngleError::kExponentWithoutDigits},
      {"kMissingBinaryExponent", AngleError::kMissingBinaryExponent},
      {"kBadPowerOfTwoExponent", AngleError::kBadPowerOfTwoExponent},
      {"kOutOfRange", AngleError::kOutOfRange},
      {"kTooLong", AngleError::kTooLong}};
  const auto found = kNames.find(name);
  if (found == kNames.end()) return std::nullopt;
  return found->second;
}

// A comment's text, with where it starts.
struct Comment {
  std::string where;
  std::string text;
  std::optional<std::string> enumerator;  // in the enum of angle errors
};

// Runs of spaces as one, and none at either end: a comment's layout is
// not its words.
std::string Collapsed(const std::string& text) {
  std::string words;
  for (const char c : text) {
    if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += c;
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// The comment on a line of C++: after the first // outside a string.
std::optional<std::string> CommentOn(const std::string& line) {
  bool in_string = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"') in_string = !in_string;
    if (!in_string && line[i] == '/' && line[i + 1] == '/') {
      return Collapsed(line.substr(i + 2));
    }
  }
  return std::nullopt;
}

// The comments of `path` from the line holding `from` on, consecutive
// comment lines joined into one. Inside `enum class AngleError`, each
// enumerator's comment lines form one comment of their own.
std::vector<Comment> CommentsOf(const std::string& path,
                                const std::string& from) {
  const std::vector<std::string> lines = Lines(ReadSource(path));
  std::vector<Comment> comments;
  bool started = from.empty();
  bool in_errors = false;
  bool continuing = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    started = started || line.find(from) != std::string::npos;
    if (!started) continue;
    if (line.find("enum class AngleError") != std::string::npos) {
      in_errors = true;
    } else if (in_errors && line.find("};") != std::string::npos) {
      in_errors = false;
    }
    const auto comment = CommentOn(line);
    const std::string code = line.substr(0, line.find("//"));
    const std::size_t k = code.find_first_not_of(' ');
    const bool names_enumerator = in_errors && k != std::string::npos &&
                                  code[k] == 'k' &&
                                  code.find(',') != std::string::npos;
    if (!comment) {
      continuing = false;
      continue;
    }
    const bool comment_only = k == std::string::npos;
    if (continuing && comment_only) {
      comments.back().text += " " + *comment;
      continue;
    }
    Comment next{path + ":" + std::to_string(n + 1), *comment, std::nullopt};
    if (names_enumerator) {
      next.enumerator = code.substr(k, code.find(',') - k);
    }
    comments.push_back(next);
    continuing = true;
  }
  return comments;
}

// The examples in one comment; a quoted text that is none of the forms
// goes into `unreadable`.
void ReadExamples(const Comment& comment, std::vector<Example>& examples,
                  std::vector<std::string>& unreadable) {
  const std::string& text = comment.text;
  std::size_t at = text.find('"');
  while (at != std::string::npos) {
    // A group: quoted texts joined by ", ", " and ", ", and " or " or ".
    std::vector<std::string> group;
    std::size_t after = at;
    for (;;) {
      const std::size_t close = text.find('"', after + 1);
      if (close == std::string::npos) {
        unreadable.push_back(comment.where + ": unclosed quote");
        return;
      }
      group.push_back(text.substr(after + 1, close - after - 1));
      after = close + 1;
      bool joined = false;
      for (const std::string_view joint :
           {", and \"", ", \"", " and \"", " or \""}) {
        if (text.compare(after, joint.size(), joint) == 0) {
          after += joint.size() - 1;
          joined = true;
          break;
        }
      }
      if (!joined) break;
    }

    Example example{comment.where, "", false, std::nullopt, 0.0};
    std::istringstream rest(text.substr(after));
    std::string verb;
    std::string object;
    rest >> verb >> object;
    bool readable = true;
    if (comment.enumerator) {
      example.fails = true;
      example.error = ErrorNamed(*comment.enumerator);
      readable = example.error.has_value();
    } else if (const auto value = ParseValue(object); verb == "is" && value) {
      example.value = *value;
    } else if (verb == "fails" || verb == "fail") {
      example.fails = true;
      if (object == "as") {
        std::string name;
        rest >> name;
        example.error = ErrorNamed(name.substr(0, name.find_first_of(".,;")));
        readable = example.error.has_value();
      }
    } else {
      readable = false;
    }
    for (const std::string& quoted : group) {
      if (!readable) {
        unreadable.push_back(comment.where + ": \"" + quoted + "\"");
        continue;
      }
      example.text = ExpandZeros(quoted);
      examples.push_back(example);
    }
    at = text.find('"', after);
  }
}

// What an Angle cell of the manual page says: "malformed" (and anything
// after it), "infinity", "-infinity", "not a number", or a number.
std::optional<Example> AngleCell(const std::string& cell) {
  Example example;
  if (cell.rfind("malformed", 0) == 0) {
    example.fails = true;
  } else if (cell == "not a number") {
    example.value = std::nan("");
  } else if (const auto value = ParseValue(cell)) {
    example.value = *value;  // strtod reads infinity and -infinity too
  } else {
    return std::nullopt;
  }
  return example;
}

// The manual page's text as a reader sees it: roff's escapes resolved.
std::string Unescaped(const std::string& roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      text += roff[i];
      continue;
    }
    const char escape = roff[++i];
    if (escape == '-') {
      text += '-';
    } else if (escape == 'e') {
      text += '\\';
    } else if (escape == 'f') {
      ++i;  // a font change: \fI, \fP, \fB, \fR
    } else if (escape != '&') {
      text += '\\';
      text += escape;
    }
  }
  return text;
}

std::vector<std::string> Split(const std::string& text,
                               const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// One row of an examples table, each typed text in its first cell apart.
struct TableRow {
  std::string where;
  std::map<std::string, std::string> cells;  // by column heading
};

std::vector<TableRow> ManualPageTables() {
  const std::string path = "doc/quorval.1.in";
  const std::vector<std::string> lines = Lines(ReadSource(path));
  std::vector<TableRow> rows;
  std::vector<std::string> headings;
  bool in_table = false;
  bool format_done = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line == ".TS") {
      in_table = true;
      format_done = false;
      headings.clear();
      continue;
    }
    if (line == ".TE") in_table = false;
    if (!in_table || line == "_") continue;
    if (!format_done) {
      format_done = !line.empty() && line.back() == '.';
      continue;
    }
    const std::vector<std::string> cells = Split(Unescaped(line), "@");
    if (headings.empty()) {
      headings = cells;
      continue;
    }
    TableRow row{path + ":" + std::to_string(n + 1), {}};
    for (std::size_t i = 0; i < cells.size() && i < headings.size(); ++i) {
      row.cells[headings[i]] = cells[i];
    }
    rows.push_back(row);
  }
  return rows;
}

void ExpectExample(const Example& example) {
  const auto result = console::ConvertAngleText(example.text);
  const std::string shown =
      example.where + ": \"" + example.text.substr(0, 60) + "\"";
  if (example.fails) {
    EXPECT_NE(result.error, AngleError::kNone) << shown << " converted";
    if (example.error) {
      EXPECT_EQ(result.error, *example.error) << shown;
    }
    return;
  }
  ASSERT_EQ(result.error, AngleError::kNone) << shown;
  if (std::isnan(example.value)) {
    EXPECT_TRUE(std::isnan(result.value)) << shown;
  } else {
    EXPECT_EQ(ToBits(result.value), ToBits(example.value))
        << shown << " gave " << result.value << ", not " << example.value;
  }
}

TEST(ContractExamples, HeadersSayWhatTheCodeDoes) {
  std::vector<Example> examples;
  std::vector<std::string> unreadable;
  for (const auto& [path, from] :
       {std::pair<std::string, std::string>{"console/console.h",
                                            "Converting an angle's text"},
        {"console/angle_text.h", ""}}) {
    const std::size_t before = examples.size();
    for (const Comment& comment : CommentsOf(path, from)) {
      ReadExamples(comment, examples, unreadable);
    }
    EXPECT_GT(examples.size(), before) << "no examples read from " << path;
  }
  for (const std::string& quoted : unreadable) {
    ADD_FAILURE() << quoted
                  << ": a quoted text is an example, and needs what it gives";
  }
  for (const Example& example : examples) ExpectExample(example);
}

TEST(ContractExamples, ManualPageSaysWhatTheCodeDoes) {
  bool any = false;
  for (const TableRow& row : ManualPageTables()) {
    if (!row.cells.contains("Typed") || !row.cells.contains("Angle") ||
        row.cells.contains("Left unread")) {
      continue;
    }
    auto example = AngleCell(row.cells.at("Angle"));
    if (!example) FAIL() << row.where << ": " << row.cells.at("Angle");
    for (const std::string& typed : Split(row.cells.at("Typed"), ", ")) {
      example->where = row.where;
      example->text = ExpandZeros(typed);
      ExpectExample(*example);
      any = true;
    }
  }
  EXPECT_TRUE(any) << "no examples table in the manual page";
}

// The table of what the reader takes: the calculator reads "cos " and the
// typed text; the angle must be the table's, and what stays unread too.
TEST(ContractExamples, ManualPageReaderTableIsWhatScanOperandsTakes) {
  bool any = false;
  for (const TableRow& row : ManualPageTables()) {
    if (!row.cells.contains("Left unread")) continue;
    const std::string typed = row.cells.at("Typed");
    const std::string taken = row.cells.at("Taken");
    const std::string input = "cos " + typed;
    test_support::MemorySource source(input);
    std::string keyword;
    double angle = 777.0;
    const auto scanned = console::ScanOperands(source, keyword, angle);
    const auto expected = AngleCell(row.cells.at("Angle"));
    if (!expected) FAIL() << row.where;
    if (expected->fails) {
      EXPECT_EQ(scanned.stored, 1) << row.where;
      EXPECT_EQ(angle, 777.0) << row.where;
    } else if (std::isnan(expected->value)) {
      EXPECT_TRUE(std::isnan(angle)) << row.where;
    } else {
      EXPECT_EQ(ToBits(angle), ToBits(expected->value)) << row.where;
    }
    EXPECT_EQ(source.rest(), row.cells.at("Left unread")) << row.where;
    EXPECT_EQ(typed.rfind(taken == "(nothing)" ? "" : taken, 0), 0U)
        << row.where;
    any = true;
  }
  EXPECT_TRUE(any) << "no reader table in the manual page";
}

}  // namespace
