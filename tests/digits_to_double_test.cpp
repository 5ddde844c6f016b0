// The rounding stage driven directly: digits, base, power, sign and sticky
// digit to a double, out of range, or refused past its limits; the same in
// every rounding mode; a power of two's product rounded at the edges; and
// correct rounding swept against an exact reference.
#include "numerics/digits_to_double.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/angle_conversion.h"
#include "numerics/double_rounding.h"
#include "tests/exact_value.h"
#include "tests/plain_digits.h"
#include "tests/test_support.h"

namespace {

// Every method of evaluation that rounds a double operation once takes the
// processor's own operations; only a wider or unknown one takes MPFR.
static_assert(numerics::RoundsDoubleOperationsOnce(0) &&
                  numerics::RoundsDoubleOperationsOnce(1) &&
                  numerics::RoundsDoubleOperationsOnce(16) &&
                  numerics::RoundsDoubleOperationsOnce(32) &&
                  numerics::RoundsDoubleOperationsOnce(64),
              "methods 0 and 1, and those that widen only narrower types, "
              "round a double operation once");
static_assert(!numerics::RoundsDoubleOperationsOnce(2) &&
                  !numerics::RoundsDoubleOperationsOnce(-1) &&
                  !numerics::RoundsDoubleOperationsOnce(65) &&
                  !numerics::RoundsDoubleOperationsOnce(128),
              "x87's long double, an unknown method and wider types round "
              "a double operation twice or may");

using numerics::DigitsToRound;
using numerics::RoundDigits;
using numerics::RoundingError;
using numerics::ScaleByPowerOfTwo;
using test_support::ExactValue;
using test_support::FromBits;
using test_support::PlainDigits;
using test_support::PlainOf;
using test_support::RandomDigits;
using test_support::RoundingMistake;
using test_support::ToBits;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct RoundingCase {
  const char* name;
  DigitsToRound number;
  double value;  // compared bit for bit
  RoundingError error = RoundingError::kNone;
};

void PrintTo(const RoundingCase& row, std::ostream* out) { *out << row.name; }

DigitsToRound Decimal(std::string_view digits, std::int64_t power,
                      bool negative = false, bool dropped_nonzero = false) {
  return {digits, power, false, negative, dropped_nonzero};
}

DigitsToRound Hexadecimal(std::string_view digits, std::int64_t power,
                          bool negative = false, bool dropped_nonzero = false) {
  return {digits, power, true, negative, dropped_nonzero};
}

// 295149 * 10^15 is 9007232666015625 * 2^15, an odd 54-bit integer: a tie
// between two doubles, which a sticky digit tips upward.
constexpr double kTieBelow = 9007232666015624.0 * 32768.0;
constexpr double kTieAbove = 9007232666015626.0 * 32768.0;
static_assert(kTieAbove > kTieBelow, "the two neighbours of the tie");

// 801 and 17 digits: one past what the stage has room for.
const std::string kTooManyDecimal(numerics::kKeptDecimalDigits + 1, '1');
const std::string kTooManyHex(numerics::kKeptHexDigits + 1, 'f');

const RoundingCase kRows[] = {
    {"NoDigitsIsZero", Decimal("", 0), 0.0},
    {"NoDigitsKeepsTheSign", Decimal("", 7, true), -0.0},
    {"ShortDecimal", Decimal("15", -1), 1.5},
    {"ShortNegative", Decimal("25", -1, true), -2.5},
    {"ShortInexact", Decimal("1", -1), 0.1},
    {"ShortInexactNegative", Decimal("123456789012345", -20, true),
     -123456789012345e-20},
    {"DecimalTieToEven", Decimal("295149", 15), kTieBelow},
    {"StickyDigitTipsATie", Decimal("295149", 15, false, true), kTieAbove},
    {"SixteenDigitsTieToEven", Decimal("9007199254740993", 0),
     9007199254740992.0},
    {"HexadecimalUpperCase", Hexadecimal("1A", 0), 26.0},
    // 0x1.00000000000008 is 1 + 2^-53, halfway to the next double.
    {"HexadecimalTieToEven", Hexadecimal("100000000000008", -56), 1.0},
    {"HexadecimalStickyTipsATie",
     Hexadecimal("100000000000008", -56, false, true),
     FromBits(0x3FF0000000000001)},
    // A carry out of the 53 bits: to the next power of two, from the
    // subnormals to the smallest normal, and past the largest double.
    {"HexadecimalCarriesToAPowerOfTwo", Hexadecimal("1fffffffffffff8", -56),
     2.0},
    {"HexadecimalCarriesIntoTheNormals", Hexadecimal("fffffffffffff8", -1078),
     FromBits(0x0010000000000000)},
    {"HexadecimalCarriesOutOfRange", Hexadecimal("1fffffffffffff8", 967), 0.0,
     RoundingError::kOutOfRange},
    // 2^63 * 2^-1138: all 64 bits below the smallest subnormal's place,
    // and exactly half of it.
    {"SixteenDigitsAllBelowTheLastPlace",
     Hexadecimal("8000000000000000", -1138), 0.0},
    {"SixteenDigitsAllBelowTheLastPlaceSticky",
     Hexadecimal("8000000000000000", -1138, false, true), FromBits(1)},
    {"SmallestSubnormal", Hexadecimal("1", -1074), FromBits(1)},
    {"HalfTheSmallestSubnormalIsZero", Hexadecimal("1", -1075, true), -0.0},
    {"PastHalfTheSmallestSubnormal", Hexadecimal("1", -1075, false, true),
     FromBits(1)},
    {"FarBelowIsZero", Decimal("1", -400, true), -0.0},
    {"LargestDouble", Decimal("17976931348623157", 292),
     std::numeric_limits<double>::max()},
    {"DecimalOutOfRange", Decimal("1", 400), 0.0, RoundingError::kOutOfRange},
    {"HexadecimalOutOfRange", Hexadecimal("1", 1024, true), 0.0,
     RoundingError::kOutOfRange},
    {"TooManyDecimalDigits", Decimal(kTooManyDecimal, 0), 0.0,
     RoundingError::kPastTheLimits},
    {"TooManyHexadecimalDigits", Hexadecimal(kTooManyHex, 0), 0.0,
     RoundingError::kPastTheLimits},
    {"LeadingZero", Decimal("01", 0), 0.0, RoundingError::kPastTheLimits},
    {"NotADigitOfTheBase", Decimal("1a", 0), 0.0,
     RoundingError::kPastTheLimits},
    // Decimal digits are checked eight at a time: a character just past
    // either end of the digits, in a run of eight.
    {"PointAmongEightDigits", Decimal("1234567.9", 0), 0.0,
     RoundingError::kPastTheLimits},
    {"ColonAmongEightDigits", Decimal("12345678901:3456", 0), 0.0,
     RoundingError::kPastTheLimits},
    {"SlashAmongEightDigits", Decimal("1234/678", 0), 0.0,
     RoundingError::kPastTheLimits},
    {"NotAHexadecimalDigit", Hexadecimal("1g", 0), 0.0,
     RoundingError::kPastTheLimits},
    {"PowerPastTheLimit", Decimal("1", -numerics::kLargestPower - 1), 0.0,
     RoundingError::kPastTheLimits},
    {"PowerAtTheLimit", Decimal("1", -numerics::kLargestPower), 0.0},
};

void ExpectRounds(const RoundingCase& row, const char* mode) {
  const numerics::RoundedNumber result = RoundDigits(row.number);
  EXPECT_EQ(result.error, row.error) << row.name << " rounding " << mode;
  if (row.error != RoundingError::kNone) return;
  EXPECT_EQ(ToBits(result.value), ToBits(row.value))
      << row.name << " rounding " << mode << " gave " << result.value;
}

class RoundDigitsTable : public testing::TestWithParam<RoundingCase> {};

TEST_P(RoundDigitsTable, Rounds) { ExpectRounds(GetParam(), "to nearest"); }

// The same rows in every mode a caller can set: the stage rounds to
// nearest whichever way it takes.
TEST_P(RoundDigitsTable, RoundsToNearestInEveryMode) {
  test_support::InEachDirectedMode(
      [&](const char* mode) { ExpectRounds(GetParam(), mode); });
}

INSTANTIATE_TEST_SUITE_P(Digits, RoundDigitsTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RoundingCase>& row) {
                           return std::string(row.param.name);
                         });

