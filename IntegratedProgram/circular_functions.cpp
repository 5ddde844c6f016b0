// Evaluates the functions with MPFR at double precision: its results are
// correctly rounded, where a platform's libm may be off in the last place and
// differ between processors.
#include "IntegratedProgram/circular_functions.h"

#include <mpfr.h>

#include <cfloat>

namespace circular {
namespace {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// A 53-bit MPFR number with the exponent range of a double, then
// mpfr_subnormalize, rounds exactly as an IEEE double would, subnormals too.
constexpr mpfr_prec_t kDoublePrecision = 53;
constexpr mpfr_exp_t kDoubleMinExponent = -1073;
constexpr mpfr_exp_t kDoubleMaxExponent = 1024;

// Sets the double's exponent range for one evaluation and gives the
// caller's range back afterwards.
double Evaluate(MpfrFunction function, double radians) {
  const mpfr_exp_t saved_min = mpfr_get_emin();
  const mpfr_exp_t saved_max = mpfr_get_emax();
  mpfr_set_emin(kDoubleMinExponent);
  mpfr_set_emax(kDoubleMaxExponent);
  mpfr_t argument;
  mpfr_t value;
  mpfr_init2(argument, kDoublePrecision);
  mpfr_init2(value, kDoublePrecision);
  mpfr_set_d(argument, radians, MPFR_RNDN);  // exact: same precision
  const int ternary = function(value, argument, MPFR_RNDN);
  mpfr_subnormalize(value, ternary, MPFR_RNDN);
  const double result = mpfr_get_d(value, MPFR_RNDN);
  mpfr_clear(value);
  mpfr_clear(argument);
  mpfr_set_emin(saved_min);
  mpfr_set_emax(saved_max);
  return result;
}

// Called only where double operations do not round once.
[[maybe_unused]] int MultiplyByRadiansPerDegree(mpfr_ptr product,
                                                mpfr_srcptr degrees,
                                                mpfr_rnd_t rounding) {
  return mpfr_mul_d(product, degrees, kRadiansPerDegree, rounding);
}

}  // namespace

// The x87 unit (i386) would round the product twice, first to its 64-bit
// significand; MPFR forms it there instead. Elsewhere the plain product is
// rounded once.
double Radians(double degrees) {
  if constexpr (FLT_EVAL_METHOD != 0) {
    return Evaluate(MultiplyByRadiansPerDegree, degrees);
  }
  return degrees * kRadiansPerDegree;
}

double Cosine(double radians) { return Evaluate(mpfr_cos, radians); }
double Sine(double radians) { return Evaluate(mpfr_sin, radians); }
double Tangent(double radians) { return Evaluate(mpfr_tan, radians); }
double Cotangent(double radians) { return Evaluate(mpfr_cot, radians); }

}  // namespace circular
