// The angle examples that the contracts, README.md and the manual page give,
// read from where they are written and run, so that an example the code
// contradicts fails here instead of misleading its reader.
//
// In the headers' comments an example is a quoted text followed by what it
// gives: "1.5p3" is 12; "1e400" fails as kOutOfRange; "12e", "12e+" fail.
// In the enum of angle errors, the quoted texts of an error's comment fail
// with that error. Every quoted text in those comments must be one of
// these. In README.md's section on angles, each `text` before its first
// transcript is an angle that converts, and `text` is VALUE gives VALUE.
// A value is written exactly: as NumberText prints it, as its shortest
// digits in plain scientific notation ("1e-5"), as its exact decimal value
// ("9007199254740992"), or as inf, -inf or nan; another text that merely
// reads as the same double fails. In the manual page, every table with the
// columns Typed and Angle holds examples, each Angle as the degree line
// prints it (or infinity, -infinity, not a number, malformed); one with
// the column Left unread is what ScanOperands takes from standard input,
// and its Typed is exactly Taken, the one character lost after it and
// Left unread. "<N zeros>" stands for N zeros.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/angle_conversion.h"
#include "console/console.h"
#include "tests/documentation_text.h"
#include "tests/exact_value.h"
#include "tests/test_support.h"

namespace {

using console::AngleError;
using documentation::Lines;
using documentation::ReadSource;
using documentation::Split;
using documentation::Unescaped;
using test_support::ToBits;

// How strictly an example writes its value: in any exact form, or as the
// calculator's degree line prints it.
enum class Form { kExact, kDegreeLine };

struct Example {
  std::string where;  // file and line, for the message
  std::string text;
  bool fails = false;
  std::optional<AngleError> error;  // which one, when it is named
  std::string value;                // as written
  Form form = Form::kExact;
};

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

// The forms a finite value may be written in: NumberText's plain or
// exponent form, plain scientific notation, a plain decimal. Compiled on
// first use, not at each start of the test program.
const std::regex& NumberForm() {
  static const std::regex form(R"(-?[0-9]+(\.[0-9]+)?(e[+-]?[0-9]+)?)");
  return form;
}
const std::regex& Scientific() {
  static const std::regex form(R"(-?[1-9](\.[0-9]*[1-9])?e[+-]?[0-9]+)");
  return form;
}
const std::regex& PlainDecimal() {
  static const std::regex form(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?)");
  return form;
}

// A value as the examples write it, without the punctuation of the
// sentence around it; empty when it is neither a number nor a word.
std::string ValueToken(std::string token) {
  while (!token.empty() && std::string_view(".,;:)").find(token.back()) !=
                               std::string_view::npos) {
    token.pop_back();
  }
  const bool word = token == "inf" || token == "-inf" || token == "nan";
  if (!word && !std::regex_match(token, NumberForm())) return {};
  return token;
}

// A number text taken apart: its sign, its significant digits (no leading
// or trailing zeros) and the power of ten of the first one.
struct Digits {
  bool negative = false;
  std::string digits;
  long power = 0;
  bool operator==(const Digits&) const = default;
};

Digits DigitsOf(const std::string& text) {
  Digits parts;
  parts.negative = text.starts_with('-');
  const std::size_t start = parts.negative ? 1 : 0;
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(start, e - start);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::string all = mantissa;
  if (point < all.size()) all.erase(point, 1);
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return parts;  // zero: no digits
  parts.power = static_cast<long>(point) - 1 - static_cast<long>(first);
  if (e != std::string::npos) parts.power += std::stol(text.substr(e + 1));
  parts.digits = all.substr(first, all.find_last_not_of('0') + 1 - first);
  return parts;
}

// Whether a plain decimal text is exactly the double's value.
bool IsExactValue(const std::string& text, double value) {
  if (text.starts_with('-') != std::signbit(value)) return false;
  const std::size_t start = text.starts_with('-') ? 1 : 0;
  std::string digits = text.substr(start);
  std::size_t places = 0;
  if (const std::size_t point = digits.find('.'); point != std::string::npos) {
    places = digits.size() - point - 1;
    digits.erase(point, 1);
  }
  mpq_t written;
  mpq_t exact;
  mpq_init(written);
  mpq_init(exact);
  mpz_set_str(mpq_numref(written), digits.c_str(), 10);
  mpz_ui_pow_ui(mpq_denref(written), 10, places);
  mpq_canonicalize(written);
  test_support::SetExactDouble(exact, ToBits(std::fabs(value)));
  const bool equal = mpq_equal(written, exact) != 0;
  mpq_clear(written);
  mpq_clear(exact);
  return equal;
}

// Whether `written` is an exact text of `value` in `form`: for the degree
// line exactly NumberText's (an infinity or a NaN as a word); otherwise
// also the shortest digits in plain scientific notation, or the exact
// decimal value. Another text of the same double fails: it would tell a
// reader a different story about the rounding.
bool IsWrittenExactly(const std::string& written, double value, Form form) {
  if (std::isnan(value)) {
    return written == (form == Form::kDegreeLine ? "not a number" : "nan");
  }
  if (std::isinf(value)) {
    if (form == Form::kDegreeLine) {
      return written == (value < 0 ? "-infinity" : "infinity");
    }
    return written == (value < 0 ? "-inf" : "inf");
  }
  const auto printed = console::NumberText(value);
  const std::string number_text(printed.View());
  if (written == number_text) return true;
  if (form == Form::kDegreeLine) return false;
  if (std::regex_match(written, Scientific())) {
    return DigitsOf(written) == DigitsOf(number_text);
  }
  return std::regex_match(written, PlainDecimal()) &&
         IsExactValue(written, value);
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

// The comments of `path`, consecutive comment lines joined into one.
// Inside `enum class AngleError`, each enumerator's comment lines form one
// comment of their own.
std::vector<Comment> CommentsOf(const std::string& path) {
  const std::vector<std::string> lines = Lines(ReadSource(path));
  std::vector<Comment> comments;
  bool in_errors = false;
  bool continuing = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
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

    Example example{comment.where, "", false, std::nullopt, "", Form::kExact};
    std::istringstream rest(text.substr(after));
    std::string verb;
    std::string object;
    rest >> verb >> object;
    bool readable = true;
    if (comment.enumerator) {
      example.fails = true;
      example.error = ErrorNamed(*comment.enumerator);
      readable = example.error.has_value();
    } else if (verb == "is" && !ValueToken(object).empty()) {
      example.value = ValueToken(object);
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
// after it) or the angle as the degree line prints it, an infinity or a
// NaN in words.
Example AngleCell(const std::string& cell) {
  Example example;
  example.form = Form::kDegreeLine;
  if (cell.starts_with("malformed")) {
    example.fails = true;
  } else {
    example.value = cell;
  }
  return example;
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
  if (example.value.empty()) return;  // an angle that converts, no more
  EXPECT_TRUE(IsWrittenExactly(example.value, result.value, example.form))
      << shown << " gave " << console::NumberText(result.value).View()
      << ", written as " << example.value;
}

TEST(ContractExamples, HeadersSayWhatTheCodeDoes) {
  std::vector<Example> examples;
  std::vector<std::string> unreadable;
  for (const std::string path :
       {"console/angle_conversion.h", "console/angle_text.h"}) {
    const std::size_t before = examples.size();
    for (const Comment& comment : CommentsOf(path)) {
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
    Example example = AngleCell(row.cells.at("Angle"));
    for (const std::string& typed : Split(row.cells.at("Typed"), ", ")) {
      example.where = row.where;
      example.text = ExpandZeros(typed);
      ExpectExample(example);
      any = true;
    }
  }
  EXPECT_TRUE(any) << "no examples table in the manual page";
}

// Unicode's well-formed UTF-8 byte sequences, as its standard tabulates
// them: for each range of code points, the bytes each place may hold.
struct Utf8Row {
  std::size_t length;
  std::array<std::pair<unsigned char, unsigned char>, 4> bytes;
};
constexpr std::array<Utf8Row, 9> kWellFormedUtf8 = {{
    {1, {{{0x00, 0x7F}}}},                              // U+0000..007F
    {2, {{{0xC2, 0xDF}, {0x80, 0xBF}}}},                // U+0080..07FF
    {3, {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}}},  // U+0800..0FFF
    {3, {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}}},  // U+1000..CFFF
    {3, {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}}},  // U+D000..D7FF
    {3, {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}}},  // U+E000..FFFF
    {4, {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}},
}};

// The bytes the reader takes for the character that starts `rest`: a
// well-formed sequence whole; otherwise the longest start of one that
// `rest` begins with, and the byte that did not fit after it (for a byte
// that starts no sequence, that byte alone), as far as `rest` goes.
std::size_t CharacterBytes(std::string_view rest) {
  std::size_t longest = 0;
  for (const Utf8Row& row : kWellFormedUtf8) {
    std::size_t matched = 0;
    while (matched < row.length && matched < rest.size() &&
           static_cast<unsigned char>(rest[matched]) >=
               row.bytes[matched].first &&
           static_cast<unsigned char>(rest[matched]) <=
               row.bytes[matched].second) {
      ++matched;
    }
    if (matched == row.length) return matched;
    longest = std::max(longest, matched);
  }
  return std::min(longest + 1, rest.size());
}

// Typed must be Taken, the one character lost after it (none after a
// complete inf or nan word or at the end) and Left unread, exactly; the
// character's bytes are what CharacterBytes says.
void ExpectTakenLostAndLeft(const std::string& where, const std::string& typed,
                            const std::string& taken, const std::string& left) {
  ASSERT_TRUE(typed.starts_with(taken)) << where;
  const std::string_view after = std::string_view(typed).substr(taken.size());
  const auto word = console::ConvertAngleText(taken);
  const bool complete_word =
      word.error == AngleError::kNone && !std::isfinite(word.value);
  const std::size_t lost =
      after.empty() || complete_word ? 0 : CharacterBytes(after);
  EXPECT_EQ(taken + std::string(after.substr(0, lost)) + left, typed)
      << where << ": Taken, the character lost and Left unread";
}

// The table of what the reader takes: the calculator reads "cos " and the
// typed text. The angle must be the table's, and what stays unread too;
// Taken must convert to that angle, and Typed must be Taken, the one
// character lost after it (none after a complete inf or nan word or at the
// end) and Left unread, exactly.
TEST(ContractExamples, ManualPageReaderTableIsWhatScanOperandsTakes) {
  bool any = false;
  for (const TableRow& row : ManualPageTables()) {
    if (!row.cells.contains("Left unread")) continue;
    const std::string typed = row.cells.at("Typed");
    const std::string taken =
        row.cells.at("Taken") == "(nothing)" ? "" : row.cells.at("Taken");
    const std::string left = row.cells.at("Left unread");
    const std::string input = "cos " + typed;
    test_support::MemorySource source(input);
    std::string keyword;
    double angle = 777.0;
    const auto scanned = console::ScanOperands(source, keyword, angle);
    Example expected = AngleCell(row.cells.at("Angle"));
    if (expected.fails) {
      EXPECT_EQ(scanned.stored, 1) << row.where;
      EXPECT_EQ(angle, 777.0) << row.where;
    } else {
      EXPECT_TRUE(IsWrittenExactly(expected.value, angle, Form::kDegreeLine))
          << row.where << ": read " << console::NumberText(angle).View();
    }
    EXPECT_EQ(source.rest(), left) << row.where;

    expected.where = row.where + " (Taken)";
    expected.text = taken;
    ExpectExample(expected);
    ExpectTakenLostAndLeft(row.where, typed, taken, left);
    any = true;
  }
  EXPECT_TRUE(any) << "no reader table in the manual page";
}

// The manual's table cannot show bytes that are no UTF-8, so these rows
// stand in for it: after the angle 12, a byte that begins no well-formed
// sequence is lost with the up to three bytes read to find that out, the
// most when a four-byte lead and two continuations meet a byte that is
// none; a well-formed character is lost whole. `lost` is written out, so
// the oracle's count is checked as well as the reader's.
TEST(ContractExamples, ReaderLosesWhatTheManualSaysAfterIllFormedUtf8) {
  EXPECT_NE(ReadSource("doc/quorval.1.in")
                .find("up to three bytes read to find that out are lost"),
            std::string::npos)
      << "the manual no longer says how many bytes an ill-formed one takes";
  struct Row {
    std::string after;  // what follows the angle 12
    std::size_t lost;
  };
  const Row kRows[] = {
      {"\xF0\x90\x80"
       "A5",
       4},                  // the most: the lead and three bytes
      {"\xF0\x90\x80", 3},  // the same, cut by the end of input
      {"\xE2\x82"
       "5",
       3},  // a three-byte lead, one continuation
      {"\xE0\x80"
       "5",
       2},  // E0 takes A0..BF second
      {"\xED\xA0\x80"
       "5",
       2},  // a surrogate's bytes
      {"\xF4\x90"
       "5",
       2},  // past U+10FFFF
      {"\xC0"
       "5",
       1},  // a byte that begins no sequence
      {"\x80"
       "5",
       1},  // a lone continuation
      {"\xFF"
       "5",
       1},
      {"\xC2\xB5"
       "5",
       2},  // well-formed: the micro sign whole
      {"\xF0\x9F\x98\x80"
       "5",
       4},
  };
  std::size_t most = 0;
  for (const Row& row : kRows) {
    const std::string typed = "12" + row.after;
    const std::string where = "after 12: " + testing::PrintToString(row.after);
    EXPECT_EQ(CharacterBytes(row.after), row.lost) << where;
    const std::string input = "cos " + typed;
    test_support::MemorySource source(input);
    std::string keyword;
    double angle = 777.0;
    const auto scanned = console::ScanOperands(source, keyword, angle);
    EXPECT_EQ(scanned.stored, 2) << where;
    EXPECT_EQ(angle, 12.0) << where;
    const std::string left(source.rest());
    EXPECT_EQ(left, row.after.substr(row.lost)) << where;
    ExpectTakenLostAndLeft(where, typed, "12", left);
    most = std::max(most, row.lost);
  }
  EXPECT_EQ(most, 1U + 3U) << "the rows reach the most bytes the manual says";
}

// README.md's section on angles, up to its first transcript: each `text` is
// an angle that converts, and "`text` is VALUE" gives exactly VALUE.
TEST(ContractExamples, ReadmeSaysWhatTheCodeDoes) {
  const std::vector<std::string> lines = Lines(ReadSource("README.md"));
  std::string section;
  std::size_t first_line = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (first_line == 0) {
      if (lines[n] == "## Angles") first_line = n + 1;
      continue;
    }
    if (lines[n].starts_with("```") || lines[n].starts_with("#")) break;
    section += lines[n] + " ";
  }
  const std::string where =
      "README.md:" + std::to_string(first_line) + " (## Angles)";
  std::size_t count = 0;
  for (std::size_t at = section.find('`'); at != std::string::npos;
       at = section.find('`', at)) {
    const std::size_t close = section.find('`', at + 1);
    ASSERT_NE(close, std::string::npos) << where << ": unclosed `";
    Example example{where, section.substr(at + 1, close - at - 1),
                    false, std::nullopt,
                    "",    Form::kExact};
    std::istringstream rest(section.substr(close + 1));
    std::string verb;
    std::string object;
    rest >> verb >> object;
    if (verb == "is") {
      example.value = ValueToken(object);
      EXPECT_FALSE(example.value.empty())
          << where << ": `" << example.text << "` is " << object;
    }
    ExpectExample(example);
    ++count;
    at = close + 1;
  }
  EXPECT_GT(count, 0U) << "no angle examples in README.md";
}

}  // namespace