// A reader that vouches for its digits: every row whose digits keep its
// word rounds as without it, the count and the power still refused past
// their limits.
struct VouchingReader {
  static numerics::DigitsCheckedBy<VouchingReader> Word() { return {}; }
};

TEST(RoundingStage, RoundsTheSameOnAReadersWord) {
  for (const RoundingCase& row : kRows) {
    const std::string_view digits = row.number.digits;
    const bool keeps_word =
        digits.find_first_not_of(
            row.number.hexadecimal ? "0123456789abcdefABCDEF" : "0123456789") ==
            std::string_view::npos &&
        (digits.empty() || digits.front() != '0');
    if (!keeps_word) continue;
    const numerics::RoundedNumber result =
        RoundDigits(row.number, VouchingReader::Word());
    EXPECT_EQ(result.error, row.error) << row.name;
    if (row.error == RoundingError::kNone) {
      EXPECT_EQ(ToBits(result.value), ToBits(row.value)) << row.name;
    }
  }
}

struct ScalingCase {
  const char* name;
  double value;
  std::int32_t power;
  double product;  // compared bit for bit
};

void PrintTo(const ScalingCase& row, std::ostream* out) { *out << row.name; }

// (1 + 2^-52) * 2^-1023 lies just below 2^-1022, where one bit is lost: a
// tie that goes to the even 2^-1023.
const ScalingCase kScalings[] = {
    {"Normal", 1.5, 3, 12.0},
    {"ZeroKeepsItsSign", -0.0, 5, -0.0},
    {"InfinityStays", -kInfinity, -5, -kInfinity},
    {"SmallestNormal", 1.0, -1022, FromBits(0x0010000000000000)},
    {"JustBelowTheNormalsTiesToEven", 1.0 + 0x1p-52, -1023,
     FromBits(0x0008000000000000)},
    {"JustBelowTheNormalsTiesUpToEven", -(1.0 + 0x1.8p-51), -1023,
     -FromBits(0x0008000000000002)},
    {"RoundsIntoTheSubnormals", 1.5, -1075, FromBits(1)},
    {"VanishesAtHalfTheSmallest", 1.0, -1075, 0.0},
    {"LargestDouble", 0x1.fffffffffffffp0, 1023,
     std::numeric_limits<double>::max()},
    {"PastTheLargestIsInfinite", -1.0, 1024, -kInfinity},
};

