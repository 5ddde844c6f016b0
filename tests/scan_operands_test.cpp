// Reading the keyword and the angle: what is stored, what is reported and
// exactly how many bytes are taken from the source.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "tests/row_text.h"
#include "tests/test_support.h"

namespace {

using console::ScanError;
using console::ScanOperands;
using test_support::FromBits;
using test_support::MemorySource;
using test_support::RowText;
using test_support::ToBits;
using std::string_view_literals::operator""sv;

// Destinations start with values that no input produces by accident, so a
// test sees whether they were left alone.
constexpr double kUntouched = 777.0;
const std::string kOldKeyword = "old";

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectSameDouble(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(ToBits(actual), ToBits(expected)) << actual;
  }
}

struct AngleCase {
  std::string typed;  // what follows "cos "
  double angle;       // kUntouched when the text does not convert
  std::string unread;
};

void PrintTo(const AngleCase& row, std::ostream* out) {
  *out << testing::PrintToString(row.typed);
}

class AngleReading : public testing::TestWithParam<AngleCase> {};

TEST_P(AngleReading, StoresTheAngleAndStopsAfterOneCharacter) {
  const std::string input = "cos " + GetParam().typed;
  MemorySource source(input);
  std::string keyword = kOldKeyword;
  double angle = kUntouched;
  const auto result = ScanOperands(source, keyword, angle);
  EXPECT_EQ(keyword, "cos");
  ExpectSameDouble(angle, GetParam().angle);
  EXPECT_EQ(result.stored, GetParam().angle == kUntouched ? 1 : 2);
  EXPECT_EQ(source.rest(), GetParam().unread);
}

INSTANTIATE_TEST_SUITE_P(
    ScanOperands, AngleReading,
    testing::Values(
        AngleCase{"45", 45, ""}, AngleCase{"-30", -30, ""},
        AngleCase{"+30", 30, ""}, AngleCase{"2.5", 2.5, ""},
        AngleCase{".5", 0.5, ""}, AngleCase{"5.", 5, ""},
        AngleCase{"1e2", 100, ""}, AngleCase{"1E2", 100, ""},
        AngleCase{"1_000", 1000, ""}, AngleCase{"1__0", kUntouched, ""},
        AngleCase{"_1", kUntouched, ""}, AngleCase{"0x1p4", 16, ""},
        AngleCase{"0X1P4", 16, ""}, AngleCase{"0x1.8p1", 3, ""},
        AngleCase{"0x10", kUntouched, ""}, AngleCase{"1.5p3", 12, ""},
        // Every hexadecimal digit, in both cases, before and after the
        // point; the binary exponent takes decimal digits only.
        AngleCase{"0xabcdefp0", 11259375, ""},
        AngleCase{"0xA.BCDEFp20", 11259375, ""}, AngleCase{"0x1p2c", 4, ""},
        AngleCase{"1.5p-1", 0.75, ""}, AngleCase{"1.5P3", kUntouched, ""},
        AngleCase{"1.5p", kUntouched, ""}, AngleCase{"inf", kInfinity, ""},
        AngleCase{"INF", kInfinity, ""}, AngleCase{"+inf", kInfinity, ""},
        AngleCase{"-Inf", -kInfinity, ""},
        // A complete word ends the text without a look-ahead.
        AngleCase{"infinity", kInfinity, "inity"},
        AngleCase{"info", kInfinity, "o"}, AngleCase{"nan", kNaN, ""},
        AngleCase{"NaN", kNaN, ""}, AngleCase{"nana", kNaN, "a"},
        // Otherwise the character after the text is taken and lost.
        AngleCase{"-nan", kUntouched, "an"}, AngleCase{"1e400", kUntouched, ""},
        AngleCase{"1e-400", 0.0, ""}, AngleCase{"-1e-400", -0.0, ""},
        AngleCase{"1p1024", kInfinity, ""}, AngleCase{"abc", kUntouched, "bc"},
        AngleCase{"12abc", 12, "bc"}, AngleCase{"--5", kUntouched, "5"},
        AngleCase{"+", kUntouched, ""}, AngleCase{"1.2.3", 1.2, "3"},
        AngleCase{"00x1p4", 0.0, "1p4"}, AngleCase{"1.5e3p2", 1500, "2"},
        AngleCase{"1p2e3", 4, "3"}, AngleCase{"1p-1075", 0.0, ""},
        AngleCase{"1.5p-1075", FromBits(1), ""}, AngleCase{"1_0p3", 80, ""},
        AngleCase{"1.5p1_0", kUntouched, ""}, AngleCase{"na5", kUntouched, ""},
        AngleCase{"in5", kUntouched, ""},
        // A word's first letters alone, or before the other word.
        AngleCase{"in", kUntouched, ""}, AngleCase{"-in", kUntouched, ""},
        AngleCase{"na", kUntouched, ""}, AngleCase{"ninf", kUntouched, ""},
        AngleCase{"12e", kUntouched, ""}, AngleCase{"12e+", kUntouched, ""},
        AngleCase{"30 tng 45\n", 30, "tng 45\n"},
        AngleCase{"30\r\nnext", 30, "\nnext"},
        // The look-ahead here is U+FFFD, and the byte after E1 was read to
        // find that out.
        AngleCase{"5\xE1\x41rest", 5, "rest"},
        AngleCase{"60\xC2\xA0rest", 60, "rest"},
        // A character is judged by its code point, not its low byte: each
        // of these ends the text where its low byte (a digit, the point,
        // e, a sign, n, i, x) would go on.
        AngleCase{"1\u0135rest", 1, "rest"},
        AngleCase{"1\u012E5rest", 1, "5rest"},
        AngleCase{"1\u01655rest", 1, "5rest"},
        AngleCase{"\u012D5", kUntouched, "5"},
        AngleCase{"\u016Ean", kUntouched, "an"},
        AngleCase{"\u0169nf", kUntouched, "nf"},
        AngleCase{"0\u01781p4", 0.0, "1p4"}));

