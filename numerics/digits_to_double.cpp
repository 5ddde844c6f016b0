// The rounding stage: a short exact path for typed angles, integer
// arithmetic for hexadecimal digits, std::from_chars for a decimal normal
// form where it rounds once and to nearest, and MPFR wherever neither may
// be trusted, so that the result is the same double on every processor,
// library and rounding mode.
#include "numerics/digits_to_double.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <tuple>

#include "numerics/double_rounding.h"
#include "numerics/eight_digits.h"

namespace numerics {
namespace {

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
constexpr std::int64_t kSmallestSubnormalPower = kBelowHalfSmallest + 1;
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
// Room for the kept digits, a final 1, the exponent letter, the power and
// the NUL that MPFR needs.
using NormalForm = std::array<char, kKeptDecimalDigits + 32>;
static_assert(std::tuple_size_v<NormalForm> >=
                  kKeptDecimalDigits + 1 + 1 +
                      std::numeric_limits<std::int64_t>::digits10 + 2 + 1,
              "the normal form holds the kept digits, a final 1, the "
              "letter, any 64-bit power with its sign, and the NUL");

// Whether every character is a digit of the base, the first one nonzero:
// eight at a time while eight remain, the rest one by one.
bool DigitsOfBase(std::string_view digits, bool hexadecimal) noexcept {
  if (!digits.empty() && digits.front() == '0') return false;
  const char* at = digits.data();
  const char* const end = at + digits.size();
  for (; end - at >= 8; at += 8) {
    if (!(hexadecimal ? EightHexDigits(at) : EightDecimalDigits(at))) {
      return false;
    }
  }
  for (; at != end; ++at) {
    const auto lower = static_cast<unsigned char>(*at | 0x20);
    const bool digit = static_cast<unsigned char>(*at - '0') < 10 ||
                       (hexadecimal && lower >= 'a' && lower <= 'f');
    if (!digit) return false;
  }
  return true;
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
bool ReadWithMpfr(const char* text, double& magnitude) noexcept {
  const DoubleExponentRange range;
  mpfr_t value;
  mpfr_init2(value, kDoublePrecision);
  const int ternary = mpfr_strtofr(value, text, nullptr, 10, MPFR_RNDN);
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

// Reads "<digits>[1]e<power>" correctly rounded; false when the value
// lies outside the double range, above or below. from_chars reads it
// where the library has it and the processor rounds once (it would round
// twice on x87), while the caller keeps rounding to nearest: some
// libraries read through the C library's strtod, which rounds in the
// caller's mode. Its answer is taken only when it
// read the whole text and its value is a finite nonzero double; any other
// answer is MPFR's to give, since libraries differ at the range's edges
// (one reports inexact subnormals as out of range). A template: the
// from_chars call then depends on its parameter, so it is compiled only
// where the library has it.
template <typename Double>
bool ReadNormalForm(const char* first, const char* last,
                    Double& magnitude) noexcept {
  if constexpr (kFromCharsReadsAngles) {
    if (RoundsToNearest()) {
      const auto parsed =
          std::from_chars(first, last, magnitude, std::chars_format::general);
      if (parsed.ec == std::errc{} && parsed.ptr == last &&
          FiniteAndNonzero(magnitude)) {
        return true;
      }
    }
  }
  return ReadWithMpfr(first, magnitude);
}

// The magnitude of hexadecimal digits times 2^power, just above that
// where `sticky` (by less than any halfway point's distance), rounded to
// nearest even; nothing where that is 2^1024 or more. The first digit is
// nonzero and stands above 2^kHexZeroPower. Their bits are the number's
// own: at most 16 digits make a 64-bit integer, and integer arithmetic
// rounds it to a double's 53 bits (fewer among the subnormals), so no
// processor, library or rounding mode takes part.
// 1. The digits as an integer; the power of its leading bit.
// 2. The last bit a double keeps: 52 places below the leading one, or the
//    smallest subnormal's, 2^-1074.
// 3. The bits below it, against half its place: above rounds up, below
//    down, and exactly half to the even neighbour unless sticky.
// 4. The bits of the double: a subnormal's significand as it is, or a
//    normal's biased exponent and fraction; one carried past 2^1024 is
//    out of range.
std::optional<double> RoundHexadecimal(std::string_view digits,
                                       std::int64_t power,
                                       bool sticky) noexcept {
  static_assert(4 * kKeptHexDigits <= 64,
                "the kept hexadecimal digits fit a 64-bit integer");
  std::uint64_t significand = 0;
  for (const char digit : digits) {
    const unsigned c = static_cast<unsigned char>(digit);
    const unsigned value = c <= '9' ? c - '0' : (c | 0x20U) - 'a' + 10;
    significand = significand << 4 | value;
  }
  constexpr int kFractionBits = DoubleLimits::digits - 1;  // 52
  const std::int64_t leading =
      power + static_cast<std::int64_t>(std::bit_width(significand)) - 1;
  const std::int64_t last =
      std::max<std::int64_t>(leading - kFractionBits, kSmallestSubnormalPower);
  // At most 67: the leading bit stands above 2^kHexZeroPower.
  const std::int64_t shift = last - power;
  std::uint64_t kept = 0;
  if (shift <= 0) {
    // Every bit kept: a sticky part lies below half the last place.
    kept = significand << -shift;
  } else if (shift <= 64) {
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t below =
        shift == 64 ? significand
                    : significand & ((std::uint64_t{1} << shift) - 1);
    kept = shift == 64 ? 0 : significand >> shift;
    if (below > half || (below == half && (sticky || (kept & 1) != 0))) {
      ++kept;
    }
  }  // else every bit lies below half the smallest subnormal: zero
  constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
  if (kept < kHiddenBit) return std::bit_cast<double>(kept);  // subnormal
  std::int64_t exponent = last + kFractionBits;
  if (kept == 2 * kHiddenBit) {  // carried to the next power of two
    kept = kHiddenBit;
    ++exponent;
  }
  if (exponent >= kPastLargest) return std::nullopt;
  const auto biased =
      static_cast<std::uint64_t>(exponent - DoubleLimits::min_exponent + 2);
  return std::bit_cast<double>(biased << kFractionBits | (kept - kHiddenBit));
}

}  // namespace

namespace detail {

// Round's steps 1, 2, 4 and 5 (digits_to_double.h).
RoundedNumber RoundPastTheShortPath(const DigitsToRound& number,
                                    bool check_digits) noexcept {
  // The count and the power bound the normal form's room and keep its
  // arithmetic from overflowing, so they are checked whatever the reader's
  // word.
  const std::size_t most =
      number.hexadecimal ? kKeptHexDigits : kKeptDecimalDigits;
  if (number.digits.size() > most || number.power > kLargestPower ||
      number.power < -kLargestPower) {
    return {0.0, RoundingError::kPastTheLimits};
  }
  if (check_digits && !DigitsOfBase(number.digits, number.hexadecimal)) {
    return {0.0, RoundingError::kPastTheLimits};
  }
  const RoundedNumber zero{Signed(number.negative, 0.0), RoundingError::kNone};
  const std::string_view digits = number.digits;
  if (digits.empty()) return zero;

  const auto count = static_cast<std::int64_t>(digits.size());
  if (number.hexadecimal) {
    // The first digit stands at 2^leading to 2^(leading + 4).
    const std::int64_t leading = number.power + 4 * (count - 1);
    if (leading >= kHexOverflowPower) return {0.0, RoundingError::kOutOfRange};
    if (leading <= kHexZeroPower) return zero;
    const std::optional<double> magnitude =
        RoundHexadecimal(digits, number.power, number.dropped_nonzero);
    if (!magnitude) return {0.0, RoundingError::kOutOfRange};
    return {Signed(number.negative, *magnitude), RoundingError::kNone};
  }

  // The first digit stands at 10^leading; the normal form's last digit at
  // 10^power. A sticky digit stands past every halfway point's last digit:
  // after zeros up to the kept count, where fewer digits were given.
  const std::int64_t leading = number.power + count - 1;
  if (leading >= kDecimalOverflowPower) {
    return {0.0, RoundingError::kOutOfRange};
  }
  if (leading <= kDecimalZeroPower) return zero;
  const std::size_t padding =
      number.dropped_nonzero ? kKeptDecimalDigits - digits.size() : 0;
  const std::int64_t power =
      number.power -
      (number.dropped_nonzero ? static_cast<std::int64_t>(padding) + 1 : 0);

  NormalForm text;
  std::memcpy(text.data(), digits.data(), digits.size());
  std::size_t length = digits.size();
  if (number.dropped_nonzero) {
    std::memset(text.data() + length, '0', padding);
    length += padding;
    text[length++] = '1';
  }
  text[length++] = 'e';
  const auto written =
      std::to_chars(text.data() + length, text.data() + text.size() - 1, power);
  *written.ptr = '\0';
  double magnitude = 0.0;
  if (!ReadNormalForm(text.data(), written.ptr, magnitude)) {
    return leading > 0 ? RoundedNumber{0.0, RoundingError::kOutOfRange} : zero;
  }
  return {Signed(number.negative, magnitude), RoundingError::kNone};
}

}  // namespace detail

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
