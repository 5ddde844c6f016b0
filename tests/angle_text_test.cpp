// Converting a collected angle text: every accepted form, every rejection,
// rows at the edges of rounding, and the digits the reading steps hand to
// the rounding stage, whose own correct-rounding sweeps are in
// digits_to_double_test.cpp.
#include "console/angle_text.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <sys/mman.h>

#include <array>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/angle_conversion.h"
#include "console/console.h"
#include "tests/exact_value.h"
#include "tests/plain_digits.h"
#include "tests/row_text.h"
#include "tests/test_support.h"

namespace {

using console::AngleError;
using console::ConvertAngleText;
using test_support::FromBits;
using test_support::RowText;
using test_support::ToBits;

struct ConversionCase {
  RowText text;
  double value;  // compared bit for bit (any NaN matches a NaN)
  AngleError error = AngleError::kNone;
};

void PrintTo(const ConversionCase& row, std::ostream* out) {
  *out << row.text.Shown();
}

// Converts `text` and expects the row's double (bit for bit, any NaN matching
// a NaN) or its error.
void ExpectConversion(const std::string& text, const ConversionCase& row) {
  const auto result = ConvertAngleText(text);
  EXPECT_EQ(result.error, row.error) << text;
  if (row.error != AngleError::kNone) return;
  if (std::isnan(row.value)) {
    EXPECT_TRUE(std::isnan(result.value)) << text;
  } else {
    EXPECT_EQ(ToBits(result.value), ToBits(row.value))
        << text << " gave " << result.value;
  }
}

class AngleTextTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(AngleTextTable, Converts) {
  ExpectConversion(GetParam().text.Text(), GetParam());
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSmallestSubnormal = FromBits(1);

ConversionCase Fails(RowText text, AngleError error) {
  return {text, 0.0, error};
}

// All the decimal digits of the point halfway between the double with these
// bits and the next one up (near the subnormals, some 770 significant digits,
// the last of which decides the tie), then `more` digits.
std::string ExactMidpoint(std::uint64_t bits, const char* more = "") {
  mpfr_t midpoint;
  mpfr_init2(midpoint, 64);
  mpfr_set_d(midpoint, FromBits(bits), MPFR_RNDN);
  mpfr_add_d(midpoint, midpoint, FromBits(bits + 1), MPFR_RNDN);
  mpfr_div_2ui(midpoint, midpoint, 1, MPFR_RNDN);  // all exact in 64 bits
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 800, midpoint, MPFR_RNDN);
  std::string text =
      "0." + std::string(digits) + more + "e" + std::to_string(exponent);
  mpfr_free_str(digits);
  mpfr_clear(midpoint);
  return text;
}

const ConversionCase kAccepted[] = {
    ConversionCase{"45", 45}, ConversionCase{"-30", -30},
    ConversionCase{"+30", 30}, ConversionCase{"2.5", 2.5},
    ConversionCase{".5", 0.5}, ConversionCase{"5.", 5},
    ConversionCase{"1e2", 100}, ConversionCase{"1E2", 100},
    ConversionCase{"1e+2", 100}, ConversionCase{"25e-1", 2.5},
    ConversionCase{"007", 7}, ConversionCase{"-0", -0.0},
    ConversionCase{"0.000", 0.0},
    // Underscores between digits are ignored.
    ConversionCase{"1_000", 1000}, ConversionCase{"1e1_0", 1e10},
    ConversionCase{"1_2.3_4", 12.34}, ConversionCase{"0x_1p0", 1},
    ConversionCase{"0xa_bp0", 171},
    // Hexadecimal with its binary exponent.
    ConversionCase{"0x1p4", 16}, ConversionCase{"0X1P4", 16},
    ConversionCase{"0X1p4", 16}, ConversionCase{"0x1P4", 16},
    ConversionCase{"-0X1p-1", -0.5}, ConversionCase{"0x1P-1", 0.5},
    ConversionCase{"0x1.8p1", 3}, ConversionCase{"-0x.8p0", -0.5},
    ConversionCase{"0x1.p-1", 0.5}, ConversionCase{"0xFFp0", 255},
    ConversionCase{"-0x0p0", -0.0},
    // A decimal times a power of two.
    ConversionCase{"1.5p3", 12}, ConversionCase{"1.5p-1", 0.75},
    ConversionCase{"1_0p3", 80}, ConversionCase{"1p+3", 8},
    ConversionCase{"1p0003", 8}, ConversionCase{"1p1024", kInfinity},
    ConversionCase{"-1p1024", -kInfinity},
    ConversionCase{"1p2147483647", kInfinity},
    ConversionCase{"1p-2147483648", 0.0}, ConversionCase{"-1p-2000", -0.0},
    // 2^-1075 lies halfway between zero and the smallest subnormal.
    ConversionCase{"1p-1075", 0.0},
    ConversionCase{"1.5p-1075", kSmallestSubnormal},
    ConversionCase{"1p-1074", kSmallestSubnormal},
    // The part before the p is a double first: it may vanish before scaling.
    ConversionCase{{"0.", 400, '0', "1p2000"}, 0.0},
    ConversionCase{{"-0.", 400, '0', "1p2000"}, -0.0},
    // Words, in any case.
    ConversionCase{"inf", kInfinity}, ConversionCase{"INF", kInfinity},
    ConversionCase{"+inf", kInfinity}, ConversionCase{"-Inf", -kInfinity},
    ConversionCase{"nan", kNaN}, ConversionCase{"NaN", kNaN},
    // Rounding: ties to even, any number of digits.
    ConversionCase{"9007199254740993", 9007199254740992.0},
    ConversionCase{"9007199254740995", 9007199254740996.0},
    // Either side of the limits of one exact multiplication or division:
    // 15 digits and 10^22 are exact doubles, 16 digits and 10^23 need not
    // be, and then one operation on them rounds twice.
    ConversionCase{"999999999999999e22", 9.9999999999999901e+36},
    ConversionCase{"999999999999999e-22", 9.9999999999999903e-08},
    ConversionCase{"9007199254740993e1", 90071992547409936.0},
    ConversionCase{"3e23", 3.0000000000000001e+23},
    ConversionCase{"1e-23", 9.9999999999999996e-24},
    ConversionCase{"1.00000000000000011102230246251565404236316680908203125",
                   1.0},
    ConversionCase{{"1.00000000000000011102230246251565404236316680908203125",
                    1000, '0', "1"},
                   FromBits(0x3FF0000000000001)},
    ConversionCase{"0x1.00000000000008p0", 1.0},
    ConversionCase{{"0x1.00000000000008", 40, '0', "1p0"},
                   FromBits(0x3FF0000000000001)},
    ConversionCase{"0x1.00000000000018p0", FromBits(0x3FF0000000000002)},
    // Ties whose every digit counts: to the even neighbour, up then down,
    // and just above a tie.
    ConversionCase{{[] { return ExactMidpoint(0x000FFFFFFFFFFFFF); },
                    "midpoint above bits 0x000FFFFFFFFFFFFF"},
                   FromBits(0x0010000000000000)},
    ConversionCase{{[] { return ExactMidpoint(0x0010000000000000); },
                    "midpoint above bits 0x0010000000000000"},
                   FromBits(0x0010000000000000)},
    ConversionCase{{[] { return ExactMidpoint(0x0010000000000000, "1"); },
                    "midpoint above bits 0x0010000000000000, then 1"},
                   FromBits(0x0010000000000001)},
    ConversionCase{{"0.", 2000, '0', "1e2001"}, 1.0},
    ConversionCase{{"", 3000, '0', "12.5"}, 12.5},
    // Range: the largest double, the subnormals, underflow to zero.
    ConversionCase{"1.7976931348623157e308", FromBits(0x7FEFFFFFFFFFFFFF)},
    ConversionCase{"1.797693134862315807e308", FromBits(0x7FEFFFFFFFFFFFFF)},
    ConversionCase{"1e-310", 1e-310},
    ConversionCase{"2.4703282292062328e-324", kSmallestSubnormal},
    ConversionCase{"2.4703282292062327e-324", 0.0},
    ConversionCase{"1e-400", 0.0}, ConversionCase{"-1e-400", -0.0},
    ConversionCase{"0x1p-1074", kSmallestSubnormal},
    ConversionCase{"0x1p-1075", 0.0},
    ConversionCase{"0x1.8p-1075", kSmallestSubnormal},
    ConversionCase{"0x1.fffffffffffffp1023", FromBits(0x7FEFFFFFFFFFFFFF)},
    ConversionCase{"0x1p-99999999999999999999", 0.0},
    ConversionCase{"0x0p99999999999999999999", 0.0},
    ConversionCase{"0e99999", 0.0},
    // Zero keeps its sign at every depth below the smallest subnormal,
    // up to and past the exponent's cap.
    ConversionCase{"-2.4703282292062327e-324", -0.0},
    ConversionCase{"-2.4703282292062328e-324", -kSmallestSubnormal},
    ConversionCase{"-1e-330", -0.0}, ConversionCase{"-1e-401", -0.0},
    ConversionCase{"-1e-500", -0.0}, ConversionCase{"1e-500", 0.0},
    ConversionCase{"-1e-9999", -0.0}, ConversionCase{"-1e-10000", -0.0},
    ConversionCase{"-1e-99999999999999999999", -0.0},
    ConversionCase{"-0x1p-1075", -0.0}, ConversionCase{"-0x1p-1076", -0.0},
    ConversionCase{"-0x1p-1201", -0.0}, ConversionCase{"-0x1p-5000", -0.0},
    ConversionCase{"0x1p-5000", 0.0},
    ConversionCase{"-0x1p-99999999999999999999", -0.0},
    // A binary exponent is read in full past what 300000 digits make up.
    ConversionCase{{"-0x1", 300000, '0', "p-12000000"}, -0.0},
    ConversionCase{"-1p-1076", -0.0}, ConversionCase{"-0e-99999", -0.0},
    ConversionCase{"-0e99999", -0.0},
    ConversionCase{"-0x0p99999999999999999999", -0.0},
    ConversionCase{"-0p5", -0.0},
    // The decimal exponent stops growing at 10000; leading zeros are free.
    ConversionCase{"1e0000000000000000005", 100000},
    ConversionCase{{"0.", 99989, '0', "1e99990"}, 1.0},
    ConversionCase{{"0.", 10004, '0', "1e1000000"}, 1e-5},
    ConversionCase{{"0.", 10000, '0', "1e10010"}, 1e9}};

INSTANTIATE_TEST_SUITE_P(Accepted, AngleTextTable,
                         testing::ValuesIn(kAccepted));

const ConversionCase kRejected[] = {
    Fails("", AngleError::kNoDigits), Fails("+", AngleError::kNoDigits),
    Fails("-", AngleError::kNoDigits), Fails(".", AngleError::kNoDigits),
    Fails("+.", AngleError::kNoDigits), Fails("0x", AngleError::kNoDigits),
    Fails("0x.p1", AngleError::kNoDigits),
    Fails("1__0", AngleError::kMisplacedUnderscore),
    Fails("_1", AngleError::kMisplacedUnderscore),
    Fails("1_", AngleError::kMisplacedUnderscore),
    Fails("1_.5", AngleError::kMisplacedUnderscore),
    Fails("1._5", AngleError::kMisplacedUnderscore),
    Fails("1_e5", AngleError::kMisplacedUnderscore),
    Fails("1e_5", AngleError::kMisplacedUnderscore),
    Fails("-_1", AngleError::kMisplacedUnderscore),
    Fails("0x1_p0", AngleError::kMisplacedUnderscore),
    // Reported before the other rules these break: a missing digit, a
    // partial word.
    Fails("0x_", AngleError::kMisplacedUnderscore),
    Fails("i1_", AngleError::kMisplacedUnderscore),
    Fails("1.5p1_0", AngleError::kBadPowerOfTwoExponent),
    Fails("1.5p", AngleError::kBadPowerOfTwoExponent),
    Fails("1p-", AngleError::kBadPowerOfTwoExponent),
    Fails("1p2147483648", AngleError::kBadPowerOfTwoExponent),
    Fails("1p-2147483649", AngleError::kBadPowerOfTwoExponent),
    Fails("p3", AngleError::kNoDigits),
    Fails("1.5P3", AngleError::kStrayCharacters),
    Fails("na5", AngleError::kStrayCharacters),
    Fails("in5", AngleError::kStrayCharacters),
    Fails("-nan", AngleError::kStrayCharacters),
    Fails("infinity", AngleError::kStrayCharacters),
    Fails("1.2.3", AngleError::kStrayCharacters),
    Fails("1234567/1", AngleError::kStrayCharacters),
    Fails("1234567:1", AngleError::kStrayCharacters),
    Fails("1.234567?1", AngleError::kStrayCharacters),
    Fails("12e", AngleError::kExponentWithoutDigits),
    Fails("12e+", AngleError::kExponentWithoutDigits),
    Fails("0x1p", AngleError::kExponentWithoutDigits),
    Fails("0x10", AngleError::kMissingBinaryExponent),
    Fails("0x1e5", AngleError::kMissingBinaryExponent),
    Fails("1e400", AngleError::kOutOfRange),
    Fails("1.8e308", AngleError::kOutOfRange),
    Fails("1.797693134862315808e308", AngleError::kOutOfRange),
    Fails("1e100000", AngleError::kOutOfRange),
    Fails("0x1p1024", AngleError::kOutOfRange),
    Fails("-0x1p99999999999999999999", AngleError::kOutOfRange),
    Fails({"1", 400, '0', "p-2000"}, AngleError::kOutOfRange),
    // Texts the reading steps end early: of 1e1p1 they take 1e1.
    Fails("1e1p1", AngleError::kStrayCharacters),
    Fails("1e-400p2000", AngleError::kStrayCharacters),
    Fails("1e400p-2000", AngleError::kStrayCharacters),
    Fails("1p2x", AngleError::kStrayCharacters),
    Fails("0x1p2p3", AngleError::kStrayCharacters),
    Fails("1 ", AngleError::kStrayCharacters),
    // A word's first letters alone.
    Fails("in", AngleError::kStrayCharacters),
    Fails("-in", AngleError::kStrayCharacters),
    Fails("na", AngleError::kStrayCharacters),
    Fails("n", AngleError::kStrayCharacters),
    Fails("ninf", AngleError::kStrayCharacters),
    Fails("NA-inf", AngleError::kStrayCharacters)};

INSTANTIATE_TEST_SUITE_P(Rejected, AngleTextTable,
                         testing::ValuesIn(kRejected));

// ---------------------------------------------------------------------------
// Rewrites that keep the value: each text of the tables above, rewritten,
// must give the same double (sign of zero included) or the same error. A
// decimal text of few significant digits may be converted by one exact
// operation, the other decimal ones through from_chars or MPFR, so each
// rewrite is checked once as it is and once with more significant digits
// than that shortcut takes.
// ---------------------------------------------------------------------------

bool IsDigitOf(char c, bool hexadecimal) {
  return (c >= '0' && c <= '9') ||
         (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

char OtherCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// A text cut where the rewrites work. Whatever follows the exponent's digits
// (or the mantissa, when no exponent letter follows it) is the rest.
struct TextParts {
  bool hexadecimal = false;
  bool power_of_two = false;  // a lower-case p and no x: that p keeps its case
  std::string sign, prefix, mantissa, letter, exponent_sign, exponent, rest;

  [[nodiscard]] std::string Join() const {
    return sign + prefix + mantissa + letter + exponent_sign + exponent + rest;
  }
};

TextParts Cut(const std::string& text) {
  TextParts parts;
  parts.power_of_two = text.find('p') != std::string::npos &&
                       text.find_first_of("xX") == std::string::npos;
  std::size_t at = 0;
  const auto take_while = [&](auto belongs) {
    const std::size_t start = at;
    while (at < text.size() && belongs(text[at])) ++at;
    return text.substr(start, at - start);
  };
  const auto is_sign = [](char c) { return c == '+' || c == '-'; };
  if (at < text.size() && is_sign(text[at])) parts.sign = text[at++];
  if (text.size() >= at + 2 && text[at] == '0' &&
      (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    parts.hexadecimal = true;
    parts.prefix = text.substr(at, 2);
    at += 2;
  }
  parts.mantissa = take_while([&](char c) {
    return IsDigitOf(c, parts.hexadecimal) || c == '_' || c == '.';
  });
  const char letter = at < text.size() ? text[at] : '\0';
  const bool is_letter = parts.hexadecimal
                             ? letter == 'p' || letter == 'P'
                             : letter == 'e' || letter == 'E' ||
                                   (parts.power_of_two && letter == 'p');
  if (is_letter) {
    parts.letter = text[at++];
    if (at < text.size() && is_sign(text[at])) parts.exponent_sign = text[at++];
    parts.exponent =
        take_while([](char c) { return (c >= '0' && c <= '9') || c == '_'; });
  }
  parts.rest = text.substr(at);
  return parts;
}

bool HasDigit(const TextParts& parts) {
  for (const char c : parts.mantissa) {
    if (IsDigitOf(c, parts.hexadecimal)) return true;
  }
  return false;
}

bool StartsWithDigit(const std::string& digits, bool hexadecimal) {
  return !digits.empty() && IsDigitOf(digits[0], hexadecimal);
}

// More leading zeros than the direct way takes digits, in either base.
bool LeadingZeros(TextParts& parts) {
  if (!HasDigit(parts) || parts.mantissa[0] == '_') return false;
  parts.mantissa.insert(0, 1000, '0');
  return true;
}

bool UnderscoreInMantissa(TextParts& parts) {
  if (!StartsWithDigit(parts.mantissa, parts.hexadecimal)) return false;
  parts.mantissa.insert(0, "0_");
  return true;
}

// The exponent after a power-of-two p takes no underscore.
bool UnderscoreInExponent(TextParts& parts) {
  if (parts.power_of_two && parts.letter == "p") return false;
  if (!StartsWithDigit(parts.exponent, false)) return false;
  parts.exponent.insert(0, "0_");
  return true;
}

bool TrailingZeros(TextParts& parts) {
  if (!HasDigit(parts)) return false;
  const char last = parts.mantissa.back();
  if (last == '_') return false;
  if (parts.mantissa.find('.') == std::string::npos) parts.mantissa += '.';
  parts.mantissa += "000";
  return true;
}

// Five exponent digits or more are read the long way; a decimal text without
// an exponent gets one that changes nothing.
bool ExponentLeadingZeros(TextParts& parts) {
  if (StartsWithDigit(parts.exponent, false)) {
    parts.exponent.insert(0, "0000");
    return true;
  }
  if (!parts.letter.empty() || parts.hexadecimal || !HasDigit(parts) ||
      !parts.rest.empty()) {
    return false;
  }
  parts.letter = "e";
  parts.exponent_sign = "+";
  parts.exponent = "00000";
  return true;
}

bool ExponentLetterOtherCase(TextParts& parts) {
  if (parts.letter.empty() || (parts.power_of_two && parts.letter == "p")) {
    return false;
  }
  parts.letter[0] = OtherCase(parts.letter[0]);
  return true;
}

bool PrefixOtherCase(TextParts& parts) {
  if (!parts.hexadecimal) return false;
  parts.prefix[1] = OtherCase(parts.prefix[1]);
  return true;
}

bool HexadecimalDigitsOtherCase(TextParts& parts) {
  if (!parts.hexadecimal ||
      parts.mantissa.find_first_of("abcdefABCDEF") == std::string::npos) {
    return false;
  }
  for (char& c : parts.mantissa) c = OtherCase(c);
  return true;
}

// Words and partly taken words: letters only, no mantissa.
bool WordOtherCase(TextParts& parts) {
  if (!parts.mantissa.empty() || !parts.letter.empty() || parts.rest.empty()) {
    return false;
  }
  for (char& c : parts.rest) c = OtherCase(c);
  return true;
}

// The mantissa's digits from its first nonzero one on.
std::size_t SignificantDigits(const TextParts& parts) {
  std::size_t count = 0;
  for (const char c : parts.mantissa) {
    if (IsDigitOf(c, parts.hexadecimal) && (count > 0 || c != '0')) ++count;
  }
  return count;
}

// The rounding stage's short path takes at most 15 significant digits
// (numerics' kExactDigits); a library's exact shortcut, such as the one a
// from_chars may take, at most 19, what a 64-bit integer holds. Twenty
// zeros after the last digit keep the value and put the text past both. A
// text of zeros has no digit to add to.
constexpr std::size_t kMostShortcutDigits = 19;
static_assert(kMostShortcutDigits >= numerics::detail::kExactDigits,
              "past a library's shortcut is past the short path too");

bool ManySignificantDigits(TextParts& parts) {
  if (SignificantDigits(parts) == 0 || parts.mantissa.back() == '_') {
    return false;
  }
  if (parts.mantissa.find('.') == std::string::npos) parts.mantissa += '.';
  parts.mantissa.append(20, '0');
  return true;
}

struct Rewrite {
  const char* name;
  bool (*apply)(TextParts&);
};

void PrintTo(const Rewrite& rewrite, std::ostream* out) {
  *out << rewrite.name;
}

std::string RewriteName(const testing::TestParamInfo<Rewrite>& rewrite) {
  return rewrite.param.name;
}

class AngleTextRewrite : public testing::TestWithParam<Rewrite> {};

TEST_P(AngleTextRewrite, KeepsValueOrErrorOnBothWays) {
  const auto check = [](const ConversionCase& row) {
    TextParts parts = Cut(row.text.Text());
    if (!GetParam().apply(parts)) return;
    ExpectConversion(parts.Join(), row);
    if (ManySignificantDigits(parts)) {
      // Only a text past every shortcut checks the way without one.
      ASSERT_GT(SignificantDigits(parts), kMostShortcutDigits) << parts.Join();
      ExpectConversion(parts.Join(), row);
    }
  };
  for (const ConversionCase& row : kAccepted) check(row);
  for (const ConversionCase& row : kRejected) check(row);
}

INSTANTIATE_TEST_SUITE_P(
    AngleText, AngleTextRewrite,
    testing::Values(Rewrite{"LeadingZeros", LeadingZeros},
                    Rewrite{"UnderscoreInMantissa", UnderscoreInMantissa},
                    Rewrite{"UnderscoreInExponent", UnderscoreInExponent},
                    Rewrite{"TrailingZeros", TrailingZeros},
                    Rewrite{"ExponentLeadingZeros", ExponentLeadingZeros},
                    Rewrite{"ExponentLetterOtherCase", ExponentLetterOtherCase},
                    Rewrite{"PrefixOtherCase", PrefixOtherCase},
                    Rewrite{"HexadecimalDigitsOtherCase",
                            HexadecimalDigitsOtherCase},
                    Rewrite{"WordOtherCase", WordOtherCase}),
    RewriteName);

// Long runs of digits are kept eight characters at a time; an underscore
// between any two digits of such a run must leave the value as it is.
TEST(AngleText, UnderscoreAnywhereInALongRunOfDigits) {
  for (const std::string plain :
       {"123456789012345678901", "0.123456789012345678901",
        "0x123456789abcdef1234p0", "0x0.123456789ABCDEF1234p0"}) {
    const bool hexadecimal = plain.starts_with("0x");
    const auto is_digit = [&](char c) {
      return hexadecimal ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                         : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    const auto expected = ConvertAngleText(plain);
    ASSERT_EQ(expected.error, AngleError::kNone) << plain;
    for (std::size_t at = 1; at < plain.size(); ++at) {
      if (!is_digit(plain[at - 1]) || !is_digit(plain[at])) continue;
      std::string text(plain, 0, at);
      text.append(1, '_').append(plain, at);
      const auto converted = ConvertAngleText(text);
      EXPECT_EQ(converted.error, AngleError::kNone) << text;
      EXPECT_EQ(ToBits(converted.value), ToBits(expected.value)) << text;
    }
  }
}

// A text handed to the reading steps with every run of digits cut into
// pieces of 1 to `longest` characters, as the reader hands them over from
// standard input.
class PieceCharacters {
 public:
  PieceCharacters(std::string_view text, std::mt19937_64& random,
                  std::size_t longest)
      : text_(text), random_(random), longest_(longest) {}

  char Take(const console::angle::CharacterSet& set) noexcept {
    if (at_ == text_.size() ||
        !set.Contains(static_cast<unsigned char>(text_[at_]))) {
      return '\0';
    }
    return text_[at_++];
  }

  console::angle::Run TakeRun(
      const console::angle::CharacterSet& set) noexcept {
    const std::size_t start = at_;
    const auto most = static_cast<std::size_t>(1 + random_() % longest_);
    while (at_ - start < most) {
      if (Take(set) == '\0') return {text_.substr(start, at_ - start), true};
    }
    return {text_.substr(start, at_ - start), false};
  }

  [[nodiscard]] bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::mt19937_64& random_;
  std::size_t longest_;
  std::size_t at_ = 0;
};

console::AngleConversion ConvertInPieces(std::string_view text,
                                         std::mt19937_64& random,
                                         std::size_t longest) {
  PieceCharacters characters(text, random, longest);
  const auto conversion = console::angle::ReadAndRound(characters);
  if (!characters.AtEnd()) return {0.0, AngleError::kStrayCharacters};
  return conversion;
}

// However its digits are cut, a text must convert the same.
TEST(ParsedAngleBuilder, ConvertsTheSameInAnyPieces) {
  std::mt19937_64 random(12);
  const auto check = [&random](const ConversionCase& row) {
    const std::string text = row.text.Text();
    for (const std::size_t longest : {std::size_t{1}, std::size_t{70}}) {
      const auto result = ConvertInPieces(text, random, longest);
      EXPECT_EQ(result.error, row.error) << text;
      if (row.error == AngleError::kNone && !std::isnan(row.value)) {
        EXPECT_EQ(ToBits(result.value), ToBits(row.value)) << text;
      }
    }
  };
  for (const ConversionCase& row : kAccepted) check(row);
  for (const ConversionCase& row : kRejected) check(row);
}

// ScanOperands and ConvertAngleText run the same reading steps, one over
// standard input and one over memory: where the steps take a text whole,
// both must give the same value or both fail; where they stop early,
// ConvertAngleText fails.
TEST(AngleText, ConvertsAsTheReaderReads) {
  const auto check = [](const ConversionCase& row) {
    const std::string text = row.text.Text();
    const std::string input = "cos " + text;
    test_support::MemorySource source(input);
    std::string keyword;
    double angle = 777.0;
    const auto scanned = console::ScanOperands(source, keyword, angle);
    const auto converted = ConvertAngleText(text);
    std::mt19937_64 random(1);
    PieceCharacters characters(text, random, 1);
    static_cast<void>(console::angle::ReadAndRound(characters));
    if (!characters.AtEnd()) {
      EXPECT_EQ(converted.error, AngleError::kStrayCharacters) << text;
      return;
    }
    EXPECT_EQ(source.consumed(), input.size()) << text;
    EXPECT_EQ(scanned.stored == 2, converted.error == AngleError::kNone)
        << text;
    if (scanned.stored == 2 && !std::isnan(angle)) {
      EXPECT_EQ(ToBits(angle), ToBits(converted.value)) << text;
    }
  };
  for (const ConversionCase& row : kAccepted) check(row);
  for (const ConversionCase& row : kRejected) check(row);
}

// Where MPFR rounds, it must leave its global exponent range as it found
// it. "1.5p-1075" reaches MPFR on every build (its product rounds into the
// subnormals); the long decimal text does where the library reads no
// subnormal (MPFR reads the digits there).
TEST(AngleText, LeavesMpfrExponentRangeAsItWas) {
  const mpfr_exp_t min = mpfr_get_emin();
  const mpfr_exp_t max = mpfr_get_emax();
  for (const char* text : {"1.5p-1075", "1.00000000000000000001e-310"}) {
    mpfr_set_emin(-5000);
    mpfr_set_emax(5000);
    EXPECT_EQ(ConvertAngleText(text).error, AngleError::kNone) << text;
    EXPECT_EQ(mpfr_get_emin(), -5000) << text;
    EXPECT_EQ(mpfr_get_emax(), 5000) << text;
  }
  mpfr_set_emin(min);
  mpfr_set_emax(max);
}

// Rounding has room for kKeptDecimalDigits digits. Only the builder makes
// kept digits, and however long the text, it keeps no more than that.
static_assert(
    !std::is_constructible_v<console::angle::KeptDigits,
                             const console::angle::DigitBuffer&, std::size_t>,
    "only the builder makes kept digits from a buffer");

TEST(ParsedAngleBuilder, KeepsNoMoreDigitsThanRoundingHasRoomFor) {
  for (const bool hexadecimal : {false, true}) {
    console::angle::DigitBuffer buffer;
    console::angle::ParsedAngleBuilder builder(buffer);
    if (hexadecimal) builder.HexadecimalPrefix();
    const std::string digits(5000, '7');
    builder.MantissaDigits(digits);
    builder.Point();
    builder.MantissaDigits(digits);
    const auto& parsed = builder.Finish();
    EXPECT_EQ(parsed.digits.View().size(),
              hexadecimal ? console::angle::kKeptHexDigits
                          : console::angle::kKeptDecimalDigits);
    EXPECT_TRUE(parsed.dropped_nonzero);
  }
}

// A parsed value views its builder's buffer: it cannot be copied out, a
// builder takes no temporary buffer, and a temporary builder gives no
// parsed value to hold on to.
static_assert(!std::is_copy_constructible_v<console::angle::ParsedAngle>,
              "a parsed value cannot be copied out of its builder");
static_assert(!std::is_copy_assignable_v<console::angle::ParsedAngle>,
              "a parsed value cannot be assigned out of its builder");
static_assert(!std::is_constructible_v<console::angle::ParsedAngleBuilder,
                                       console::angle::DigitBuffer&&>,
              "a builder takes no temporary buffer");
template <typename Builder>
constexpr bool kFinishes =
    requires(Builder&& builder) { std::forward<Builder>(builder).Finish(); };
static_assert(kFinishes<console::angle::ParsedAngleBuilder&>,
              "a builder held by name gives its parsed value");
static_assert(!kFinishes<console::angle::ParsedAngleBuilder>,
              "a temporary builder gives no parsed value to hold on to");

// Finish derives the value afresh each time: a second call must not scale
// a hexadecimal power again or add the exponent twice.
TEST(ParsedAngleBuilder, FinishedTwiceGivesTheSameValue) {
  for (const bool hexadecimal : {false, true}) {
    console::angle::DigitBuffer buffer;
    console::angle::ParsedAngleBuilder builder(buffer);
    if (hexadecimal) builder.HexadecimalPrefix();
    builder.MantissaDigits("1");
    builder.Point();
    builder.MantissaDigits("5");
    builder.ExponentLetter(hexadecimal ? 'p' : 'e');
    builder.ExponentDigits("3");
    const double expected = hexadecimal ? 0x1.5p3 : 1.5e3;
    for (int call = 0; call < 2; ++call) {
      const auto result = console::angle::RoundParsedAngle(builder.Finish());
      EXPECT_EQ(result.error, AngleError::kNone);
      EXPECT_EQ(result.value, expected) << "call " << call;
    }
  }
}

// Only digits of the text's base (and underscores) count as digits, where
// the reading steps hand them over eight at a time too: anything else in a
// run fails the text, wherever it stands.
TEST(ParsedAngleBuilder, TakesOnlyDigitsOfItsBase) {
  const std::string decimal = "12345678901234567890";
  const std::string hexadecimal = "0123456789abcdefABCD";
  struct Run {
    bool hexadecimal;
    std::string digits;
    char stray;
  };
  for (const Run& run :
       {Run{false, decimal, 'a'}, Run{false, decimal, '/'},
        Run{false, decimal, ':'}, Run{false, decimal, '\xB5'},
        Run{true, hexadecimal, 'g'}, Run{true, hexadecimal, 'G'},
        Run{true, hexadecimal, '@'}, Run{true, hexadecimal, '`'},
        Run{true, hexadecimal, '/'}, Run{true, hexadecimal, ':'},
        Run{true, hexadecimal, '\xE1'}}) {
    for (std::size_t at = 0; at <= run.digits.size(); ++at) {
      std::string digits = run.digits;
      if (at < digits.size()) digits[at] = run.stray;
      const bool valid = at == digits.size();
      console::angle::DigitBuffer buffer;
      console::angle::ParsedAngleBuilder builder(buffer);
      if (run.hexadecimal) builder.HexadecimalPrefix();
      builder.MantissaDigits(digits);
      builder.ExponentLetter(run.hexadecimal ? 'p' : 'e');
      builder.ExponentDigits("1");
      EXPECT_EQ(builder.Finish().error,
                valid ? AngleError::kNone : AngleError::kStrayCharacters)
          << digits;
    }
  }
  for (const bool power_of_two : {false, true}) {
    console::angle::DigitBuffer buffer;
    console::angle::ParsedAngleBuilder builder(buffer);
    builder.MantissaDigits("1");
    builder.ExponentLetter(power_of_two ? 'p' : 'e');
    builder.ExponentDigits("1x");
    EXPECT_EQ(builder.Finish().error, AngleError::kStrayCharacters);
  }
}

// The parsed value counts digit places exactly up to kLongestAngleText
// characters; a longer text is refused before any character is read (here
// none can be: the memory behind it is not readable).
TEST(AngleText, RefusesATextLongerThanItCountsExactly) {
#ifdef QUORVAL_EMULATED
  // qemu keeps state for every page of the mapping: about two minutes.
  GTEST_SKIP() << "mapping 2^40 bytes is slow under emulation";
#endif
  if constexpr (sizeof(std::size_t) < 8) {
    GTEST_SKIP() << "a 32-bit length is always within the bound";
  } else {
    const auto length =
        static_cast<std::size_t>(console::angle::kLongestAngleText + 1);
    void* const memory =
        mmap(nullptr, length, PROT_NONE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) GTEST_SKIP() << "no room for 2^40 bytes";
    const std::string_view text(static_cast<const char*>(memory), length);
    EXPECT_EQ(ConvertAngleText(text).error, AngleError::kTooLong);
    munmap(memory, length);
  }
}

// The conversions round to nearest whatever rounding mode the caller set,
// through fesetround or in the SSE control register alone: where the short
// path's one operation, ldexp or from_chars would round in that mode, the
// angle's conversion takes another way; NumberText's digits come from
// integer arithmetic. "1.0000000000000002p-1023" puts a 53-bit product
// just below 2^-1022, where ldexp would round it in the caller's mode.
TEST(AngleText, RoundsToNearestInEveryRoundingMode) {
  const char* const kTexts[] = {
      "0.1", "-0.1", "1.1", "3.3e-5", "123.456", "7e22", "0x1.8p-1074", "0.3e1",
      "1.5p-1075", "2.5p-1075", "-1.5p-1075", "1p1024", "-1p1024", "1.1p3",
      "1e-320", "1.7976931348623157e308",
      // At the lower edge of the normal doubles: products that round as
      // they become subnormal, ties among them, and one that stays normal.
      "1.0000000000000002p-1023", "-1.0000000000000002p-1023",
      "1.0000000000000007p-1023", "1.0000000000000002p-1022",
      // Hexadecimal digits past a double's, ties and subnormals among them.
      "0x1.00000000000008p0", "0x1.000000000000081p0", "-0x1.fffffffffffff9p0",
      "0x1.8p-1075", "-0x1.7p-1074", "0x1.fffffffffffff8p1023",
      "0x1.234567890abcdef123p-1030"};
  std::vector<console::AngleConversion> nearest;
  std::vector<std::string> texts;
  for (const char* text : kTexts) {
    nearest.push_back(ConvertAngleText(text));
    texts.emplace_back(console::NumberText(nearest.back().value).View());
  }
  test_support::InEachDirectedMode([&](const char* mode) {
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
      const auto result = ConvertAngleText(kTexts[i]);
      EXPECT_EQ(result.error, nearest[i].error) << kTexts[i];
      EXPECT_EQ(ToBits(result.value), ToBits(nearest[i].value))
          << kTexts[i] << " rounding " << mode;
      EXPECT_EQ(console::NumberText(nearest[i].value).View(), texts[i])
          << kTexts[i] << " rounding " << mode;
    }
  });
}

// ---------------------------------------------------------------------------
// The hand-over: the reading steps give the rounding stage the digits a text
// holds, whatever pieces they come in. The stage's own sweeps, against an
// exact reference, are in digits_to_double_test.cpp.
// ---------------------------------------------------------------------------

// Texts of both bases, with the point anywhere and up to 900 digits (past
// the kept ones, so that a sticky digit is handed over too), read whole and
// in pieces: the parsed value holds what DigitsToRound's rules make of all
// the text's digits.
TEST(AngleText, HandsOverTheDigitsItReads) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Appended, not added: GCC 12 warns on 32-bit targets of an overlap
    // (-Wrestrict) that is none in a character pointer plus a string.
    std::string text = i % 4 >= 2 ? "-" : "";
    text += test_support::RandomNumberText(random, i);
    const test_support::PlainDigits expected = test_support::PlainOf(text);

    console::angle::DigitBuffer buffer;
    console::angle::ParsedAngleBuilder builder(buffer);
    PieceCharacters characters(text, random, i % 3 == 0 ? 1 : 70);
    console::angle::ReadAngleText(characters, builder);
    ASSERT_TRUE(characters.AtEnd()) << text;
    const console::angle::ParsedAngle& parsed = builder.Finish();
    ASSERT_EQ(parsed.error, AngleError::kNone) << text;
    ASSERT_EQ(parsed.digits.View(), expected.digits) << text;
    ASSERT_EQ(parsed.hexadecimal, expected.hexadecimal) << text;
    ASSERT_EQ(parsed.negative, expected.negative) << text;
    ASSERT_EQ(parsed.dropped_nonzero, expected.dropped_nonzero) << text;
    // A zero's power says nothing.
    if (!expected.digits.empty()) {
      ASSERT_EQ(parsed.Power(), expected.power) << text;
    }
  }
}

}  // namespace
