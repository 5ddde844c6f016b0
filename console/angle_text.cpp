// Converts the collected angle text to a double. The text is lexed into its
// parts first; the significant digits are then handed to std::from_chars in a
// bounded normal form, which keeps its correct rounding while the typed text
// may hold any number of digits and any exponent.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "console/console.h"

namespace console {
namespace {

bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) noexcept {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsSign(char c) noexcept { return c == '+' || c == '-'; }

char LowerCase(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) noexcept {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerCase(text[i]) != word[i]) return false;
  }
  return true;
}

std::size_t SignLength(std::string_view text) noexcept {
  return (!text.empty() && IsSign(text[0])) ? 1 : 0;
}

bool IsHexadecimal(std::string_view text) noexcept {
  const std::size_t at = SignLength(text);
  return text.size() >= at + 2 && text[at] == '0' &&
         (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// Every underscore must sit between two digits; a 0x prefix counts as a digit
// on its left, and a to f count as digits only in hexadecimal text.
bool UnderscoresBetweenDigits(std::string_view text) noexcept {
  const bool hexadecimal = IsHexadecimal(text);
  const std::size_t body = SignLength(text) + (hexadecimal ? 2 : 0);
  const auto is_digit = [hexadecimal](char c) {
    return hexadecimal ? IsHexDigit(c) : IsDecimalDigit(c);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '_') continue;
    const bool after_digit =
        (hexadecimal && i == body) || (i > body && is_digit(text[i - 1]));
    const bool before_digit = i + 1 < text.size() && is_digit(text[i + 1]);
    if (!after_digit || !before_digit) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Lexing: sign, mantissa (digits with at most one point) and exponent.
// ---------------------------------------------------------------------------

struct NumberParts {
  bool negative = false;
  std::string_view mantissa;  // digits, underscores and at most one point
  std::int64_t exponent = 0;  // of ten for decimal text, of two for hex
};

struct [[nodiscard]] LexResult {
  NumberParts parts;
  AngleError error = AngleError::kNone;
};

// Reads digits, underscores and one point from `at`; returns the digit count.
std::size_t LexMantissa(std::string_view text, std::size_t& at,
                        bool hexadecimal) noexcept {
  std::size_t digits = 0;
  bool seen_point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (hexadecimal ? IsHexDigit(c) : IsDecimalDigit(c)) {
      ++digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (c != '_') {
      break;
    }
  }
  return digits;
}

// Reads an optional sign and decimal digits (underscores skipped). The value
// stops growing once it reaches `cap`; returns false without a digit.
bool LexExponent(std::string_view text, std::size_t& at, std::int64_t cap,
                 std::int64_t& exponent) noexcept {
  bool negative = false;
  if (at < text.size() && IsSign(text[at])) negative = text[at++] == '-';
  bool any_digit = false;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsDecimalDigit(c)) {
      any_digit = true;
      if (value < cap) value = value * 10 + (c - '0');
    } else if (c != '_') {
      break;
    }
  }
  exponent = negative ? -value : value;
  return any_digit;
}

// A decimal exponent stops accumulating once it reaches this value.
constexpr std::int64_t kDecimalExponentCap = 10000;
// Binary exponents saturate far beyond any digit count a text can hold, so
// the result is already certain to overflow or vanish there.
constexpr std::int64_t kBinaryExponentCap = std::int64_t{1} << 48;

LexResult LexDecimal(std::string_view text) noexcept {
  LexResult result;
  std::size_t at = SignLength(text);
  result.parts.negative = at == 1 && text[0] == '-';
  const std::size_t start = at;
  if (LexMantissa(text, at, false) == 0) {
    // Letters of a partly taken word ("na5") are stray, not just missing.
    result.error = at == text.size() ? AngleError::kNoDigits
                                     : AngleError::kStrayCharacters;
    return result;
  }
  result.parts.mantissa = text.substr(start, at - start);
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (!LexExponent(text, at, kDecimalExponentCap, result.parts.exponent)) {
      result.error = AngleError::kExponentWithoutDigits;
      return result;
    }
  }
  if (at != text.size()) result.error = AngleError::kStrayCharacters;
  return result;
}