void ExpectScales(const ScalingCase& row, const char* mode) {
  EXPECT_EQ(ToBits(ScaleByPowerOfTwo(row.value, row.power)),
            ToBits(row.product))
      << row.name << " rounding " << mode;
}

class ScaleByPowerOfTwoTable : public testing::TestWithParam<ScalingCase> {};

TEST_P(ScaleByPowerOfTwoTable, Scales) {
  ExpectScales(GetParam(), "to nearest");
}

TEST_P(ScaleByPowerOfTwoTable, ScalesToNearestInEveryMode) {
  test_support::InEachDirectedMode(
      [&](const char* mode) { ExpectScales(GetParam(), mode); });
}

INSTANTIATE_TEST_SUITE_P(Products, ScaleByPowerOfTwoTable,
                         testing::ValuesIn(kScalings),
                         [](const testing::TestParamInfo<ScalingCase>& row) {
                           return std::string(row.param.name);
                         });

// Where MPFR rounds, its global exponent range comes back as it was: a
// product that rounds into the subnormals, and digits read in a directed
// mode, which MPFR reads on every build.
TEST(RoundingStage, LeavesMpfrExponentRangeAsItWas) {
  const mpfr_exp_t min = mpfr_get_emin();
  const mpfr_exp_t max = mpfr_get_emax();
  mpfr_set_emin(-5000);
  mpfr_set_emax(5000);
  EXPECT_EQ(ToBits(ScaleByPowerOfTwo(1.5, -1075)), 1U);
  EXPECT_EQ(mpfr_get_emin(), -5000);
  EXPECT_EQ(mpfr_get_emax(), 5000);
  test_support::InEachDirectedMode([](const char* mode) {
    EXPECT_EQ(RoundDigits(Decimal("1", -310)).error, RoundingError::kNone)
        << mode;
    EXPECT_EQ(mpfr_get_emin(), -5000) << mode;
    EXPECT_EQ(mpfr_get_emax(), 5000) << mode;
  });
  mpfr_set_emin(min);
  mpfr_set_emax(max);
}

