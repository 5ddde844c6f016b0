// From the reading steps' characters to a correctly rounded double, in the
// order of angle_text.h: the parsed value filled step by step, then its
// rounding. Only a bounded normal form of the digits is kept; std::from_chars
// (MPFR on x87 and where the library lacks it) rounds it, so the typed text
// may hold any number of digits and any exponent in the same memory.
#include "console/angle_text.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "numerics/double_rounding.h"

namespace console::angle {

using numerics::DoubleExponentRange;
using numerics::kDoubleOperationsRoundOnce;
using numerics::kDoublePrecision;
using numerics::kFromCharsReadsAngles;
using numerics::RoundsToNearest;

// ---------------------------------------------------------------------------
// The parsed value, filled step by step
// ---------------------------------------------------------------------------

namespace {

// Whether the eight characters from `at` are all decimal digits: adding
// 0x46 carries a byte above '9' into its high bit, subtracting 0x30 does
// so for a byte below '0', and no byte borrows from its neighbour when
// none lies outside.
bool EightDecimalDigits(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  return (((word + 0x4646464646464646) | (word - 0x3030303030303030)) &
          kHighBits) == 0;
}

// Whether the eight characters from `at` are all hexadecimal digits. Each
// byte's low seven bits are compared with a range's ends with its high bit
// set (no borrow) or clear (no carry), so no byte's outcome crosses into
// its neighbour's; a byte with its high bit set is no digit. Letters are
// compared in lower case.
bool EightHexDigits(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x80 * kOnes;
  const auto outside = [](std::uint64_t bytes, unsigned first, unsigned last) {
    const std::uint64_t below = ~((bytes | kHighBits) - first * kOnes);
    const std::uint64_t above = bytes + (0x7F - last) * kOnes;
    return (below | above) & kHighBits;
  };
  const std::uint64_t low = word & ~kHighBits;
  return ((word & kHighBits) | (outside(low, '0', '9') &
                                outside(low | 0x20 * kOnes, 'a', 'f'))) == 0;
}

bool IsDecimalDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

// A digit of the text's base; for a decimal one, arithmetic is cheaper
// than the table.
bool IsDigit(char c, bool hexadecimal) noexcept {
  return hexadecimal ? kHexDigitsOnly.Contains(static_cast<unsigned char>(c))
                     : IsDecimalDigit(c);
}

}  // namespace

void ParsedAngleBuilder::NotANumber() noexcept {
  parsed_.kind = ParsedAngle::Kind::kNaN;
}

void ParsedAngleBuilder::Infinity() noexcept {
  parsed_.kind = ParsedAngle::Kind::kInfinity;
}

void ParsedAngleBuilder::PartialWord() noexcept {
  partial_word_ = true;
  NotDigit();
}

void ParsedAngleBuilder::Sign(char sign) noexcept {
  parsed_.negative = sign == '-';
  NotDigit();
}

// For the underscore rule the prefix counts as a digit: 0x_1p0 is 1.
void ParsedAngleBuilder::HexadecimalPrefix() noexcept {
  parsed_.hexadecimal = true;
  NotDigit();
  after_digit_ = true;
}

void ParsedAngleBuilder::MantissaDigits(std::string_view digits) noexcept {
  const char* at = digits.data();
  const char* const end = at + digits.size();
  while (at != end) {
    if (*at == '_') {
      Underscore();
      ++at;
      continue;
    }
    if (!IsDigit(*at, parsed_.hexadecimal)) {
      stray_digit_ = true;
      ++at;
      continue;
    }
    at = KeepDigits(at, end);
    any_mantissa_digit_ = true;
    Digit();
  }
}

// Takes the digits from `at` (a digit) up to the next character that is
// not one, or `end`:
// 1. Leading zeros only move the point.
// 2. The next digits are kept, up to 800 decimal or 16 hexadecimal ones in
//    all, eight at a time where they can.
// 3. Past those, a digit before the point still scales the value, and a
//    nonzero one is remembered.
const char* ParsedAngleBuilder::KeepDigits(const char* at,
                                           const char* end) noexcept {
  const bool hexadecimal = parsed_.hexadecimal;
  if (digit_count_ == 0) {
    const char* const zeros = at;
    while (at != end && *at == '0') ++at;
    if (point_) places_ -= at - zeros;
  }
  char* const kept_digits = buffer_.data();
  const std::size_t kept = hexadecimal ? kKeptHexDigits : kKeptDecimalDigits;
  std::size_t count = digit_count_;
  // One loop for each base's test, each with its test inlined.
  const auto keep_eights = [&](auto eight_digits) {
    while (end - at >= 8 && kept - count >= 8 && eight_digits(at)) {
      std::memcpy(kept_digits + count, at, 8);
      at += 8;
      count += 8;
    }
  };
  if (hexadecimal) {
    keep_eights([](const char* eight) { return EightHexDigits(eight); });
  } else {
    keep_eights([](const char* eight) { return EightDecimalDigits(eight); });
  }
  const char* const kept_end =
      at + std::min(static_cast<std::size_t>(end - at), kept - count);
  for (; at != kept_end && IsDigit(*at, hexadecimal); ++at) {
    kept_digits[count++] = *at;
  }
  if (point_) places_ -= static_cast<std::int64_t>(count - digit_count_);
  digit_count_ = count;
  const char* const dropped = at;
  for (; at != end && IsDigit(*at, hexadecimal); ++at) {
    if (*at != '0') parsed_.dropped_nonzero = true;
  }
  if (!point_) places_ += at - dropped;
  return at;
}

void ParsedAngleBuilder::Point() noexcept {
  point_ = true;
  NotDigit();
}

void ParsedAngleBuilder::ExponentLetter(char letter) noexcept {
  exponent_letter_ = letter;
  parsed_.is_power_of_two = letter == 'p' && !parsed_.hexadecimal;
  NotDigit();
}

void ParsedAngleBuilder::ExponentSign(char sign) noexcept {
  exponent_negative_ = sign == '-';
  NotDigit();
}

// The exponent's digits are decimal in either base; its value stops
// growing at the cap.
void ParsedAngleBuilder::ExponentDigits(std::string_view digits) noexcept {
  if (parsed_.is_power_of_two) {
    PowerOfTwoDigits(digits);
    return;
  }
  const std::int64_t cap =
      parsed_.hexadecimal ? kBinaryExponentCap : kDecimalExponentCap;
  for (const char c : digits) {
    if (c == '_') {
      Underscore();
      continue;
    }
    if (!IsDecimalDigit(c)) {
      stray_digit_ = true;
      continue;
    }
    if (exponent_magnitude_ < cap) {
      exponent_magnitude_ = exponent_magnitude_ * 10 + (c - '0');
    }
    exponent_digit_ = true;
    Digit();
  }
}

// After the p of the power-of-two form: decimal digits only.
void ParsedAngleBuilder::PowerOfTwoDigits(std::string_view digits) noexcept {
  for (const char c : digits) {
    if (!IsDecimalDigit(c)) {  // an underscore, or worse
      power_of_two_valid_ = false;
      stray_digit_ = stray_digit_ || c != '_';
      continue;
    }
    exponent_digit_ = true;
    exponent_magnitude_ =
        std::min(exponent_magnitude_ * 10 + (c - '0'), kPowerOfTwoCap);
  }
}

// A character other than a digit or an underscore: an underscore just
// before it was misplaced.
void ParsedAngleBuilder::NotDigit() noexcept {
  if (after_underscore_) underscores_between_digits_ = false;
  after_underscore_ = false;
  after_digit_ = false;
}

// A digit settles an underscore before it.
void ParsedAngleBuilder::Digit() noexcept {
  after_underscore_ = false;
  after_digit_ = true;
}

void ParsedAngleBuilder::Underscore() noexcept {
  if (!after_digit_) underscores_between_digits_ = false;
  after_underscore_ = true;
  after_digit_ = false;
}

// The rules of the number's form that no step can check alone, checked in
// this fixed order, not in the order the text breaks them: a partial word
// before a complete one, characters handed over as digits that are none, the
// underscores (one still waiting for a digit at the end among them), a word
// left incomplete, the digits, the exponent letter and what must follow it.
// The calculator never shows which error it was (ScanOperands folds them all
// into kMalformedAngle); the order is a promise to ConvertAngleText's
// callers, who get one error for a text that breaks several rules.
AngleError ParsedAngleBuilder::Verdict() const noexcept {
  // "ninf" holds the first letter of nan before a complete inf.
  if (parsed_.kind != ParsedAngle::Kind::kNumber) {
    return partial_word_ ? AngleError::kStrayCharacters : AngleError::kNone;
  }
  if (stray_digit_) return AngleError::kStrayCharacters;
  if (!underscores_between_digits_ || after_underscore_) {
    return AngleError::kMisplacedUnderscore;
  }
  if (partial_word_) return AngleError::kStrayCharacters;
  if (!any_mantissa_digit_) return AngleError::kNoDigits;
  if (exponent_letter_ == 'P' && !parsed_.hexadecimal) {
    return AngleError::kStrayCharacters;
  }
  if (parsed_.is_power_of_two) {
    const std::int64_t power = SignedExponent();
    const bool in_range = power >= std::numeric_limits<std::int32_t>::min() &&
                          power <= std::numeric_limits<std::int32_t>::max();
    return exponent_digit_ && power_of_two_valid_ && in_range
               ? AngleError::kNone
               : AngleError::kBadPowerOfTwoExponent;
  }
  if (exponent_letter_ != '\0' && !exponent_digit_) {
    return AngleError::kExponentWithoutDigits;
  }
  if (parsed_.hexadecimal && exponent_letter_ == '\0') {
    return AngleError::kMissingBinaryExponent;
  }
  return AngleError::kNone;
}

std::int64_t ParsedAngleBuilder::SignedExponent() const noexcept {
  return exponent_negative_ ? -exponent_magnitude_ : exponent_magnitude_;
}

// The power counts digit places; a hexadecimal one is four binary places.
// The exponent counts in the power's own base, or apart in the power-of-two
// form. Only parsed_ is written, from the other fields, so a second call
// gives the same value.
const ParsedAngle& ParsedAngleBuilder::Finish() & noexcept {
  parsed_.digits = KeptDigits(buffer_, digit_count_);
  parsed_.error = Verdict();
  if (parsed_.error != AngleError::kNone) return parsed_;
  const std::int64_t exponent = SignedExponent();
  parsed_.power_ = parsed_.hexadecimal ? 4 * places_ : places_;
  if (parsed_.is_power_of_two) {
    parsed_.power_of_two = static_cast<std::int32_t>(exponent);
  } else {
    parsed_.power_ += exponent;
  }
  return parsed_;
}

// ---------------------------------------------------------------------------
// Rounding the parsed value
// ---------------------------------------------------------------------------

namespace {

// Numbers of up to this many digits are below 2^53, so exact doubles; so
// are the powers of ten up to 10^22.
constexpr std::size_t kExactDigits = 15;
constexpr std::int64_t kExactPowerOfTen = 22;
// The short path reads the kept digits as the whole number: it may, since
// digits are dropped only once kKeptDecimalDigits are kept, more than it
// takes.
static_assert(kKeptDecimalDigits > kExactDigits,
              "a number the short path takes has had no digit dropped");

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
using NormalForm = std::array<char, std::tuple_size_v<DigitBuffer> + 32>;
static_assert(std::tuple_size_v<NormalForm> >=
                  kKeptDecimalDigits + 1 + 1 +
                      std::numeric_limits<std::int64_t>::digits10 + 2 + 1,
              "the normal form holds the kept digits, a final 1, the "
              "letter, any 64-bit power with its sign, and the NUL");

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

// Reads "<digits>[1]<e or p><power>" correctly rounded; false when the
// value lies outside the double range, above or below. from_chars reads
// it where the library has it and the processor rounds once (it would
// round twice on x87), while the caller keeps rounding to nearest: some
// libraries read through the C library's strtod, which rounds in the
// caller's mode, hexadecimal text too. Its answer is taken only when it
// read the whole text and found it in range; any other answer is MPFR's
// to give, since libraries differ at the range's edges (one reports every
// subnormal as out of range). A template: the from_chars call then
// depends on its parameter, so it is compiled only where the library has
// it.
template <typename Double>
bool ReadNormalForm(const char* first, const char* last, bool hexadecimal,
                    Double& magnitude) noexcept {
  if constexpr (kFromCharsReadsAngles) {
    if (RoundsToNearest()) {
      const auto parsed = std::from_chars(
          first, last, magnitude,
          hexadecimal ? std::chars_format::hex : std::chars_format::general);
      if (parsed.ec == std::errc{} && parsed.ptr == last) return true;
    }
  }
  return ReadWithMpfr(first, hexadecimal, magnitude);
}

// 1. No significant digit: a zero of the text's sign.
// 2. Few digits and a small power of ten: one exact operation, rounded once
//    and to nearest, at a fraction of from_chars' cost for typed angles;
//    only while the caller keeps the default rounding mode, to nearest.
// 3. Far outside the double range the outcome is known without asking,
//    which also keeps the power small.
// 4. Otherwise the normal form: the kept digits read as an integer, a final
//    1 for dropped nonzero digits (where later digits would go), then the
//    power of 10 or 2 at that last digit.
AngleConversion RoundNumber(const ParsedAngle& parsed) noexcept {
  const AngleConversion zero{Signed(parsed.negative, 0.0), AngleError::kNone};
  const std::string_view digits = parsed.digits.View();
  if (digits.empty()) return zero;

  if (kDoubleOperationsRoundOnce && !parsed.hexadecimal &&
      digits.size() <= kExactDigits && parsed.Power() >= -kExactPowerOfTen &&
      parsed.Power() <= kExactPowerOfTen && RoundsToNearest()) {
    // The sign goes on the integer, off the path the division waits on.
    std::int64_t significand = 0;
    for (const char digit : digits) {
      significand = significand * 10 + (digit - '0');
    }
    const auto mantissa =
        static_cast<double>(parsed.negative ? -significand : significand);
    const double scale = kPowersOfTen[static_cast<std::size_t>(
        parsed.Power() < 0 ? -parsed.Power() : parsed.Power())];
    return {parsed.Power() < 0 ? mantissa / scale : mantissa * scale,
            AngleError::kNone};
  }

  // The power at which the first digit stands: 10^leading, or in
  // hexadecimal 2^leading to 2^(leading + 4); then the power at the last
  // digit of the normal form.
  const auto count = static_cast<std::int64_t>(digits.size());
  std::int64_t leading = 0;
  std::int64_t power = 0;
  if (parsed.hexadecimal) {
    leading = parsed.Power() + 4 * (count - 1);
    if (leading >= kHexOverflowPower) return {0.0, AngleError::kOutOfRange};
    if (leading <= kHexZeroPower) return zero;
    power = parsed.Power() - (parsed.dropped_nonzero ? 4 : 0);
  } else {
    leading = parsed.Power() + count - 1;
    if (leading >= kDecimalOverflowPower) {
      return {0.0, AngleError::kOutOfRange};
    }
    if (leading <= kDecimalZeroPower) return zero;
    power = parsed.Power() - (parsed.dropped_nonzero ? 1 : 0);
  }

  NormalForm text;
  std::memcpy(text.data(), digits.data(), digits.size());
  std::size_t length = digits.size();
  if (parsed.dropped_nonzero) text[length++] = '1';
  text[length++] = parsed.hexadecimal ? 'p' : 'e';
  const auto written =
      std::to_chars(text.data() + length, text.data() + text.size() - 1, power);
  *written.ptr = '\0';
  double magnitude = 0.0;
  if (!ReadNormalForm(text.data(), written.ptr, parsed.hexadecimal,
                      magnitude)) {
    return leading > 0 ? AngleConversion{0.0, AngleError::kOutOfRange} : zero;
  }
  return {Signed(parsed.negative, magnitude), AngleError::kNone};
}

// `value` (finite) times 2^power, rounded to nearest even. Where the
// product is a normal double, ldexp gives it exactly, with nothing to
// round; where it would round, into the subnormals or past the largest
// double, MPFR rounds it, whatever the caller's mode and however the C
// library rounds there.
double ScaleByPowerOfTwo(double value, std::int32_t power) noexcept {
  if (value == 0.0) return value;
  int exponent = 0;
  static_cast<void>(std::frexp(value, &exponent));  // value in [1/2, 1) * 2^e
  const std::int64_t scaled = std::int64_t{exponent} + power;
  if (scaled >= DoubleLimits::min_exponent &&
      scaled <= DoubleLimits::max_exponent) {
    return std::ldexp(value, power);
  }
  return ScaleWithMpfr(value, power);
}

}  // namespace

AngleConversion RoundParsedAngle(const ParsedAngle& parsed) noexcept {
  if (parsed.error != AngleError::kNone) return {0.0, parsed.error};
  switch (parsed.kind) {
    case ParsedAngle::Kind::kNaN:
      return {std::numeric_limits<double>::quiet_NaN(), AngleError::kNone};
    case ParsedAngle::Kind::kInfinity:
      return {Signed(parsed.negative, std::numeric_limits<double>::infinity()),
              AngleError::kNone};
    case ParsedAngle::Kind::kNumber:
      break;
  }
  const AngleConversion number = RoundNumber(parsed);
  if (!parsed.is_power_of_two || number.error != AngleError::kNone) {
    return number;
  }
  return {ScaleByPowerOfTwo(number.value, parsed.power_of_two),
          AngleError::kNone};
}

}  // namespace console::angle

