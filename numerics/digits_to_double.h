// The rounding stage of a number read from text: its significant digits,
// base, power and sign, as a reader found them, rounded to the nearest
// double. The reader decides which characters form the number; this stage
// sees only the plain struct below, so it includes nothing of any reader.
#ifndef QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_
#define QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace numerics {

// Decimal: a halfway point between two doubles has at most 768
// significant digits ((2^53 - 1) * 2^-1075 has that many), so a number's
// first 768 digits and whether a nonzero one follows decide its rounding;
// a reader may keep more, and stands for whatever nonzero digits it
// dropped with dropped_nonzero.
inline constexpr std::size_t kKeptDecimalDigits = 800;
static_assert(kKeptDecimalDigits >= 768,
              "the kept digits reach past every halfway point's last digit");
// Hexadecimal: 16 digits hold at least 61 bits, past the 53 and a guard bit.
inline constexpr std::size_t kKeptHexDigits = 16;
static_assert(4 * (kKeptHexDigits - 1) + 1 >= 53 + 1,
              "the kept hexadecimal digits hold a significand and a guard "
              "bit");
// The largest magnitude of a power: far inside 64 bits, so rounding adds
// the digits' places (a sticky digit's among them) to it without
// overflow.
inline constexpr std::int64_t kLargestPower = std::int64_t{1} << 53;
static_assert(kLargestPower + static_cast<std::int64_t>(kKeptDecimalDigits) <
                  std::numeric_limits<std::int64_t>::max() / 4,
              "a power and the digits' places add without overflow");

// A number as a reader found it: `digits`, read as an integer in its base,
// times 10 (decimal) or 2 (hexadecimal) to the power `power`; when
// `dropped_nonzero` (a sticky digit), the magnitude lies just above that:
// nonzero digits followed so far down that they only tip a tie, as digits
// past kKeptDecimalDigits or kKeptHexDigits significant ones do. The
// digits are those of the base alone (0 to 9, or also a to f and A to F),
// the first one nonzero, at most kKeptDecimalDigits or kKeptHexDigits of
// them; none at all is a zero. `power` is at most kLargestPower in
// magnitude.
struct DigitsToRound {
  std::string_view digits;
  std::int64_t power = 0;
  bool hexadecimal = false;
  bool negative = false;
  bool dropped_nonzero = false;
};

enum class RoundingError : unsigned char {
  kNone,
  kOutOfRange,     // the magnitude rounds to 2^1024 or more
  kPastTheLimits,  // the digits or the power break DigitsToRound's limits
};

struct [[nodiscard]] RoundedNumber {
  double value = 0.0;  // 0 unless error is kNone
  RoundingError error = RoundingError::kNone;
};

// The double nearest to `number` (ties to even, subnormals included), a
// zero of its sign where that is zero, or kOutOfRange where its magnitude
// rounds to 2^1024 or more. It checks the limits DigitsToRound states and
// gives kPastTheLimits where they are broken. Correct under any rounding
// mode the caller has set, the SSE control register alone included: where
// a quicker way would round in the caller's mode it takes MPFR's. The
// same number always gives the same result. MPFR's exponent range is set
// for the call where MPFR is asked and given back; the sticky flags,
// MPFR's and the floating-point exceptions', may be left raised. Does not
// throw; where MPFR rounds, it allocates one 53-bit number and frees it.
[[nodiscard]] RoundedNumber RoundDigits(const DigitsToRound& number) noexcept;

// `value` times 2^power, rounded to nearest even under any rounding mode
// the caller has set, the SSE control register alone included; an
// infinity of its sign where the product rounds to 2^1024 or more. The
// same exponent range and sticky flags as RoundDigits; a NaN or an
// infinity comes back as it is.
[[nodiscard]] double ScaleByPowerOfTwo(double value,
                                       std::int32_t power) noexcept;

}  // namespace numerics

#endif  // QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_
