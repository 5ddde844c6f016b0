// How this processor rounds an operation on doubles, whether the caller
// keeps rounding to nearest, and whether the C++ library reads a double
// from text: what decides whether numerics/ may take the processor's or
// the library's way or must take MPFR's (double_rounding.h). No MPFR here,
// so that the rounding stage's header stays free of it.
#ifndef QUORVAL_NUMERICS_ROUNDING_MODE_H_
#define QUORVAL_NUMERICS_ROUNDING_MODE_H_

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

// Whether the compiled code's double operations round to nearest, ties to
// even: the mode its own additions, multiplications and divisions round in.
// The smallest normal double is read through volatile so that the sums
// are computed now, under the mode in force; it vanishes beside 1 on both
// sides only when rounding to nearest, and each directed mode moves one
// side. Enough for a step that rounds in those operations alone (the
// rounding stage's short path); a step that calls a library asks
// RoundsToNearest.
[[nodiscard]] inline bool OperationsRoundToNearest() noexcept {
  static volatile const double smallest = DBL_MIN;
  const double tiny = smallest;
  return 1.0 + tiny == 1.0 - tiny;
}

// Whether double operations round to nearest, ties to even, as they do
// unless the caller changed the rounding mode (the program never does), in
// the compiled code and in the libraries alike. It asks two ways, since
// they can differ: the C library's fegetround gives the mode its functions
// and the C++ library's conversions round in, and OperationsRoundToNearest
// the mode the compiled code rounds in (on alpha, say, each instruction
// fixes its own mode by default, and the two disagree; on x86-64 a caller
// may change the SSE control register alone, which glibc's fegetround does
// not read, since it reads the x87 unit's).
[[nodiscard]] inline bool RoundsToNearest() noexcept {
  return std::fegetround() == FE_TONEAREST && OperationsRoundToNearest();
}

// Whether the C++ library's std::from_chars reads a double: libc++ through
// version 19 reads integers alone.
#ifdef __cpp_lib_to_chars
inline constexpr bool kLibraryReadsDoubles = true;
#else
inline constexpr bool kLibraryReadsDoubles = false;
#endif

// Whether std::from_chars may read a decimal number's normal form: where
// the library has it and its result is rounded once. There it reads only
// while the caller keeps rounding to nearest, since a library may round in
// the caller's mode; MPFR reads the rest.
inline constexpr bool kFromCharsReadsAngles =
    kDoubleOperationsRoundOnce && kLibraryReadsDoubles;

}  // namespace numerics

#endif  // QUORVAL_NUMERICS_ROUNDING_MODE_H_