LexResult LexHexadecimal(std::string_view text) noexcept {
  LexResult result;
  std::size_t at = SignLength(text);
  result.parts.negative = at == 1 && text[0] == '-';
  at += 2;  // the 0x prefix
  const std::size_t start = at;
  if (LexMantissa(text, at, true) == 0) {
    result.error = AngleError::kNoDigits;
    return result;
  }
  result.parts.mantissa = text.substr(start, at - start);
  if (at == text.size()) {
    result.error = AngleError::kMissingBinaryExponent;
    return result;
  }
  if (text[at] != 'p' && text[at] != 'P') {
    result.error = AngleError::kStrayCharacters;
    return result;
  }
  ++at;
  if (!LexExponent(text, at, kBinaryExponentCap, result.parts.exponent)) {
    result.error = AngleError::kExponentWithoutDigits;
    return result;
  }
  if (at != text.size()) result.error = AngleError::kStrayCharacters;
  return result;
}

// ---------------------------------------------------------------------------
// Converting: significant digits in a bounded normal form, then from_chars.
// ---------------------------------------------------------------------------

// Decimal: 767 significant digits decide any rounding between doubles; more
// are kept, and a final 1 stands for whatever nonzero digits were dropped.
constexpr std::size_t kKeptDecimalDigits = 800;
// Hexadecimal: 16 digits hold at least 61 bits, past the 53 and a guard bit.
constexpr std::size_t kKeptHexDigits = 16;

struct SignificantDigits {
  std::array<char, kKeptDecimalDigits + 1> digits{};
  std::size_t count = 0;
  // Power of the base of the first significant digit (without the exponent).
  std::int64_t leading_power = 0;
};

// Returns false when every digit is zero.
bool ExtractSignificant(std::string_view mantissa, std::size_t keep,
                        SignificantDigits& out) noexcept {
  std::int64_t integer_digits = 0;  // digits before the point
  std::int64_t position = 0;        // index among all digits
  bool seen_point = false;
  bool found = false;
  bool dropped_nonzero = false;
  std::int64_t first = 0;
  for (const char c : mantissa) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (c == '_') continue;
    if (!seen_point) ++integer_digits;
    if (!found && c == '0') {
      ++position;
      continue;
    }
    if (!found) {
      found = true;
      first = position;
    }
    if (out.count < keep) {
      out.digits[out.count++] = c;
    } else if (c != '0') {
      dropped_nonzero = true;
    }
    ++position;
  }
  if (!found) return false;
  // The digits dropped after the kept ones still count for the magnitude.
  out.leading_power = integer_digits - 1 - first;
  if (dropped_nonzero) out.digits[out.count++] = '1';
  return true;
}

double Signed(bool negative, double magnitude) noexcept {
  return negative ? -magnitude : magnitude;
}

// Writes "<digits><letter><exponent>", where the digits are read as an
// integer, and converts it. `leading` is the power of the base's exponent
// letter at which the first digit stands, used to tell overflow from
// underflow when from_chars reports the value out of range.
AngleConversion ConvertNormalForm(const SignificantDigits& significant,
                                  std::int64_t integer_exponent, bool negative,
                                  bool leading_is_positive,
                                  std::chars_format format, char letter) {
  std::array<char, kKeptDecimalDigits + 32> text{};
  std::size_t length = 0;
  for (std::size_t i = 0; i < significant.count; ++i) {
    text[length++] = significant.digits[i];
  }
  text[length++] = letter;
  const auto [end, error] = std::to_chars(
      text.data() + length, text.data() + text.size(), integer_exponent);
  (void)error;  // an int64 always fits
  double magnitude = 0.0;
  const auto parsed = std::from_chars(text.data(), end, magnitude, format);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (leading_is_positive) return {0.0, AngleError::kOutOfRange};
    return {Signed(negative, 0.0), AngleError::kNone};
  }
  return {Signed(negative, magnitude), AngleError::kNone};
}

