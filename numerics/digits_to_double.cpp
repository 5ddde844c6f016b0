// The rounding stage: a short exact path for typed angles, std::from_chars
// for the normal form where it rounds once and to nearest, and MPFR
// wherever neither may be trusted, so that the result is the same double
// on every processor, library and rounding mode.
#include "numerics/digits_to_double.h"

#include <mpfr.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <tuple>

#include "numerics/double_rounding.h"

namespace numerics {
namespace {

// Numbers of up to this many digits are below 2^53, so exact doubles; so
// are the powers of ten up to 10^22.
constexpr std::size_t kExactDigits = 15;
constexpr std::int64_t kExactPowerOfTen = 22;

// Where a number's first digit stands at or past these powers, its outcome
// is certain without reading it: 2^1024 or more, or less than 2^-1075 (half
// the smallest subnormal), which rounds to zero. A hexadecimal first digit
// at 2^p gives a value in [2^p, 2^(p + 4)); a decimal one at 10^p one in
// [10^p, 10^(p + 1)), where 10^p is at least 8^p = 2^(3p) for p >= 0 and
// at most that for p <= 0.
using DoubleLimits = std::numeric_limits<double>;
constexpr std::int64_t kPastLargest = DoubleLimits::max_exponent;
constexpr std::int64_t kBelowHalfSmallest =
    DoubleLimits::min_exponent - DoubleLimits::digits - 1;
static_assert(kPastLargest == 1024 && kBelowHalfSmallest == -1075,
              "2^1024 is the first power of two past the largest double, "
              "2^-1075 half the smallest subnormal");
constexpr std::int64_t kHexOverflowPower = kPastLargest;
constexpr std::int64_t kHexZeroPower = kBelowHalfSmallest - 4;
constexpr std::int64_t kDecimalOverflowPower = (kPastLargest + 2) / 3;
constexpr std::int64_t kDecimalZeroPower = -((-kBelowHalfSmallest + 2) / 3) - 1;
static_assert(kHexZeroPower + 4 <= kBelowHalfSmallest,
              "a hexadecimal first digit at 2^kHexZeroPower or below gives "
              "less than 2^-1075");
static_assert(3 * kDecimalOverflowPower >= kPastLargest &&
                  3 * (kDecimalZeroPower + 1) <= kBelowHalfSmallest,
              "a decimal first digit at 10^kDecimalOverflowPower or above "
              "gives 2^1024 or more, one at 10^kDecimalZeroPower or below "
              "less than 2^-1075");
constexpr std::array<double, kExactPowerOfTen + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Room for the kept digits, a final 1, the exponent letter, the power and
// the NUL that MPFR needs.
using NormalForm = std::array<char, kKeptDecimalDigits + 32>;
static_assert(std::tuple_size_v<NormalForm> >=
                  kKeptDecimalDigits + 1 + 1 +
                      std::numeric_limits<std::int64_t>::digits10 + 2 + 1,
              "the normal form holds the kept digits, a final 1, the "
              "letter, any 64-bit power with its sign, and the NUL");

bool IsDigitOfBase(char c, bool hexadecimal) noexcept {
  if (static_cast<unsigned char>(c - '0') < 10) return true;
  const auto lower = static_cast<unsigned char>(c | 0x20);
  return hexadecimal && lower >= 'a' && lower <= 'f';
}

// Whether every character is a digit of the base. Decimal digits, up to
// 800 of them, go eight at a time: adding 0x46 carries a byte above '9'
// into its high bit, subtracting 0x30 does so for a byte below '0', and no
// byte borrows from its neighbour when none lies outside.
bool AllDigitsOfBase(std::string_view digits, bool hexadecimal) noexcept {
  const char* at = digits.data();
  const char* const end = at + digits.size();
  if (!hexadecimal) {
    for (; end - at >= 8; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      if ((((word + 0x4646464646464646) | (word - 0x3030303030303030)) &
           0x8080808080808080) != 0) {
        return false;
      }
    }
  }
  for (; at != end; ++at) {
    if (!IsDigitOfBase(*at, hexadecimal)) return false;
  }
  return true;
}

// The limits DigitsToRound states, which the arithmetic below relies on:
// the normal form's room, a power that cannot overflow, and a first digit
// that says where the number stands.
bool WithinLimits(const DigitsToRound& number) noexcept {
  const std::size_t most =
      number.hexadecimal ? kKeptHexDigits : kKeptDecimalDigits;
  if (number.digits.size() > most) return false;
  if (number.power > kLargestPower || number.power < -kLargestPower) {
    return false;
  }
  if (!number.digits.empty() && number.digits.front() == '0') return false;
  return AllDigitsOfBase(number.digits, number.hexadecimal);
}

// The sign goes on a magnitude (its sign bit clear) as a bit, not a
// branch: it is the least predictable part of a typed angle.
double Signed(bool negative, double magnitude) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               std::uint64_t{negative} << 63);
}

