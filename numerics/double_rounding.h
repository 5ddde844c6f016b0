// How this processor rounds an operation on doubles, and MPFR set up to
// round exactly as an IEEE double would; and whether the C++ library
// reads a double from text. The rounding stage (digits_to_double.h), the
// radians and the circular functions share it: all round through MPFR
// where the processor does not round once, the circular functions
// evaluate every function value through it on every processor, the
// radians also where the caller changed the rounding mode, and the
// rounding stage also where the library cannot read a double or gives no
// whole finite answer, where the caller changed the rounding mode, and
// where a power of two's product rounds.
#ifndef QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_
#define QUORVAL_NUMERICS_DOUBLE_ROUNDING_H_

#include <mpfr.h>

#include <cfenv>
#include <cfloat>
#include <version>

namespace numerics {

// Whether a method of evaluation, a value of FLT_EVAL_METHOD, rounds each
// operation on doubles once, straight to a double: 0 (each type in its
// own), 1 (float as double) and the methods that widen only types narrower
// than double, 16, 32 and 64 (to _Float16, _Float32 or _Float64, the
// format of double). 2 (long double: the x87 unit of i386, with a 64-bit
// significand, which rounds again when the result becomes a double), -1
// (unknown) and any wider method do not; there MPFR does the operations
// that must round once.
[[nodiscard]] constexpr bool RoundsDoubleOperationsOnce(int method) noexcept {
  return method == 0 || method == 1 || method == 16 || method == 32 ||
         method == 64;
}
inline constexpr bool kDoubleOperationsRoundOnce =
    RoundsDoubleOperationsOnce(FLT_EVAL_METHOD);

// Whether double operations round to nearest, ties to even, as they do
// unless the caller changed the rounding mode (the program never does). A
// conversion that relies on it asks first, two ways, since they can differ:
// the C library's fegetround gives the mode its functions and the C++
// library's conversions round in, and a few operations give the mode the
// compiled code rounds in (on alpha, say, each instruction fixes its own
// mode by default, and the two disagree; on x86-64 a caller may change
// the SSE control register alone, which glibc's fegetround does not read,
// since it reads the x87 unit's). For the second, the smallest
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
// library has it and its result is rounded once. There it reads decimal
// and hexadecimal text alike only while the caller keeps rounding to
// nearest, since a library may round either in the caller's mode; MPFR
// reads the rest.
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
