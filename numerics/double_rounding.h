// How this processor rounds an operation on doubles, and MPFR set up to
// round exactly as an IEEE double would; and whether the C++ library
// reads a double from text. The angle's conversion and the circular
// functions share it: both round through MPFR where the processor does not
// round once, the circular functions evaluate every function value through
// it on every processor, and the angle's conversion also where the library
// cannot read a double or gives no whole in-range answer, where the caller
// changed the rounding mode, and where a power of two's product rounds.
#ifndef QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_
#define QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_

#include <mpfr.h>

#include <cfenv>
#include <cfloat>
#include <version>

namespace numerics {

// Whether one operation on doubles is rounded once, straight to a double.
// The x87 unit (i386) evaluates with a 64-bit significand and rounds again
// when the result becomes a double; there MPFR does the operations that
// must round once.
inline constexpr bool kDoubleOperationsRoundOnce = FLT_EVAL_METHOD == 0;

// Whether double operations round to nearest, ties to even, as they do
// unless the caller changed the rounding mode (the program never does). A
// conversion that relies on it asks first, two ways, since they can differ:
// the C library's fegetround gives the mode its functions and the C++
// library's conversions round in, and a few operations give the mode the
// compiled code rounds in (on alpha, say, each instruction fixes its own
// mode by default, and the two disagree). For the second, the smallest
// normal double is read through volatile so that the sums are computed now,
// under the mode in force; it vanishes beside 1 on both sides only when
// rounding to nearest.
[[nodiscard]] inline bool RoundsToNearest() noexcept {
  if (std::fegetround() != FE_TONEAREST) return false;
  static volatile const double smallest = DBL_MIN;
  const double tiny = smallest;
  return 1.0 + tiny == 1.0 - tiny;
}

// Whether the C++ library's std::from_chars reads a double: libc++ through
// version 19 reads integers alone.
#ifdef __cpp_lib_to_chars
inline constexpr bool kLibraryReadsDoubles = true;
#else
inline constexpr bool kLibraryReadsDoubles = false;
#endif

// Whether std::from_chars may read the angle's normal form: where the
// library has it and its result is rounded once. There it reads hexadecimal
// text always, and decimal text while the caller keeps rounding to
// nearest; MPFR reads the rest.
inline constexpr bool kFromCharsReadsAngles =
    kDoubleOperationsRoundOnce && kLibraryReadsDoubles;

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