AngleConversion ConvertDecimalParts(const NumberParts& parts) {
  SignificantDigits significant;
  if (!ExtractSignificant(parts.mantissa, kKeptDecimalDigits, significant)) {
    return {Signed(parts.negative, 0.0), AngleError::kNone};
  }
  const std::int64_t leading = significant.leading_power + parts.exponent;
  // Doubles lie between 4.9e-324 and 1.8e308: beyond a margin the outcome is
  // known without asking from_chars (and its exponent stays small).
  if (leading > 400) return {0.0, AngleError::kOutOfRange};
  if (leading < -400) return {Signed(parts.negative, 0.0), AngleError::kNone};
  const auto digit_count = static_cast<std::int64_t>(significant.count);
  return ConvertNormalForm(significant, leading - digit_count + 1,
                           parts.negative, leading > 0,
                           std::chars_format::general, 'e');
}

AngleConversion ConvertHexadecimalParts(const NumberParts& parts) {
  SignificantDigits significant;
  if (!ExtractSignificant(parts.mantissa, kKeptHexDigits, significant)) {
    return {Signed(parts.negative, 0.0), AngleError::kNone};
  }
  // Power of two at which the first hexadecimal digit's lowest bit stands.
  const std::int64_t leading = 4 * significant.leading_power + parts.exponent;
  if (leading > 1100) return {0.0, AngleError::kOutOfRange};
  if (leading < -1200) return {Signed(parts.negative, 0.0), AngleError::kNone};
  const auto digit_count = static_cast<std::int64_t>(significant.count);
  return ConvertNormalForm(significant, leading - 4 * (digit_count - 1),
                           parts.negative, leading > 0, std::chars_format::hex,
                           'p');
}

// Words, then decimal or hexadecimal text; underscores already checked.
AngleConversion ConvertNumber(std::string_view text) {
  if (!UnderscoresBetweenDigits(text)) {
    return {0.0, AngleError::kMisplacedUnderscore};
  }
  const std::size_t sign = SignLength(text);
  if (EqualsIgnoringCase(text.substr(sign), "inf")) {
    const double infinity = std::numeric_limits<double>::infinity();
    return {Signed(sign == 1 && text[0] == '-', infinity), AngleError::kNone};
  }
  if (EqualsIgnoringCase(text, "nan")) {
    return {std::numeric_limits<double>::quiet_NaN(), AngleError::kNone};
  }
  if (IsHexadecimal(text)) {
    const LexResult lexed = LexHexadecimal(text);
    if (lexed.error != AngleError::kNone) return {0.0, lexed.error};
    return ConvertHexadecimalParts(lexed.parts);
  }
  const LexResult lexed = LexDecimal(text);
  if (lexed.error != AngleError::kNone) return {0.0, lexed.error};
  return ConvertDecimalParts(lexed.parts);
}

// The integer after a lower-case p: a sign and digits only, in 32 bits.
bool ParsePowerOfTwoExponent(std::string_view text, int& exponent) noexcept {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && IsSign(text[0])) ++at;
  if (at == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (!IsDecimalDigit(text[at])) return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > std::int64_t{1} << 31) return false;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) return false;
  exponent = static_cast<int>(value);
  return true;
}

}  // namespace

AngleConversion ConvertAngleText(std::string_view text) {
  const std::size_t p = text.find('p');
  const bool power_of_two_form =
      p != std::string_view::npos &&
      text.find_first_of("xX") == std::string_view::npos;
  if (!power_of_two_form) return ConvertNumber(text);

  const AngleConversion mantissa = ConvertNumber(text.substr(0, p));
  if (mantissa.error != AngleError::kNone) return mantissa;
  int exponent = 0;
  if (!ParsePowerOfTwoExponent(text.substr(p + 1), exponent)) {
    return {0.0, AngleError::kBadPowerOfTwoExponent};
  }
  // ldexp rounds once, to nearest even, into the subnormals or to infinity.
  return {std::ldexp(mantissa.value, exponent), AngleError::kNone};
}

}  // namespace console
