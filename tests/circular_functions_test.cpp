// The function values are correctly rounded: checked to the bit on angles
// where a platform's libm is known to miss, on huge and tiny arguments, and on
// the special values.
#include "numerics/circular_functions.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/double_rounding.h"
#include "tests/test_support.h"

namespace {

using test_support::FromBits;
using test_support::ToBits;

enum class Function { kCosine, kSine, kTangent, kCotangent };

double Evaluate(Function function, double radians) {
  switch (function) {
    case Function::kCosine:
      return circular::Cosine(radians);
    case Function::kSine:
      return circular::Sine(radians);
    case Function::kTangent:
      return circular::Tangent(radians);
    case Function::kCotangent:
      return circular::Cotangent(radians);
  }
  return 0.0;
}

struct RoundingCase {
  Function function;
  std::uint64_t argument;
  std::uint64_t expected;
};

class CorrectRounding : public testing::TestWithParam<RoundingCase> {};

// Expected bits come from a 400-bit evaluation rounded once to a double.
TEST_P(CorrectRounding, MatchesToTheBit) {
  const RoundingCase& row = GetParam();
  EXPECT_EQ(ToBits(Evaluate(row.function, FromBits(row.argument))),
            row.expected)
      << std::hexfloat << FromBits(row.argument);
}

// MPFR rounds each value itself, so a rounding mode the caller set changes
// none of them.
TEST_P(CorrectRounding, MatchesToTheBitInEveryMode) {
  const RoundingCase& row = GetParam();
  test_support::InEachDirectedMode([&](const char* mode) {
    EXPECT_EQ(ToBits(Evaluate(row.function, FromBits(row.argument))),
              row.expected)
        << std::hexfloat << FromBits(row.argument) << " rounding " << mode;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Circular, CorrectRounding,
    testing::Values(
        // Angles where the system libm is off by one unit in the last place.
        RoundingCase{Function::kCosine, 0xc014171907244ffa, 0x3fd388b16c67cf13},
        RoundingCase{Function::kCosine, 0x3ffcd2c46820539b, 0xbfcd437088366199},
        RoundingCase{Function::kCosine, 0xbfe5a475e74c3830, 0x3fe8f4c24d2bc6cd},
        RoundingCase{Function::kSine, 0xc0047bfe35e477bf, 0xbfe1909957d91909},
        RoundingCase{Function::kSine, 0xc0057a4f4937f669, 0xbfdc3bace295e5a5},
        RoundingCase{Function::kSine, 0x4015bd1e95361850, 0xbfe8025cfd790acf},
        RoundingCase{Function::kTangent, 0x4001645f2cc41030,
                     0xbff73a0449757d75},
        RoundingCase{Function::kTangent, 0xc028ae8d273abb48,
                     0x3fcd5b4e59e534ff},
        RoundingCase{Function::kTangent, 0x4013f50f1be92334,
                     0xc00c2571607b77b9},
        // A reciprocal of the tangent would miss these.
        RoundingCase{Function::kCotangent, 0xc00ca00fe744763f,
                     0xc001254f59aaa6e5},
        RoundingCase{Function::kCotangent, 0x4012fe2585eab4b9,
                     0xbfa25684db105fe4},
        RoundingCase{Function::kCotangent, 0xc00000016203696a,
                     0x3fdd4a504a7ba041},
        RoundingCase{Function::kCotangent, 0x7fefffffffffffff,
                     0xc06930fdeac14c4c},
        RoundingCase{Function::kCotangent, 0x4480f0cf064dd592,
                     0xbfe3a5896abad502},
        // Huge arguments need a long reduction by pi.
        RoundingCase{Function::kCosine, 0x7e37e43c8800759c, 0xbfe2699022adc4c1},
        RoundingCase{Function::kSine, 0x7fefffffffffffff, 0x3f7452fc98b34e97},
        RoundingCase{Function::kTangent, 0x7fefffffffffffff,
                     0xbf74530cfe729484},
        RoundingCase{Function::kSine, 0x4480f0cf064dd592, 0xbfeb453ab76bf397},
        // Tiny arguments: subnormal results and an overflowing cotangent.
        RoundingCase{Function::kSine, 0x0000000000000001, 0x0000000000000001},
        RoundingCase{Function::kTangent, 0x000fffffffffffff,
                     0x000fffffffffffff},
        RoundingCase{Function::kCosine, 0x0000000000000001, 0x3ff0000000000000},
        RoundingCase{Function::kCotangent, 0x0000000000000001,
                     0x7ff0000000000000},
        RoundingCase{Function::kCotangent, 0x0010000000000000,
                     0x7fd0000000000000}));

TEST(Circular, SpecialValues) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const Function f : {Function::kCosine, Function::kSine,
                           Function::kTangent, Function::kCotangent}) {
    EXPECT_TRUE(std::isnan(Evaluate(f, kInfinity)));
    EXPECT_TRUE(std::isnan(Evaluate(f, -kInfinity)));
    EXPECT_TRUE(std::isnan(Evaluate(f, std::nan(""))));
  }
  EXPECT_EQ(ToBits(circular::Cosine(-0.0)), ToBits(1.0));
  EXPECT_EQ(ToBits(circular::Sine(-0.0)), ToBits(-0.0));
  EXPECT_EQ(ToBits(circular::Tangent(-0.0)), ToBits(-0.0));
  EXPECT_EQ(circular::Cotangent(0.0), kInfinity);
  EXPECT_EQ(circular::Cotangent(-0.0), -kInfinity);
}

// MPFR's exponent range is global: whoever else uses MPFR in the process
// must find it as they left it.
TEST(Circular, LeavesMpfrExponentRangeAsItWas) {
  const mpfr_exp_t min = mpfr_get_emin();
  const mpfr_exp_t max = mpfr_get_emax();
  mpfr_set_emin(-5000);
  mpfr_set_emax(5000);
  (void)circular::Cosine(1.0);
  (void)circular::Radians(1e-320);
  EXPECT_EQ(mpfr_get_emin(), -5000);
  EXPECT_EQ(mpfr_get_emax(), 5000);
  mpfr_set_emin(min);
  mpfr_set_emax(max);
}

// Inside the scoped range a 53-bit result becomes a subnormal double with
// one rounding: 2.5 units of the last place and a little more must go up to
// 3, although the 53-bit value alone is a tie that would go down to 2. When
// the scope ends, the caller's range is back.
TEST(DoubleExponentRange, RoundsIntoTheSubnormalsOnceAndGivesTheRangeBack) {
  const mpfr_exp_t min = mpfr_get_emin();
  const mpfr_exp_t max = mpfr_get_emax();
  mpfr_set_emin(-5000);
  mpfr_set_emax(5000);
  mpfr_t exact;
  mpfr_t value;
  mpfr_init2(exact, 200);
  mpfr_init2(value, numerics::kDoublePrecision);
  mpfr_set_ui_2exp(exact, 5, -1075, MPFR_RNDN);  // 2.5 * 2^-1074
  mpfr_set_ui_2exp(value, 1, -1174, MPFR_RNDN);
  mpfr_add(exact, exact, value, MPFR_RNDN);  // exact in 200 bits
  {
    const numerics::DoubleExponentRange range;
    EXPECT_EQ(mpfr_get_emin(), -1073);
    EXPECT_EQ(mpfr_get_emax(), 1024);
    const int ternary = mpfr_set(value, exact, MPFR_RNDN);
    ASSERT_LT(ternary, 0);
    EXPECT_EQ(ToBits(range.ToDouble(value, ternary)), 3U);
  }
  EXPECT_EQ(mpfr_get_emin(), -5000);
  EXPECT_EQ(mpfr_get_emax(), 5000);
  mpfr_clear(value);
  mpfr_clear(exact);
  mpfr_set_emin(min);
  mpfr_set_emax(max);
}

}  // namespace
