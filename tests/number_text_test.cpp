// The text of a double: shortest round-trip digits, the plain/exponent layout
// chosen by the exponent alone, and the special values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "console/console.h"
#include "tests/exact_value.h"
#include "tests/test_support.h"

namespace {

using console::NumberText;
using test_support::ExactValue;
using test_support::FromBits;
using test_support::ToBits;

struct NumberTextCase {
  double value;
  const char* text;
};

class NumberTextTable : public testing::TestWithParam<NumberTextCase> {};

TEST_P(NumberTextTable, RendersExactly) {
  EXPECT_EQ(NumberText(GetParam().value).View(), GetParam().text);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    NumberText, NumberTextTable,
    testing::Values(
        NumberTextCase{0.0, "0"}, NumberTextCase{-0.0, "-0"},
        NumberTextCase{45.0, "45"}, NumberTextCase{-45.0, "-45"},
        NumberTextCase{0.5, "0.5"},
        // Sums and products as a processor that rounds each operation once
        // gives them, written as bits: on x87 a compiler may compute them
        // with excess precision and round once at the end.
        // 0.1 + 0.2:
        NumberTextCase{FromBits(0x3FD3333333333334), "0.30000000000000004"},
        NumberTextCase{100000.0, "100000"}, NumberTextCase{999999.0, "999999"},
        NumberTextCase{1000000.0, "1e+06"},
        NumberTextCase{1234567.0, "1.234567e+06"},
        NumberTextCase{123456.789, "123456.789"},
        NumberTextCase{0.0001, "0.0001"},
        NumberTextCase{0.00012345, "0.00012345"},
        NumberTextCase{0.00001, "1e-05"},
        // 0.01 and 0.001 times the radian of one degree:
        NumberTextCase{FromBits(0x3F26E05A695F8191), "0.00017453292519943296"},
        NumberTextCase{FromBits(0x3EF24D1521193474), "1.7453292519943296e-05"},
        NumberTextCase{1e21, "1e+21"}, NumberTextCase{1e100, "1e+100"},
        NumberTextCase{1e-07, "1e-07"}, NumberTextCase{1e15, "1e+15"},
        NumberTextCase{1.5e-300, "1.5e-300"},
        NumberTextCase{-2.5e-5, "-2.5e-05"}, NumberTextCase{120.0, "120"},
        NumberTextCase{100.5, "100.5"},
        // Extremes of the exponent and of the digit count.
        NumberTextCase{FromBits(1), "5e-324"},
        NumberTextCase{FromBits(0x7FEFFFFFFFFFFFFF), "1.7976931348623157e+308"},
        NumberTextCase{FromBits(0x0010000000000000), "2.2250738585072014e-308"},
        NumberTextCase{FromBits(0x8000000000000001), "-5e-324"},
        // 2^63 in full would be 9223372036854775808.
        NumberTextCase{9223372036854775808.0, "9.223372036854776e+18"},
        // 2^50 + 0.25: two 17-digit strings are equally near; the even wins.
        NumberTextCase{1125899906842624.25, "1.1258999068426242e+15"},
        NumberTextCase{kInfinity, "+Inf"}, NumberTextCase{-kInfinity, "-Inf"},
        NumberTextCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
        NumberTextCase{-std::numeric_limits<double>::quiet_NaN(), "NaN"},
        NumberTextCase{FromBits(0x7FF0000000000001), "NaN"}));

// The decimal exponent of the first digit of a finite nonzero text.
int LeadingExponent(std::string_view text) {
  if (text.front() == '-') text.remove_prefix(1);
  const std::size_t e = text.find('e');
  if (e != std::string_view::npos) {
    int exponent = 0;
    std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
    return text[e + 1] == '-' ? -exponent : exponent;
  }
  const std::size_t point = text.find('.');
  if (text.front() != '0') {
    return static_cast<int>(point == std::string_view::npos ? text.size()
                                                            : point) -
           1;
  }
  const std::size_t first = text.find_first_not_of("0.");
  return -static_cast<int>(first - point);
}

// The significant digits of a finite nonzero text: no sign, point, exponent,
// or leading and trailing zeros.
std::string SignificantDigits(std::string_view text) {
  if (text.front() == '-') text.remove_prefix(1);
  std::string digits;
  for (const char c : text.substr(0, text.find('e'))) {
    if (c != '.') digits += c;
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Whether `digits` times 10^`exponent` reads back to `magnitude`.
bool ReadsBackTo(const std::string& digits, int exponent, double magnitude) {
  const std::string text = digits + "e" + std::to_string(exponent);
  return ExactValue(text).RoundsTo(magnitude);
}

// Any double's text reads back to the same double, has the layout its
// exponent calls for, and is the shortest that does: with one digit fewer,
// neither neighbour of the digits (cut short, and one above that) reads
// back to it, and every shorter text lies beyond those two.
TEST(NumberText, RandomBitPatternsRoundTripInTheirForm) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const double value = FromBits(random());
    const std::string text(NumberText(value).View());
    if (std::isnan(value)) {
      EXPECT_EQ(text, "NaN");
      continue;
    }
    if (std::isinf(value)) continue;
    ASSERT_TRUE(ExactValue(text).RoundsTo(value)) << text;

    const int exponent = LeadingExponent(text);
    const std::string digits = SignificantDigits(text);
    if (digits.size() > 1) {
      const std::string shorter = digits.substr(0, digits.size() - 1);
      const std::string above = std::to_string(std::stoull(shorter) + 1);
      const int shorter_exponent =
          exponent - static_cast<int>(shorter.size()) + 1;
      ASSERT_FALSE(ReadsBackTo(shorter, shorter_exponent, std::fabs(value)))
          << text;
      ASSERT_FALSE(ReadsBackTo(above, shorter_exponent, std::fabs(value)))
          << text;
    }

    const bool plain = exponent >= -4 && exponent <= 5;
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
      const std::size_t mantissa_end = text.find('e');
      const char last =
          text[(mantissa_end == std::string::npos ? text.size()
                                                  : mantissa_end) -
               1];
      ASSERT_NE(last, '0') << text;
      ASSERT_NE(last, '.') << text;
    }
  }
}

}  // namespace
