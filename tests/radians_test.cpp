// The radian angle is the product rounded once, on every processor: checked
// to the bit against MPFR over a fixed-seed sweep of typical and huge angles
// and of angles whose product is subnormal, where a wider intermediate (the
// x87 unit) rounds twice.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "numerics/circular_functions.h"
#include "tests/test_support.h"

namespace {

using test_support::FromBits;
using test_support::ToBits;

// The exact product (53 + 53 bits fit in 106) rounded to a double by
// mpfr_get_d, in MPFR's widest exponent range: a different road from the
// program's.
double ReferenceRadians(double degrees) {
  const mpfr_exp_t saved_min = mpfr_get_emin();
  const mpfr_exp_t saved_max = mpfr_get_emax();
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  mpfr_t product;
  mpfr_init2(product, 106);
  mpfr_set_d(product, degrees, MPFR_RNDN);
  mpfr_mul_d(product, product, circular::kRadiansPerDegree, MPFR_RNDN);
  const double radians = mpfr_get_d(product, MPFR_RNDN);
  mpfr_clear(product);
  mpfr_set_emin(saved_min);
  mpfr_set_emax(saved_max);
  return radians;
}

bool SameDouble(double a, double b) {
  return ToBits(a) == ToBits(b) || (std::isnan(a) && std::isnan(b));
}

struct RadianCase {
  std::uint64_t degrees;
  std::uint64_t radians;
};

class RadianRows : public testing::TestWithParam<RadianCase> {};

TEST_P(RadianRows, RoundedOnce) {
  const RadianCase& row = GetParam();
  EXPECT_EQ(ToBits(circular::Radians(FromBits(row.degrees))), row.radians)
      << std::hexfloat << FromBits(row.degrees);
}

INSTANTIATE_TEST_SUITE_P(
    Radians, RadianRows,
    testing::Values(
        // -529.9243397316274 gives -9.248924514773902; rounded twice,
        // -9.2489245147739.
        RadianCase{0xc0808f650c3aaddd, 0xc0227f7308b440cf},
        // 3 gives 0.05235987755982989 (pi * 3 / 180 would end in ...88).
        RadianCase{0x4008000000000000, 0x3faacee9f37bebd6},
        RadianCase{0x0000000000000000, 0x0000000000000000},
        RadianCase{0x8000000000000000, 0x8000000000000000},
        RadianCase{0x7ff0000000000000, 0x7ff0000000000000},
        RadianCase{0xfff0000000000000, 0xfff0000000000000},
        // The largest double: its product is finite.
        RadianCase{0x7fefffffffffffff, 0x7f91df46a2529d38},
        // The smallest subnormal: its product rounds to zero.
        RadianCase{0x0000000000000001, 0x0000000000000000}));

// The rows above in every rounding mode a caller can set: the product
// rounds to nearest all the same, there where it is inexact.
TEST_P(RadianRows, RoundedToNearestInEveryMode) {
  const RadianCase& row = GetParam();
  test_support::InEachDirectedMode([&](const char* mode) {
    EXPECT_EQ(ToBits(circular::Radians(FromBits(row.degrees))), row.radians)
        << std::hexfloat << FromBits(row.degrees) << " rounding " << mode;
  });
}

TEST(Radians, NotANumberStaysNotANumber) {
  EXPECT_TRUE(
      std::isnan(circular::Radians(std::numeric_limits<double>::quiet_NaN())));
}

struct SweepBand {
  const char* name;
  // Biased exponents of the angles drawn, inclusive.
  std::uint64_t lowest_exponent;
  std::uint64_t highest_exponent;
};

// Random sign and significand in each band; the seed is fixed, so a failure
// names an angle that fails again.
TEST(Radians, SweepMatchesMpfr) {
  constexpr int kAnglesPerBand = 200000;
  constexpr SweepBand kBands[] = {
      // About 1e-9 to 1e6 degrees.
      {"typical", 1023 - 30, 1023 + 20},
      // Up to the largest doubles, whose products may overflow.
      {"huge", 1023 + 20, 2046},
      // Subnormal angles and those whose product is subnormal.
      {"subnormal product", 0, 8},
  };
  std::mt19937_64 random(20261215);
  for (const SweepBand& band : kBands) {
    int mismatches = 0;
    for (int i = 0; i < kAnglesPerBand; ++i) {
      const std::uint64_t bits = random();
      const std::uint64_t exponent =
          band.lowest_exponent +
          random() % (band.highest_exponent - band.lowest_exponent + 1);
      const double degrees =
          FromBits((bits & 0x800fffffffffffff) | exponent << 52);
      const double expected = ReferenceRadians(degrees);
      const double radians = circular::Radians(degrees);
      if (!SameDouble(radians, expected) && ++mismatches <= 3) {
        ADD_FAILURE() << band.name << ": " << std::hexfloat << degrees
                      << " gives " << radians << ", not " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << band.name;
  }
}

}  // namespace