// ---------------------------------------------------------------------------
// The whole path over a text in memory
// ---------------------------------------------------------------------------

namespace console {
namespace {

// The reading steps' view of a text in memory.
class TextCharacters {
 public:
  explicit TextCharacters(std::string_view text) noexcept
      : at_(text.data()), end_(text.data() + text.size()) {}

  char Take(const angle::CharacterSet& set) noexcept {
    if (at_ == end_ || !Belongs(*at_, set)) return '\0';
    return *at_++;
  }

  // A text in memory hands over each run whole. Where the text is long,
  // four characters are tested per branch while four remain; the short
  // runs of a typed angle go one by one at once. 16 is past the few
  // digits a typed angle's runs hold, so those never pay for the wide test;
  // any bound gives the same result.
  angle::Run TakeRun(const angle::CharacterSet& set) noexcept {
    const char* const start = at_;
    if (end_ - at_ >= 16) {
      while (end_ - at_ >= 4 && FourBelong(at_, set)) at_ += 4;
    }
    while (at_ != end_ && Belongs(*at_, set)) ++at_;
    return {{start, static_cast<std::size_t>(at_ - start)}, true};
  }

  [[nodiscard]] bool AtEnd() const noexcept { return at_ == end_; }

 private:
  static bool Belongs(char c, const angle::CharacterSet& set) noexcept {
    return set.Contains(static_cast<unsigned char>(c));
  }

  static bool FourBelong(const char* at,
                         const angle::CharacterSet& set) noexcept {
    const unsigned all =
        unsigned{Belongs(at[0], set)} & unsigned{Belongs(at[1], set)} &
        unsigned{Belongs(at[2], set)} & unsigned{Belongs(at[3], set)};
    return all != 0;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

// Inlined whole: for the few characters of a typed angle the calls would
// cost as much as the work.
[[gnu::flatten]] AngleConversion ConvertAngleText(
    std::string_view text) noexcept {
  if (angle::TooLongForArithmetic(text.size())) {
    return {0.0, AngleError::kTooLong};
  }
  TextCharacters characters(text);
  const AngleConversion conversion = angle::ReadAndRound(characters);
  if (!characters.AtEnd()) return {0.0, AngleError::kStrayCharacters};
  return conversion;
}

}  // namespace console