// ---------------------------------------------------------------------------
// Correct rounding: each number is written as a plain text, which the
// reference reads exactly, and handed to the stage as the digits that text
// holds. The text's exact value, a fraction of two integers, must lie
// between the midpoints to the result's neighbours (on one only when the
// result is even), or at or above the midpoint between the largest double
// and 2^1024 when the result is out of range.
// ---------------------------------------------------------------------------

// The stage's answer in the reference's terms: a value, or out of range
// (any other error fails the check).
console::AngleConversion AsConversion(const numerics::RoundedNumber& number) {
  switch (number.error) {
    case RoundingError::kNone:
      return {number.value, console::AngleError::kNone};
    case RoundingError::kOutOfRange:
      return {0.0, console::AngleError::kOutOfRange};
    case RoundingError::kPastTheLimits:
      break;
  }
  return {0.0, console::AngleError::kTooLong};
}

// The digits of a plain text, rounded by the stage.
console::AngleConversion Stage(const std::string& text) {
  const PlainDigits plain = PlainOf(text);
  return AsConversion(RoundDigits(plain.ToRound()));
}

// The power-of-two form "<decimal>p<power>": the decimal part rounded by
// the stage, then scaled.
console::AngleConversion StageTimesPowerOfTwo(const std::string& decimal,
                                              std::int32_t power) {
  const console::AngleConversion part = Stage(decimal + "e0");
  if (part.error != console::AngleError::kNone) return part;
  return {ScaleByPowerOfTwo(part.value, power), console::AngleError::kNone};
}

// Texts near the edges of the double range and near rounding boundaries
// (long mantissas), in both bases; each must round to nearest.
TEST(RoundingStage, RandomNumbersRoundToNearest) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = test_support::RandomNumberText(random, i);
    ASSERT_EQ(RoundingMistake(text, Stage(text)), "");
  }
}

// The power-of-two form against the reference's reading of it: the decimal
// part rounded to nearest by RoundDigits, then the product rounded once
// more by ScaleByPowerOfTwo, into the subnormals, to an infinity, or out of
// range where the decimal part is.
TEST(RoundingStage, RandomPowerOfTwoProductsRoundTwice) {
  std::mt19937_64 random(2);
  for (int i = 0; i < 20000; ++i) {
    const auto digit_count =
        static_cast<std::size_t>(1 + random() % (i % 10 == 0 ? 900 : 25));
    const std::string digits =
        RandomDigits(random, digit_count, "0123456789", 10);
    // Decimal parts from far below to past the double range (zeros after
    // the digits or after the point), powers that carry them into the
    // subnormals or to an infinity.
    const auto zeros = static_cast<std::size_t>(random() % 400);
    const std::string decimal = random() % 2 == 0
                                    ? digits + std::string(zeros, '0') + "."
                                    : "0." + std::string(zeros, '0') + digits;
    const auto power = static_cast<std::int32_t>(random() % 4400) - 2200;
    const std::string sign = i % 2 == 0 ? "" : "-";
    const std::string form = sign + decimal + "p" + std::to_string(power);
    ASSERT_EQ(
        RoundingMistake(form, StageTimesPowerOfTwo(sign + decimal, power)), "");
  }
}

// Texts of up to 15 digits with a power of ten near zero: the range where a
// conversion may take one multiplication or division of exact doubles, which
// rounds twice where doubles are evaluated wider.
TEST(RoundingStage, ShortNumbersRoundToNearest) {
  std::mt19937_64 random(15);
  for (int i = 0; i < 100000; ++i) {
    const auto digit_count = static_cast<std::size_t>(1 + random() % 15);
    std::string text = RandomDigits(random, digit_count, "0123456789", 10);
    const auto point = static_cast<std::size_t>(random() % (text.size() + 1));
    text = text.substr(0, point) + '.' + text.substr(point) + 'e' +
           std::to_string(static_cast<long>(random() % 61) - 30);
    ASSERT_EQ(RoundingMistake(text, Stage(text)), "");
  }
}

// The exact decimal digits of `value` (an MPFR number with few bits):
// "0.<digits>e<exponent>", without trailing zeros.
std::string ExactDecimal(const mpfr_t value) {
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 1200, value, MPFR_RNDN);
  std::string text = digits;
  mpfr_free_str(digits);
  text.erase(text.find_last_not_of('0') + 1);
  return "0." + text + "e" + std::to_string(exponent);
}

