// The rounding stage of a number read from text: its significant digits,
// base, power and sign, as a reader found them, rounded to the nearest
// double. The reader decides which characters form the number; this stage
// sees only the plain struct below, so it includes nothing of any reader.
#ifndef QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_
#define QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "numerics/rounding_mode.h"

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
// Defined below, where a caller sees it: a typed angle's few digits take
// the short path, which costs about as much as a call.
[[nodiscard]] RoundedNumber RoundDigits(const DigitsToRound& number) noexcept;

// A reader's word that every digit it hands over is a digit of the base
// and the first one nonzero, each checked as the reader kept it. Only `Reader`
// can make one, so the word is that type's own; a reader that gives it spares
// RoundDigits a second pass over the digits.
template <typename Reader>
class DigitsCheckedBy {
 private:
  friend Reader;
  constexpr DigitsCheckedBy() noexcept = default;
};

// RoundDigits for digits their reader checked: the same result for digits
// that keep the reader's word, and the count and the power still checked.
// Digits that break the word give an unspecified result, never undefined
// behaviour.
template <typename Reader>
[[nodiscard]] RoundedNumber RoundDigits(
    const DigitsToRound& number, DigitsCheckedBy<Reader> checked) noexcept;

// `value` times 2^power, rounded to nearest even under any rounding mode
// the caller has set, the SSE control register alone included; an
// infinity of its sign where the product rounds to 2^1024 or more. The
// same exponent range and sticky flags as RoundDigits; a NaN or an
// infinity comes back as it is.
[[nodiscard]] double ScaleByPowerOfTwo(double value,
                                       std::int32_t power) noexcept;

namespace detail {

// Numbers of up to this many digits are below 2^53, so exact doubles; so
// are the powers of ten up to 10^22.
inline constexpr std::size_t kExactDigits = 15;
inline constexpr std::int64_t kExactPowerOfTen = 22;
inline constexpr std::array<double, kExactPowerOfTen + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// RoundDigits past its short path (steps 1, 2 and 4 to 6 below, in
// digits_to_double.cpp); where `check_digits`, every digit is checked.
[[nodiscard]] RoundedNumber RoundPastTheShortPath(const DigitsToRound& number,
                                                  bool check_digits) noexcept;

// Both RoundDigits; where `check_digits`, digits that break DigitsToRound's
// limits are refused.
// 1. A count of digits, a power or a digit past the limits: refused, before
//    any arithmetic.
// 2. No significant digit: a zero of the number's sign.
// 3. Few decimal digits, none dropped, and a small power of ten: one
//    exact operation on two exact doubles, whose result is the nearest
//    double only where the processor rounds a double operation once and
//    the compiled code rounds to nearest, the default mode; at a fraction
//    of from_chars' cost for typed angles. Taken first: its own
//    conditions keep the count and the power far inside the limits, and
//    the loop that reads the digits refuses any that is not one.
// 4. Far outside the double range the outcome is known without asking,
//    which also keeps the power small.
// 5. Otherwise, in hexadecimal, the digits' own bits rounded by integer
//    arithmetic; in decimal, the normal form: the kept digits read as an
//    integer, a final 1 for dropped nonzero digits (where later digits
//    would go, past as many places as the kept count), then the power of
//    10 at that last digit, read by std::from_chars or MPFR.
[[nodiscard]] inline RoundedNumber Round(const DigitsToRound& number,
                                         bool check_digits) noexcept {
  const std::string_view digits = number.digits;
  if (kDoubleOperationsRoundOnce && !number.hexadecimal &&
      !number.dropped_nonzero && !digits.empty() &&
      digits.size() <= kExactDigits && number.power >= -kExactPowerOfTen &&
      number.power <= kExactPowerOfTen &&
      !(check_digits && digits.front() == '0') && OperationsRoundToNearest()) {
    // The sign goes on the integer, off the path the division waits on.
    std::int64_t significand = 0;
    for (const char digit : digits) {
      const auto value = static_cast<unsigned char>(digit - '0');
      if (check_digits && value > 9) {
        return {0.0, RoundingError::kPastTheLimits};
      }
      significand = significand * 10 + value;
    }
    const auto mantissa =
        static_cast<double>(number.negative ? -significand : significand);
    const double scale = kPowersOfTen[static_cast<std::size_t>(
        number.power < 0 ? -number.power : number.power)];
    return {number.power < 0 ? mantissa / scale : mantissa * scale,
            RoundingError::kNone};
  }
  return RoundPastTheShortPath(number, check_digits);
}

}  // namespace detail

inline RoundedNumber RoundDigits(const DigitsToRound& number) noexcept {
  return detail::Round(number, true);
}

template <typename Reader>
RoundedNumber RoundDigits(const DigitsToRound& number,
                          DigitsCheckedBy<Reader> /*checked*/) noexcept {
  return detail::Round(number, false);
}

}  // namespace numerics

#endif  // QUORVAL_NUMERICS_DIGITS_TO_DOUBLE_H_