struct FailureCase {
  std::string input;
  std::size_t fail_at;  // npos: the input simply ends
  std::string keyword;
  double angle;
  int stored;
  ScanError error;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
  *out << testing::PrintToString(row.input) << " failing at " << row.fail_at;
}

class ReadingFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ReadingFailures, KeepUnfinishedOperandsAndStopReading) {
  const FailureCase& row = GetParam();
  MemorySource source(row.input, row.fail_at);
  std::string keyword = kOldKeyword;
  double angle = kUntouched;
  const auto result = ScanOperands(source, keyword, angle);
  EXPECT_EQ(keyword, row.keyword);
  ExpectSameDouble(angle, row.angle);
  EXPECT_EQ(result.stored, row.stored);
  EXPECT_EQ(result.error, row.error);
  if (row.fail_at != std::string::npos) {
    EXPECT_EQ(source.reads(), row.fail_at + 1) << "read after a failure";
  }
}

constexpr std::size_t kNoFailure = std::string::npos;

INSTANTIATE_TEST_SUITE_P(
    ScanOperands, ReadingFailures,
    testing::Values(
        FailureCase{"", kNoFailure, kOldKeyword, kUntouched, 0,
                    ScanError::kEndOfInput},
        FailureCase{" \n\t\r\n ", kNoFailure, kOldKeyword, kUntouched, 0,
                    ScanError::kEndOfInput},
        FailureCase{"cos", kNoFailure, "cos", kUntouched, 1,
                    ScanError::kEndOfInput},
        FailureCase{"cos \n\n", kNoFailure, "cos", kUntouched, 1,
                    ScanError::kEndOfInput},
        FailureCase{"cos 30", kNoFailure, "cos", 30, 2, ScanError::kNone},
        FailureCase{"\n\n  cos\n\n\t60", kNoFailure, "cos", 60, 2,
                    ScanError::kNone},
        FailureCase{"cos abc", kNoFailure, "cos", kUntouched, 1,
                    ScanError::kMalformedAngle},
        FailureCase{"cos 30", 0, kOldKeyword, kUntouched, 0,
                    ScanError::kReadFailed},
        FailureCase{"cos 30", 2, kOldKeyword, kUntouched, 0,
                    ScanError::kReadFailed},
        FailureCase{"cos 30", 4, "cos", kUntouched, 1, ScanError::kReadFailed},
        FailureCase{"cos 30", 5, "cos", kUntouched, 1, ScanError::kReadFailed},
        FailureCase{"cos 30", 6, "cos", kUntouched, 1, ScanError::kReadFailed},
        // A failure inside a multi-byte character counts like any other.
        FailureCase{"cos \xE2\x82", 5, "cos", kUntouched, 1,
                    ScanError::kReadFailed}));