// One 53-bit MPFR number with the double's exponent range, rounded into the
// subnormals as a double would be, to nearest whatever the caller's
// rounding mode.
bool ReadWithMpfr(const char* text, bool hexadecimal,
                  double& magnitude) noexcept {
  const DoubleExponentRange range;
  mpfr_t value;
  mpfr_init2(value, kDoublePrecision);
  const int ternary =
      mpfr_strtofr(value, text, nullptr, hexadecimal ? 16 : 10, MPFR_RNDN);
  magnitude = range.ToDouble(value, ternary);
  const bool in_range = mpfr_inf_p(value) == 0 && mpfr_zero_p(value) == 0;
  mpfr_clear(value);
  return in_range;
}

// `value` times 2^power, rounded to nearest even whatever the caller's
// rounding mode.
double ScaleWithMpfr(double value, std::int32_t power) noexcept {
  const DoubleExponentRange range;
  mpfr_t scaled;
  mpfr_init2(scaled, kDoublePrecision);
  mpfr_set_d(scaled, value, MPFR_RNDN);  // exact: same precision
  const int ternary = mpfr_mul_2si(scaled, scaled, power, MPFR_RNDN);
  const double result = range.ToDouble(scaled, ternary);
  mpfr_clear(scaled);
  return result;
}

// Whether a library's reading of a nonzero normal form is a double the
// caller may take: positive and finite. An overflow reported as success
// with an infinity, or a NaN, would break the callers' promise of a finite
// in-range magnitude; a zero is left to MPFR, which decides whether the
// text is that small. Unused where from_chars never reads the normal form.
[[maybe_unused]] bool FiniteAndNonzero(double magnitude) noexcept {
  return magnitude > 0.0 && magnitude <= DoubleLimits::max();
}

// Reads "<digits>[1]<e or p><power>" correctly rounded; false when the
// value lies outside the double range, above or below. from_chars reads
// it where the library has it and the processor rounds once (it would
// round twice on x87), while the caller keeps rounding to nearest: some
// libraries read through the C library's strtod, which rounds in the
// caller's mode, hexadecimal text too. Its answer is taken only when it
// read the whole text and its value is a finite nonzero double; any other
// answer is MPFR's to give, since libraries differ at the range's edges
// (one reports inexact subnormals as out of range). A template: the
// from_chars call then depends on its parameter, so it is compiled only
// where the library has it.
template <typename Double>
bool ReadNormalForm(const char* first, const char* last, bool hexadecimal,
                    Double& magnitude) noexcept {
  if constexpr (kFromCharsReadsAngles) {
    if (RoundsToNearest()) {
      const auto parsed = std::from_chars(
          first, last, magnitude,
          hexadecimal ? std::chars_format::hex : std::chars_format::general);
      if (parsed.ec == std::errc{} && parsed.ptr == last &&
          FiniteAndNonzero(magnitude)) {
        return true;
      }
    }
  }
  return ReadWithMpfr(first, hexadecimal, magnitude);
}

}  // namespace

