// Evaluates the functions with MPFR at double precision: its results are
// correctly rounded, where a platform's libm may be off in the last place and
// differ between processors.
#include "numerics/circular_functions.h"

#include <mpfr.h>

#include "numerics/double_rounding.h"

namespace circular {
namespace {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// One MPFR operation on a double, rounded as a double operation would be.
double Evaluate(MpfrFunction function, double radians) {
  const numerics::DoubleExponentRange range;
  mpfr_t argument;
  mpfr_t value;
  mpfr_init2(argument, numerics::kDoublePrecision);
  mpfr_init2(value, numerics::kDoublePrecision);
  mpfr_set_d(argument, radians, MPFR_RNDN);  // exact: same precision
  const int ternary = function(value, argument, MPFR_RNDN);
  const double result = range.ToDouble(value, ternary);
  mpfr_clear(value);
  mpfr_clear(argument);
  return result;
}

// Called only where the plain product would not round once to nearest.
int MultiplyByRadiansPerDegree(mpfr_ptr product, mpfr_srcptr degrees,
                               mpfr_rnd_t rounding) {
  return mpfr_mul_d(product, degrees, kRadiansPerDegree, rounding);
}

}  // namespace

// The plain product rounds once, to nearest, where the processor rounds
// once (not on x87) and the caller kept rounding to nearest; MPFR rounds it
// elsewhere.
double Radians(double degrees) {
  if (numerics::kDoubleOperationsRoundOnce && numerics::RoundsToNearest()) {
    return degrees * kRadiansPerDegree;
  }
  return Evaluate(MultiplyByRadiansPerDegree, degrees);
}

double Cosine(double radians) { return Evaluate(mpfr_cos, radians); }
double Sine(double radians) { return Evaluate(mpfr_sin, radians); }
double Tangent(double radians) { return Evaluate(mpfr_tan, radians); }
double Cotangent(double radians) { return Evaluate(mpfr_cot, radians); }

}  // namespace circular
