// MPFR set up to round exactly as an IEEE double would, for the rounding
// stage (digits_to_double.h), the radians and the circular functions.
// They round through MPFR:
// 1. every function value of the circular functions, on every processor;
// 2. where the processor does not round a double operation once (x87):
//    the radians, and every decimal number the rounding stage is handed;
// 3. where the caller changed the rounding mode: the radians, and the
//    numbers the short exact path or std::from_chars would have read;
// 4. where the library has no std::from_chars for a double, or its answer
//    is not the whole text read as a finite nonzero double (a zero is
//    MPFR's to give too): the rounding stage's decimal normal form;
// 5. where a power of two's product rounds, into the subnormals or past
//    the largest double.
// rounding_mode.h holds what decides 2 to 4.
#ifndef QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_
#define QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_

#include <mpfr.h>

#include "numerics/rounding_mode.h"

namespace numerics {

// A double's significand, in bits.
inline constexpr mpfr_prec_t kDoublePrecision = 53;

// While it lives, MPFR's global exponent range is a double's; the caller's
// range comes back when it goes, on every path out of the scope.
class DoubleExponentRange {
 public:
  DoubleExponentRange() noexcept
      : saved_min_(mpfr_get_emin()), saved_max_(mpfr_get_emax()) {
    mpfr_set_emin(kMinExponent);
    mpfr_set_emax(kMaxExponent);
  }
  ~DoubleExponentRange() {
    mpfr_set_emin(saved_min_);
    mpfr_set_emax(saved_max_);
  }
  DoubleExponentRange(const DoubleExponentRange&) = delete;
  DoubleExponentRange& operator=(const DoubleExponentRange&) = delete;

  // `value`, a kDoublePrecision number just computed with the ternary
  // result `ternary`, as a double: rounded once more only where it falls
  // among the subnormals, as a double operation would round it there.
  [[nodiscard]] double ToDouble(mpfr_ptr value, int ternary) const noexcept {
    mpfr_subnormalize(value, ternary, MPFR_RNDN);
    return mpfr_get_d(value, MPFR_RNDN);
  }

 private:
  // MPFR's significands lie in [1/2, 1): the smallest subnormal, 2^-1074,
  // has the exponent -1073, and 2^1024, the first magnitude past the
  // largest double, the exponent 1025.
  static constexpr mpfr_exp_t kMinExponent = -1073;
  static constexpr mpfr_exp_t kMaxExponent = 1024;

  mpfr_exp_t saved_min_;
  mpfr_exp_t saved_max_;
};

}  // namespace numerics

#endif  // QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_
