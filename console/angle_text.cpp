// The reading steps' parsed value, filled step by step, and its hand-over
// to numerics' rounding stage. Only a bounded normal form of the digits is
// kept, so the typed text may hold any number of digits and any exponent
// in the same memory; numerics/ rounds it (a short exact path for most
// typed angles, std::from_chars, or MPFR), and nothing here rounds.
#include "console/angle_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numerics/digits_to_double.h"

namespace console::angle {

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
// The hand-over to the rounding stage
// ---------------------------------------------------------------------------

AngleConversion RoundParsedAngle(const ParsedAngle& parsed) noexcept {
  if (parsed.error != AngleError::kNone) return {0.0, parsed.error};
  switch (parsed.kind) {
    case ParsedAngle::Kind::kNaN:
      return {std::numeric_limits<double>::quiet_NaN(), AngleError::kNone};
    case ParsedAngle::Kind::kInfinity:
      return {parsed.negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity(),
              AngleError::kNone};
    case ParsedAngle::Kind::kNumber:
      break;
  }
  const numerics::RoundedNumber number =
      numerics::RoundDigits({.digits = parsed.digits.View(),
                             .power = parsed.Power(),
                             .hexadecimal = parsed.hexadecimal,
                             .negative = parsed.negative,
                             .dropped_nonzero = parsed.dropped_nonzero});
  switch (number.error) {
    case numerics::RoundingError::kNone:
      break;
    case numerics::RoundingError::kOutOfRange:
      return {0.0, AngleError::kOutOfRange};
    case numerics::RoundingError::kPastTheLimits:
      // Never: the parsed value's types keep it within the limits. Were it
      // reached, the text was longer than the builder counts.
      return {0.0, AngleError::kTooLong};
  }
  if (!parsed.is_power_of_two) return {number.value, AngleError::kNone};
  return {numerics::ScaleByPowerOfTwo(number.value, parsed.power_of_two),
          AngleError::kNone};
}

}  // namespace console::angle
