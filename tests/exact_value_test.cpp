// The rounding reference itself, on values whose nearest double is known by
// hand: a reference that accepted a wrong neighbour would pass any converter.
#include "tests/exact_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/test_support.h"

namespace {

using test_support::ExactValue;
using test_support::FromBits;
using test_support::RoundingMistake;

struct NearestCase {
  const char* text;
  std::uint64_t bits;  // of the double tried
  bool nearest;
};

void PrintTo(const NearestCase& row, std::ostream* out) {
  *out << row.text << " against bits " << std::hex << row.bits;
}

class ExactValueNearest : public testing::TestWithParam<NearestCase> {};

TEST_P(ExactValueNearest, TellsTheNearestDoubleFromItsNeighbours) {
  const ExactValue exact(GetParam().text);
  ASSERT_TRUE(exact.Readable());
  EXPECT_FALSE(exact.Overflows());
  EXPECT_EQ(exact.RoundsTo(FromBits(GetParam().bits)), GetParam().nearest);
}

constexpr std::uint64_t kOne = 0x3FF0000000000000;
constexpr std::uint64_t kNegative = 0x8000000000000000;

INSTANTIATE_TEST_SUITE_P(
    ExactValue, ExactValueNearest,
    testing::Values(
        NearestCase{"1", kOne, true}, NearestCase{"1", kOne + 1, false},
        NearestCase{"1", kOne - 1, false}, NearestCase{"-1", kOne, false},
        NearestCase{"-1.0e0", kNegative | kOne, true},
        NearestCase{"0.1", 0x3FB999999999999A, true},
        NearestCase{"0.1", 0x3FB9999999999999, false},
        NearestCase{"1e23", 0x44B52D02C7E14AF6, true},
        NearestCase{"1e23", 0x44B52D02C7E14AF7, false},
        NearestCase{"0x1.8P+1", 0x4008000000000000, true},
        // A tie goes to the even neighbour, below or above.
        NearestCase{"0x1.00000000000008p0", kOne, true},
        NearestCase{"0x1.00000000000008p0", kOne + 1, false},
        NearestCase{"0x1.00000000000018p0", kOne + 2, true},
        NearestCase{"0x1.00000000000018p0", kOne + 1, false},
        NearestCase{"0x1.000000000000080000001p0", kOne + 1, true},
        NearestCase{"0x1.00000000000007ffffffp0", kOne, true},
        // Below a power of two the spacing halves: 1 - 2^-54 is the tie
        // between 1 and the double below it.
        NearestCase{"0x0.fffffffffffffcp0", kOne, true},
        NearestCase{"0x0.fffffffffffffcp0", kOne - 1, false},
        NearestCase{"0x0.fffffffffffffbfp0", kOne - 1, true},
        NearestCase{"0x0.fffffffffffffbfp0", kOne, false},
        // Zero keeps the text's sign; 2^-1075 is the tie between zero and
        // the smallest subnormal.
        NearestCase{"0", 0, true}, NearestCase{"0", kNegative, false},
        NearestCase{"-0.000e5", kNegative, true}, NearestCase{"-0", 0, false},
        NearestCase{"0x1p-1075", 0, true}, NearestCase{"0x1p-1075", 1, false},
        NearestCase{"-0x1p-1075", kNegative, true},
        NearestCase{"-0x1p-1075", 0, false},
        NearestCase{"0x1.8p-1075", 1, true},
        NearestCase{"0x1.8p-1075", 0, false},
        NearestCase{"2.4703282292062328e-324", 1, true},
        NearestCase{"2.4703282292062327e-324", 0, true},
        // From the subnormals into the normal range the spacing stays.
        NearestCase{"0x0.fffffffffffff8p-1022", 0x0010000000000000, true},
        NearestCase{"0x0.fffffffffffff8p-1022", 0x000FFFFFFFFFFFFF, false},
        // The largest double, just below its tie with 2^1024.
        NearestCase{"1.797693134862315807e308", 0x7FEFFFFFFFFFFFFF, true},
        NearestCase{"0x1.fffffffffffff7ffp1023", 0x7FEFFFFFFFFFFFFF, true},
        NearestCase{"0x1.fffffffffffff7ffp1023", 0x7FEFFFFFFFFFFFFE, false},
        // The power-of-two form rounds twice: its decimal part, 1.5, is a
        // tie between the smallest subnormal and the next, which is even.
        NearestCase{"1.4999999999999999999p-1074", 2, true},
        NearestCase{"1.4999999999999999999p-1074", 1, false},
        NearestCase{"-1p-1075", kNegative, true},
        NearestCase{"0.1p3", 0x3FE999999999999A, true},
        NearestCase{"0.1p3", 0x3FE9999999999999, false}));

struct TextCase {
  std::string text;
  bool readable;
  bool overflows;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.text; }

class ExactValueText : public testing::TestWithParam<TextCase> {};

TEST_P(ExactValueText, ReadsPlainTextsAndTellsOverflow) {
  const ExactValue exact(GetParam().text);
  EXPECT_EQ(exact.Readable(), GetParam().readable);
  EXPECT_EQ(exact.Overflows(), GetParam().overflows);
}

INSTANTIATE_TEST_SUITE_P(
    ExactValue, ExactValueText,
    testing::Values(
        // From the tie between the largest double and 2^1024 up.
        TextCase{"1.797693134862315808e308", true, true},
        TextCase{"0x1.fffffffffffff8p1023", true, true},
        TextCase{"-0x1.fffffffffffff8p1023", true, true},
        TextCase{"0x1p1024", true, true}, TextCase{"1e400", true, true},
        TextCase{"0e999999", true, false}, TextCase{"1e-999999", true, false},
        TextCase{"0x1p999999", true, true},
        // Only the plain forms.
        TextCase{"", false, false}, TextCase{"-", false, false},
        TextCase{".", false, false}, TextCase{"0x", false, false},
        TextCase{"12e", false, false}, TextCase{"1e+", false, false},
        TextCase{"1e1234567", false, false}, TextCase{"1.2.3", false, false},
        TextCase{"1_000", false, false}, TextCase{"0x1e5", false, false},
        TextCase{"inf", false, false}, TextCase{"1e2 ", false, false},
        // The power-of-two form overflows only where its decimal part does.
        TextCase{"1p3", true, false}, TextCase{"1p1024", true, false},
        TextCase{"1e400p-2000", false, false}, TextCase{"1.5P3", false, false},
        TextCase{"1p2147483648", false, false}, TextCase{"1p", false, false},
        TextCase{"1p1_0", false, false},
        TextCase{"1" + std::string(400, '0') + "p-2000", true, true}));

TEST(ExactValue, JudgesAConversionByItsErrorAndValue) {
  using console::AngleConversion;
  using console::AngleError;
  EXPECT_EQ(RoundingMistake("0.5", AngleConversion{0.5}), "");
  EXPECT_EQ(
      RoundingMistake("1e400", AngleConversion{0.0, AngleError::kOutOfRange}),
      "");
  EXPECT_NE(RoundingMistake("0.5", AngleConversion{0.25}), "");
  EXPECT_NE(
      RoundingMistake("0.5", AngleConversion{0.5, AngleError::kOutOfRange}),
      "");
  EXPECT_NE(RoundingMistake("1e400", AngleConversion{1.0}), "");
  EXPECT_NE(
      RoundingMistake("1e400", AngleConversion{0.0, AngleError::kNoDigits}),
      "");
  EXPECT_NE(RoundingMistake("1_0", AngleConversion{10.0}), "");
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundingMistake("1p1024", AngleConversion{infinity}), "");
  EXPECT_EQ(RoundingMistake("-1p1024", AngleConversion{-infinity}), "");
  EXPECT_NE(RoundingMistake("1p1024", AngleConversion{-infinity}), "");
  EXPECT_NE(
      RoundingMistake("1p1024", AngleConversion{0.0, AngleError::kOutOfRange}),
      "");
  EXPECT_NE(RoundingMistake("1p1023", AngleConversion{infinity}), "");
}

}  // namespace