struct KeywordCase {
  std::string input;
  std::string keyword;
};

void PrintTo(const KeywordCase& row, std::ostream* out) {
  *out << testing::PrintToString(row.input);
}

class KeywordDecoding : public testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordDecoding, ReplacesEachBadByteWithOneReplacementCharacter) {
  MemorySource source(GetParam().input);
  std::string keyword;
  double angle = kUntouched;
  (void)ScanOperands(source, keyword, angle);
  EXPECT_EQ(keyword, GetParam().keyword);
}

#define FFFD "\xEF\xBF\xBD"

INSTANTIATE_TEST_SUITE_P(
    ScanOperands, KeywordDecoding,
    testing::Values(
        KeywordCase{"co\xFFs", "co" FFFD "s"},
        KeywordCase{"\xE1\x80\x41", FFFD FFFD "A"},
        KeywordCase{"\xE1\x80", FFFD FFFD}, KeywordCase{"\xC0\xAF", FFFD FFFD},
        KeywordCase{"\xE0\x80\x80", FFFD FFFD FFFD},
        // Both edges of the second byte's range after E0, ED and F0, and
        // the lead byte just below C2.
        KeywordCase{"\xE0\x9F\xBF", FFFD FFFD FFFD},
        KeywordCase{"\xE0\xA0\x80", "\xE0\xA0\x80"},
        KeywordCase{"\xED\x9F\xBF", "\xED\x9F\xBF"},
        KeywordCase{"\xF0\x8F\xBF\xBF", FFFD FFFD FFFD FFFD},
        KeywordCase{"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        KeywordCase{"\xC1\xBF", FFFD FFFD},
        KeywordCase{"\xED\xA0\x80", FFFD FFFD FFFD},
        KeywordCase{"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        KeywordCase{"\xF0\x9F\x98x", FFFD FFFD FFFD "x"},
        KeywordCase{"\xF8\x88\x80\x80\x80", FFFD FFFD FFFD FFFD FFFD},
        KeywordCase{"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},
        KeywordCase{"\xE2\x82\xAC\xEF\xBF\xBF", "\xE2\x82\xAC\xEF\xBF\xBF"},
        KeywordCase{"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
                    "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        KeywordCase{"\xEF\xBB\xBF"
                    "cos",
                    "\xEF\xBB\xBF"
                    "cos"},
        KeywordCase{std::string("a\0b", 3), std::string("a\0b", 3)},
        KeywordCase{"cos30", "cos30"}));

#undef FFFD

// A character and its UTF-8 bytes, written out.
struct Character {
  char32_t code_point;
  std::string_view utf8;
};

TEST(ScanOperands, ExactlyTheseCharactersSeparateOperands) {
  const Character separators[] = {
      {0x09, "\t"sv},
      {0x0A, "\n"sv},
      {0x0B, "\v"sv},
      {0x0C, "\f"sv},
      {0x0D, "\r"sv},
      {0x20, " "sv},
      {0x85, "\xC2\x85"sv},
      {0xA0, "\xC2\xA0"sv},
      {0x1680, "\xE1\x9A\x80"sv},
      {0x2000, "\xE2\x80\x80"sv},
      {0x2001, "\xE2\x80\x81"sv},
      {0x2002, "\xE2\x80\x82"sv},
      {0x2003, "\xE2\x80\x83"sv},
      {0x2004, "\xE2\x80\x84"sv},
      {0x2005, "\xE2\x80\x85"sv},
      {0x2006, "\xE2\x80\x86"sv},
      {0x2007, "\xE2\x80\x87"sv},
      {0x2008, "\xE2\x80\x88"sv},
      {0x2009, "\xE2\x80\x89"sv},
      {0x200A, "\xE2\x80\x8A"sv},
      {0x2028, "\xE2\x80\xA8"sv},
      {0x2029, "\xE2\x80\xA9"sv},
      {0x202F, "\xE2\x80\xAF"sv},
      {0x205F, "\xE2\x81\x9F"sv},
      {0x3000, "\xE3\x80\x80"sv},
  };
  for (const auto& [code_point, utf8] : separators) {
    const std::string c(utf8);
    const std::string input = c + "cos" + c + c + "60";
    MemorySource source(input);
    std::string keyword;
    double angle = kUntouched;
    (void)ScanOperands(source, keyword, angle);
    EXPECT_EQ(keyword, "cos") << std::hex << static_cast<unsigned>(code_point);
    EXPECT_EQ(angle, 60) << std::hex << static_cast<unsigned>(code_point);
  }
  const Character joined[] = {
      {0x00, "\x00"sv},           {0x08, "\x08"sv},
      {0x0E, "\x0E"sv},           {0x1C, "\x1C"sv},
      {0x1F, "\x1F"sv},           {0x7F, "\x7F"sv},
      {0x84, "\xC2\x84"sv},       {0x86, "\xC2\x86"sv},
      {0x180E, "\xE1\xA0\x8E"sv}, {0x200B, "\xE2\x80\x8B"sv},
      {0x2060, "\xE2\x81\xA0"sv}, {0xFEFF, "\xEF\xBB\xBF"sv},
      {0xFFFD, "\xEF\xBF\xBD"sv}, {0x1F600, "\xF0\x9F\x98\x80"sv},
  };
  for (const auto& [code_point, utf8] : joined) {
    const std::string input = "cos" + std::string(utf8) + "60";
    MemorySource source(input);
    std::string keyword;
    double angle = kUntouched;
    (void)ScanOperands(source, keyword, angle);
    EXPECT_EQ(keyword, input) << std::hex << static_cast<unsigned>(code_point);
    EXPECT_EQ(angle, kUntouched)
        << std::hex << static_cast<unsigned>(code_point);
  }
}

struct LimitCase {
  RowText input;
  std::size_t limit;
  RowText keyword;
  double angle;
  std::size_t consumed;
};

void PrintTo(const LimitCase& row, std::ostream* out) {
  *out << row.input.Shown() << " limited to " << row.limit;
}

class CharacterLimit : public testing::TestWithParam<LimitCase> {};

// Reaching the real limit takes a gigabyte of input, too much for a test:
// the rows below try smaller limits, and this pins the one the program uses.
TEST(ScanOperands, LimitIsTwoToTheThirtiethCharacters) {
  EXPECT_EQ(console::kCharacterLimit, std::size_t{1} << 30);
}

// Past the limit the input counts as ended, and nothing more is read.
TEST_P(CharacterLimit, EndsTheInput) {
  const LimitCase& row = GetParam();
  const std::string input = row.input.Text();
  MemorySource source(input);
  std::string keyword = kOldKeyword;
  double angle = kUntouched;
  (void)ScanOperands(source, keyword, angle, row.limit);
  EXPECT_EQ(keyword, row.keyword.Text());
  ExpectSameDouble(angle, row.angle);
  EXPECT_EQ(source.consumed(), row.consumed);
}

// Angles far longer than the digits the converter keeps, with the limit
// just past, at and just before their last character: "1" and 65536 zeros
// times 10^-65536 is 1, but 10^58983 without the exponent's last digit; the
// fraction is 1.5, and 0 without its last digit.
std::vector<LimitCase> LongAngleCases() {
  std::vector<LimitCase> cases;
  for (const auto& [input, value, cut_value] :
       {std::tuple{RowText("cos 1", 65536, '0', "e-65536\n"), 1.0, kUntouched},
        std::tuple{RowText("cos 0.", 70000, '0', "15e70001\n"), 1.5, 0.0}}) {
    const std::size_t end = input.Size() - 1;  // before the newline
    cases.push_back({input, end + 1, "cos", value, end + 1});
    cases.push_back({input, end, "cos", value, end});
    cases.push_back({input, end - 1, "cos", cut_value, end - 1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LongAngles, CharacterLimit,
                         testing::ValuesIn(LongAngleCases()));

INSTANTIATE_TEST_SUITE_P(
    ScanOperands, CharacterLimit,
    testing::Values(LimitCase{"cos 60", 5, "cos", 6, 5},
                    LimitCase{"cos 60", 4, "cos", kUntouched, 4},
                    LimitCase{"cosine 60", 3, "cos", kUntouched, 3},
                    LimitCase{"cos 60", 0, kOldKeyword.c_str(), kUntouched, 0},
                    LimitCase{"   cos 60", 3, kOldKeyword.c_str(), kUntouched,
                              3},
                    // Characters, not bytes, are counted.
                    LimitCase{"\xE2\x82\xAC\xE2\x82\xAC 5x", 4,
                              "\xE2\x82\xAC\xE2\x82\xAC", 5, 8},
                    LimitCase{{"", 100000, 'k', " 1"},
                              70000,
                              {"", 70000, 'k', ""},
                              kUntouched,
                              70000}));

// ---------------------------------------------------------------------------
// An angle's text is never stored
// ---------------------------------------------------------------------------

// Heap the C library has handed out, small blocks and mapped ones alike.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Whether a mebibyte taken from malloc shows in HeapInUse: under a
// sanitizer's allocator it does not, and there is nothing to measure.
bool HeapInUseIsMeasurable() {
  const std::size_t before = HeapInUse();
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  const bool seen = HeapInUse() >= before + (std::size_t{1} << 20);
  std::free(probe);
  return seen;
}

// "cos 0." and then `digits` digits; every 64 KiB of them it notes the
// most heap in use so far.
class LongAngleSource final : public console::ByteSource {
 public:
  explicit LongAngleSource(std::size_t digits) : digits_(digits) {}

  console::ByteStatus ReadByte(unsigned char& byte) noexcept override {
    constexpr std::string_view kStart = "cos 0.";
    if (served_ < kStart.size()) {
      byte = static_cast<unsigned char>(kStart[served_++]);
      return console::ByteStatus::kByte;
    }
    const std::size_t digit = served_ - kStart.size();
    if (digit == digits_) return console::ByteStatus::kEndOfInput;
    if (digit % 65536 == 0) most_heap_ = std::max(most_heap_, HeapInUse());
    byte = static_cast<unsigned char>('1' + digit % 9);
    ++served_;
    return console::ByteStatus::kByte;
  }

  [[nodiscard]] std::size_t most_heap() const { return most_heap_; }

 private:
  std::size_t digits_;
  std::size_t served_ = 0;
  std::size_t most_heap_ = 0;
};

// Reading an angle of four mebibytes holds no more heap than the reader's
// own few bytes: a copy of the text, however it is kept, would show.
TEST(ScanOperands, ReadsALongAngleWithoutStoringIt) {
  if (!HeapInUseIsMeasurable()) GTEST_SKIP() << "heap use is not measurable";
  LongAngleSource source(std::size_t{4} << 20);
  std::string keyword;
  double angle = kUntouched;
  const std::size_t before = HeapInUse();
  const auto result = ScanOperands(source, keyword, angle);
  EXPECT_EQ(result.stored, 2);
  EXPECT_EQ(ToBits(angle), ToBits(0.12345678912345678));
  EXPECT_LT(source.most_heap(), before + 65536)
      << "heap grew from " << before << " to " << source.most_heap();
}

}  // namespace