// The same texts one unit lower in a digit far past the last one: the last
// digit one lower, then `base - 1` up to that digit.
std::string JustBelow(const std::string& text, std::size_t digit,
                      char highest) {
  const std::size_t letter = text.find_last_of("ep");
  std::string mantissa = text.substr(0, letter);
  char& last = mantissa.back();
  last = last == 'a' ? '9' : static_cast<char>(last - 1);
  const std::size_t start = mantissa.find('.') + 1;
  mantissa.append(start + digit - mantissa.size(), highest);
  return mantissa + text.substr(letter);
}

std::string JustAbove(const std::string& text, std::size_t digit) {
  const std::size_t letter = text.find_last_of("ep");
  std::string mantissa = text.substr(0, letter);
  const std::size_t start = mantissa.find('.') + 1;
  mantissa.append(start + digit - 1 - mantissa.size(), '0');
  return mantissa + "1" + text.substr(letter);
}

// Midpoints between neighbouring doubles are where correct rounding is
// hardest: the exact midpoint goes to the even neighbour, and a difference
// in a digit far past the kept ones decides the other texts. One pair of
// neighbours per binade, from the subnormals to the largest double and
// 2^1024 above it, in decimal and in hexadecimal.
TEST(RoundingStage, MidpointsRoundToNearest) {
  std::mt19937_64 random(1024);
  mpfr_t low;
  mpfr_t high;
  mpfr_t midpoint;
  mpfr_inits2(64, low, high, midpoint, static_cast<mpfr_ptr>(nullptr));
  for (std::uint64_t binade = 0; binade < 2047; ++binade) {
    const std::uint64_t significand = random() & ((std::uint64_t{1} << 52) - 1);
    const double lower = FromBits(binade << 52 | significand);
    mpfr_set_d(low, lower, MPFR_RNDN);
    if (ToBits(lower) == 0x7FEFFFFFFFFFFFFF) {
      mpfr_set_ui_2exp(high, 1, 1024, MPFR_RNDN);
    } else {
      mpfr_set_d(high, FromBits(ToBits(lower) + 1), MPFR_RNDN);
    }
    mpfr_add(midpoint, low, high, MPFR_RNDN);  // exact in 64 bits
    mpfr_div_2ui(midpoint, midpoint, 1, MPFR_RNDN);

    // The midpoint in hexadecimal: twice the lower significand plus one,
    // at half the lower's last place, shifted so that the first hexadecimal
    // digit holds one to four bits.
    const bool subnormal = binade == 0;
    const auto shift = static_cast<int>(binade % 4);
    const std::uint64_t integer =
        (2 * (subnormal ? significand : std::uint64_t{1} << 52 | significand) +
         1)
        << shift;
    const long power =
        (subnormal ? -1074L : static_cast<long>(binade) - 1075L) - 1 - shift;
    std::array<char, 32> digits{};
    const auto written = std::to_chars(
        digits.data(), digits.data() + digits.size(), integer, 16);
    const long digit_count = written.ptr - digits.data();
    const std::string hexadecimal =
        "0." + std::string(digits.data(), written.ptr) + "p" +
        std::to_string(power + 4 * digit_count);
    const std::string decimal = ExactDecimal(midpoint);

    for (const std::string& text :
         {decimal, JustBelow(decimal, 850, '9'), JustAbove(decimal, 850),
          "0x" + hexadecimal, "0x" + JustBelow(hexadecimal, 20, 'f'),
          "0x" + JustAbove(hexadecimal, 20)}) {
      ASSERT_EQ(RoundingMistake(text, Stage(text)), "");
    }
    // The reference agrees with what the texts were built to be: the
    // midpoint goes to the even neighbour (2^1024 is out of range).
    const double even =
        (ToBits(lower) & 1) == 0 ? lower : FromBits(ToBits(lower) + 1);
    if (std::isinf(even)) {
      ASSERT_TRUE(ExactValue(decimal).Overflows()) << decimal;
    } else {
      ASSERT_TRUE(ExactValue(decimal).RoundsTo(even)) << decimal;
    }
    ASSERT_TRUE(ExactValue(JustBelow(decimal, 850, '9')).RoundsTo(lower))
        << decimal;
  }
  mpfr_clears(low, high, midpoint, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