// 1. Digits or a power past the limits: refused, before any arithmetic.
// 2. No significant digit: a zero of the number's sign.
// 3. Few digits, none dropped, and a small power of ten: one exact
//    operation, rounded once and to nearest, at a fraction of from_chars'
//    cost for typed angles; only while the caller keeps the default
//    rounding mode, to nearest.
// 4. Far outside the double range the outcome is known without asking,
//    which also keeps the power small.
// 5. Otherwise the normal form: the kept digits read as an integer, a final
//    1 for dropped nonzero digits (where later digits would go, past as
//    many places as the kept count), then the power of 10 or 2 at that
//    last digit.
RoundedNumber RoundDigits(const DigitsToRound& number) noexcept {
  if (!WithinLimits(number)) return {0.0, RoundingError::kPastTheLimits};
  const RoundedNumber zero{Signed(number.negative, 0.0), RoundingError::kNone};
  const std::string_view digits = number.digits;
  if (digits.empty()) return zero;

  if (kDoubleOperationsRoundOnce && !number.hexadecimal &&
      !number.dropped_nonzero && digits.size() <= kExactDigits &&
      number.power >= -kExactPowerOfTen && number.power <= kExactPowerOfTen &&
      RoundsToNearest()) {
    // The sign goes on the integer, off the path the division waits on.
    std::int64_t significand = 0;
    for (const char digit : digits) {
      significand = significand * 10 + (digit - '0');
    }
    const auto mantissa =
        static_cast<double>(number.negative ? -significand : significand);
    const double scale = kPowersOfTen[static_cast<std::size_t>(
        number.power < 0 ? -number.power : number.power)];
    return {number.power < 0 ? mantissa / scale : mantissa * scale,
            RoundingError::kNone};
  }

  // The power at which the first digit stands: 10^leading, or in
  // hexadecimal 2^leading to 2^(leading + 4); then the power at the last
  // digit of the normal form.
  const auto count = static_cast<std::int64_t>(digits.size());
  std::int64_t leading = 0;
  std::int64_t power = 0;
  // A sticky digit stands past every halfway point's last digit: after
  // zeros up to the kept count, where fewer digits were given.
  const std::size_t padding =
      number.dropped_nonzero
          ? (number.hexadecimal ? kKeptHexDigits : kKeptDecimalDigits) -
                digits.size()
          : 0;
  const std::int64_t sticky_places =
      number.dropped_nonzero ? static_cast<std::int64_t>(padding) + 1 : 0;
  if (number.hexadecimal) {
    leading = number.power + 4 * (count - 1);
    if (leading >= kHexOverflowPower) return {0.0, RoundingError::kOutOfRange};
    if (leading <= kHexZeroPower) return zero;
    power = number.power - 4 * sticky_places;
  } else {
    leading = number.power + count - 1;
    if (leading >= kDecimalOverflowPower) {
      return {0.0, RoundingError::kOutOfRange};
    }
    if (leading <= kDecimalZeroPower) return zero;
    power = number.power - sticky_places;
  }

  NormalForm text;
  std::memcpy(text.data(), digits.data(), digits.size());
  std::size_t length = digits.size();
  if (number.dropped_nonzero) {
    std::memset(text.data() + length, '0', padding);
    length += padding;
    text[length++] = '1';
  }
  text[length++] = number.hexadecimal ? 'p' : 'e';
  const auto written =
      std::to_chars(text.data() + length, text.data() + text.size() - 1, power);
  *written.ptr = '\0';
  double magnitude = 0.0;
  if (!ReadNormalForm(text.data(), written.ptr, number.hexadecimal,
                      magnitude)) {
    return leading > 0 ? RoundedNumber{0.0, RoundingError::kOutOfRange} : zero;
  }
  return {Signed(number.negative, magnitude), RoundingError::kNone};
}

// Where the product is a normal double, ldexp gives it exactly, with
// nothing to round, in any mode; where it would round, into the subnormals
// or past the largest double, MPFR rounds it, whatever the caller's mode
// and however the C library rounds there.
double ScaleByPowerOfTwo(double value, std::int32_t power) noexcept {
  if (value == 0.0 || !std::isfinite(value)) return value;
  int exponent = 0;
  static_cast<void>(std::frexp(value, &exponent));  // value in [1/2, 1) * 2^e
  const std::int64_t scaled = std::int64_t{exponent} + power;
  if (scaled >= DoubleLimits::min_exponent &&
      scaled <= DoubleLimits::max_exponent) {
    return std::ldexp(value, power);
  }
  return ScaleWithMpfr(value, power);
}

}  // namespace numerics
