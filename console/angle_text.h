// The angle's reading, from characters to the number that numerics/
// rounds: the reading steps, which alone decide which characters form the
// number text; and the parsed value they fill as they take characters,
// which RoundParsedAngle hands to numerics' rounding stage. The parsed
// value stands before the steps only because they call its builder.
// Shared by ScanOperands and ConvertAngleText; not for main. The examples
// in these comments run as tests, read from here by
// tests/contract_examples_test.cpp: write "1.5p3" is 12, the value as
// NumberText prints it (or its shortest digits as 1.2e1, or its exact
// decimal value), or "1e400" fails as kOutOfRange.
#ifndef QUORVAL_CONSOLE_ANGLE_TEXT_H_
#define QUORVAL_CONSOLE_ANGLE_TEXT_H_

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "console/angle_conversion.h"
#include "console/console.h"
#include "numerics/digits_to_double.h"
#include "numerics/eight_digits.h"

namespace console::angle {

// A set of ASCII characters as a table over every byte value: a test is
// one load, which matters in the digit loops of a long angle. Only ASCII
// members are accepted, so that a character the set contains is one byte
// and one code point alike; the sets are built at compile time, where a
// non-ASCII member stops the build.
class CharacterSet {
 public:
  explicit consteval CharacterSet(const char* members) noexcept {
    for (; *members != '\0'; ++members) {
      const auto member = static_cast<unsigned char>(*members);
      if (member >= 0x80) NotAscii();
      members_[member] = true;
    }
  }

  [[nodiscard]] constexpr bool Contains(unsigned char c) const noexcept {
    return members_[c];
  }

  // A code point, not its low byte: U+0135 is not the digit 5.
  [[nodiscard]] constexpr bool Contains(char32_t c) const noexcept {
    return c < members_.size() && members_[c];
  }

 private:
  // Not constexpr: reached during constant evaluation, it fails the build.
  static void NotAscii() noexcept {}

  std::array<bool, 256> members_{};
};

inline constexpr CharacterSet kLetterN("nN");
inline constexpr CharacterSet kLetterA("aA");
inline constexpr CharacterSet kLetterI("iI");
inline constexpr CharacterSet kLetterF("fF");
inline constexpr CharacterSet kSigns("+-");
inline constexpr CharacterSet kZero("0");
inline constexpr CharacterSet kLetterX("xX");
inline constexpr CharacterSet kPoint(".");
inline constexpr CharacterSet kDecimalDigits("0123456789_");
inline constexpr CharacterSet kHexDigits("0123456789abcdefABCDEF_");
inline constexpr CharacterSet kDecimalExponentLetters("eEpP");
inline constexpr CharacterSet kHexExponentLetters("pP");
// The digits alone, which the parsed value checks each character against.
inline constexpr CharacterSet kHexDigitsOnly("0123456789abcdefABCDEF");

// The longest text whose digit places the parsed value counts exactly; a
// longer one fails as kTooLong before a character is read. ScanOperands
// reads far fewer characters in one call.
inline constexpr std::uint64_t kLongestAngleText = std::uint64_t{1} << 40;
static_assert(kCharacterLimit < kLongestAngleText,
              "every text ScanOperands reads is short enough to count");

// Whether a text of `length` characters is longer than kLongestAngleText;
// a length of 32 bits never is.
template <typename Length>
[[nodiscard]] constexpr bool TooLongForArithmetic(Length length) noexcept {
  if constexpr (std::numeric_limits<Length>::digits < 41) {
    static_assert(std::numeric_limits<Length>::max() < kLongestAngleText,
                  "a length of this type is never too long to count");
    return false;
  } else {
    return length > kLongestAngleText;
  }
}

// The builder keeps as many digits as the rounding stage takes, and
// stands for the nonzero ones it drops with a sticky digit.
using numerics::kKeptDecimalDigits;
using numerics::kKeptHexDigits;
// A decimal exponent's digits are accumulated only while its magnitude is
// below this value; later digits are ignored, so "1e0000000000000000005"
// is 100000 and "1e1000000" fails as kOutOfRange, read as 1e10000. This is
// the input rule, and it changes values on purpose: the mantissa's digits
// still move the power, so a long text can bring a capped exponent back
// into range and then reads as another number than it is:
// "0.<10004 zeros>1e1000000" is 1e-5 (its value is 10^989995) and
// "1<10004 zeros>e-1000000" is 10000. Rounding gives the double nearest to
// the text as so read.
inline constexpr std::int64_t kDecimalExponentCap = 10000;
// A binary exponent, unlike a decimal one, only saturates where the
// outcome is already certain: beyond what the digit places of the longest
// text can bring back, so the result overflows or vanishes there anyway.
inline constexpr std::int64_t kBinaryExponentCap = std::int64_t{1} << 48;
static_assert(kBinaryExponentCap - 4 * std::int64_t{kLongestAngleText} > 2000,
              "a saturated binary exponent stays more than 2000 binary "
              "places past the double range, whatever the digits' places");
// The integer after the p of the power-of-two form is a 32-bit one; its
// magnitude stops growing just past that range.
inline constexpr std::int64_t kPowerOfTwoCap = (std::int64_t{1} << 31) + 1;
// The power a parsed value can reach: four binary places for each character
// of the longest text, plus the largest exponent a cap lets through.
inline constexpr std::int64_t kLargestPower =
    4 * std::int64_t{kLongestAngleText} + 10 * kBinaryExponentCap;
static_assert(kLargestPower <= numerics::kLargestPower,
              "every power a parsed value holds is one the rounding stage "
              "takes");
static_assert(kBinaryExponentCap > kDecimalExponentCap,
              "kLargestPower, counted with the binary cap, bounds the "
              "decimal power too");

// Room for the kept digits. It lives outside the builder, which then holds
// scalars only, and a compiler can keep those in registers as the digits
// go by.
using DigitBuffer = std::array<char, kKeptDecimalDigits>;

class ParsedAngleBuilder;

// A number's kept digits: at most kKeptDecimalDigits of them, which is what
// rounding makes room for. Only the builder, which keeps no more, makes
// them; any other KeptDigits is empty.
class KeptDigits {
 public:
  KeptDigits() noexcept = default;

  [[nodiscard]] std::string_view View() const noexcept { return view_; }

  // The builder checked each digit as it kept it, and an empty KeptDigits
  // has none: the word the rounding stage takes for them.
  [[nodiscard]] numerics::DigitsCheckedBy<KeptDigits> Checked() const noexcept {
    return {};
  }

 private:
  friend class ParsedAngleBuilder;
  KeptDigits(const DigitBuffer& buffer, std::size_t count) noexcept
      : view_(buffer.data(), count) {}

  std::string_view view_;
};

// The number text as the reading steps found it, reduced to what rounding
// needs, in the same memory for a text of any length. It views the digits
// in its builder's buffer, so it is never copied: it is only ever the
// builder's own, seen through the reference that Finish gives.
struct ParsedAngle {
  enum class Kind : unsigned char { kNumber, kInfinity, kNaN };

  ParsedAngle() noexcept = default;
  ParsedAngle(const ParsedAngle&) = delete;
  ParsedAngle& operator=(const ParsedAngle&) = delete;

  // The rule the text broke; where it broke several, the one that the
  // builder's verdict checks first, whichever comes first in the text:
  // "in_5", "i1_" and "0x_" fail as kMisplacedUnderscore, not for a partial
  // word or a missing digit.
  AngleError error = AngleError::kNone;
  Kind kind = Kind::kNumber;
  bool negative = false;
  bool hexadecimal = false;
  // A number's magnitude: its `digits`, read as an integer in the text's
  // base, times 10 (decimal) or 2 (hexadecimal) to the power Power(); when
  // `dropped_nonzero`, nonzero digits followed the kept ones. The first
  // kept digit is nonzero: leading zeros only move the power. In the
  // power-of-two form (a decimal text whose exponent letter is a lower-case
  // p) that magnitude is rounded to a double first, then multiplied by 2 to
  // the power `power_of_two` and rounded again: two roundings, so
  // "1.4999999999999999999p-1074" is 1e-323 (1.5 times 2^-1074, a tie that
  // goes to the even 2^-1073), not the nearest double to the text, 5e-324.
  KeptDigits digits;
  bool dropped_nonzero = false;
  bool is_power_of_two = false;
  std::int32_t power_of_two = 0;

  // At most kLargestPower in magnitude: only the builder sets it.
  [[nodiscard]] std::int64_t Power() const noexcept { return power_; }

 private:
  friend class ParsedAngleBuilder;
  std::int64_t power_ = 0;
};

// Fills a ParsedAngle from what each reading step took. A step hands over
// a run of digits in as many pieces as it likes; a character that is not a
// digit of the text's base (or an underscore) makes the text fail as
// kStrayCharacters. Finish gives the verdict of the number's grammar on
// what was handed over; the parsed value's digits stay in `buffer`, which
// must outlive the builder (a temporary one is refused).
class ParsedAngleBuilder {
 public:
  explicit ParsedAngleBuilder(DigitBuffer& buffer) noexcept : buffer_(buffer) {}
  explicit ParsedAngleBuilder(DigitBuffer&& buffer) = delete;
  // A copy would write into the same buffer.
  ParsedAngleBuilder(const ParsedAngleBuilder&) = delete;
  ParsedAngleBuilder& operator=(const ParsedAngleBuilder&) = delete;

  void NotANumber() noexcept;
  void Infinity() noexcept;
  void PartialWord() noexcept;  // a word's first letters, not all of it
  void Sign(char sign) noexcept;
  void HexadecimalPrefix() noexcept;
  void MantissaDigits(std::string_view digits) noexcept;  // underscores too
  void Point() noexcept;
  void ExponentLetter(char letter) noexcept;
  void ExponentSign(char sign) noexcept;
  void ExponentDigits(std::string_view digits) noexcept;  // underscores too

  // The parsed value, which lives as long as the builder. Calling it again
  // gives the same value: it derives the value afresh from what the steps
  // handed over and changes none of that.
  [[nodiscard]] const ParsedAngle& Finish() & noexcept;
  const ParsedAngle& Finish() && = delete;

 private:
  void Digit() noexcept;
  void NotDigit() noexcept;
  void Underscore() noexcept;
  const char* KeepDigits(const char* at, const char* end) noexcept;
  void PowerOfTwoDigits(std::string_view digits) noexcept;
  [[nodiscard]] std::int64_t SignedExponent() const noexcept;
  [[nodiscard]] AngleError Verdict() const noexcept;

  DigitBuffer& buffer_;
  std::size_t digit_count_ = 0;
  // The power of the kept digits, in digit places of the text's base.
  std::int64_t places_ = 0;
  ParsedAngle parsed_;
  bool partial_word_ = false;
  bool stray_digit_ = false;
  bool any_mantissa_digit_ = false;
  bool point_ = false;
  char exponent_letter_ = '\0';
  bool exponent_negative_ = false;
  bool exponent_digit_ = false;
  std::int64_t exponent_magnitude_ = 0;
  bool power_of_two_valid_ = true;
  // Underscores: each must follow a digit (or the 0x prefix) and precede
  // one; those after the p of the power-of-two form are the power's fault.
  bool underscores_between_digits_ = true;
  bool after_digit_ = false;
  bool after_underscore_ = false;
};

// A piece of a run of characters of one set, and whether the run ends
// with it.
struct Run {
  std::string_view characters;
  bool complete = false;
};

// Where the reading steps take their characters from: a text in memory
// (ConvertAngleText) or standard input (ScanOperands).
//   Take(set): the next character if it is in the set, else 0 (and nothing
//     is taken);
//   TakeRun(set): the next piece of the run of characters in the set
//     (perhaps empty), complete at the run's end.
// Neither throws: a source that fails says so apart, after the steps.
template <typename Characters>
concept AngleCharacters = requires(Characters& text, const CharacterSet& set) {
  { text.Take(set) } noexcept -> std::same_as<char>;
  { text.TakeRun(set) } noexcept -> std::same_as<Run>;
};

// The reading steps: the one statement of which characters form the
// number text. Each step takes a character only if it belongs to the
// step's set; the first one that does not is left for the next step. No
// step requires a character, so the text may be empty.
template <AngleCharacters Characters>
void ReadAngleText(Characters& text, ParsedAngleBuilder& builder) noexcept {
  // 1. The not-a-number word; complete, it ends the text.
  if (text.Take(kLetterN) != '\0') {
    if (text.Take(kLetterA) != '\0' && text.Take(kLetterN) != '\0') {
      builder.NotANumber();
      return;
    }
    builder.PartialWord();
  }
  // 2. Sign.
  if (const char sign = text.Take(kSigns)) builder.Sign(sign);
  // 3. The infinity word; of the word infinity only inf is taken.
  if (text.Take(kLetterI) != '\0') {
    if (text.Take(kLetterN) != '\0' && text.Take(kLetterF) != '\0') {
      builder.Infinity();
      return;
    }
    builder.PartialWord();
  }
  // 4. Prefix: 0x makes the text hexadecimal; a lone 0 stays as a digit.
  bool hexadecimal = false;
  if (text.Take(kZero) != '\0') {
    hexadecimal = text.Take(kLetterX) != '\0';
    if (hexadecimal) {
      builder.HexadecimalPrefix();
    } else {
      builder.MantissaDigits("0");
    }
  }
  const CharacterSet& digits = hexadecimal ? kHexDigits : kDecimalDigits;
  // 5. Digits.
  for (Run run; !run.complete;) {
    run = text.TakeRun(digits);
    builder.MantissaDigits(run.characters);
  }
  // 6. Point and fraction digits.
  if (text.Take(kPoint) != '\0') {
    builder.Point();
    for (Run run; !run.complete;) {
      run = text.TakeRun(digits);
      builder.MantissaDigits(run.characters);
    }
  }
  // 7. Exponent letter, sign and digits.
  if (const char letter = text.Take(hexadecimal ? kHexExponentLetters
                                                : kDecimalExponentLetters)) {
    builder.ExponentLetter(letter);
    if (const char sign = text.Take(kSigns)) builder.ExponentSign(sign);
    for (Run run; !run.complete;) {
      run = text.TakeRun(kDecimalDigits);
      builder.ExponentDigits(run.characters);
    }
  }
}

// The double nearest to the parsed value (ties to even; in the power-of-two
// form, the two roundings described there), or the error the text or its
// size gives, whatever the caller's rounding mode: numerics' RoundDigits
// and ScaleByPowerOfTwo round it. The parsed value holds a decimal
// exponent as kDecimalExponentCap lets it through, so this is the double
// nearest to the text as so read. The digits never outgrow the room the
// rounding stage has for them, and the power never exceeds kLargestPower:
// their types admit no more, so the stage never finds them past its
// limits; the builder checked each digit as it kept it, and KeptDigits
// gives the stage that word, so it does not check them again. The same
// value always gives the same result. Of shared state,
// wherever MPFR rounds (reading the digits, or scaling the power-of-two
// form's product) its exponent range is set for the call and given back;
// the sticky flags, MPFR's and the floating-point exceptions', may be left
// raised.
[[nodiscard]] AngleConversion RoundParsedAngle(
    const ParsedAngle& parsed) noexcept;

// The whole path: the reading steps over `text`, then the rounding of what
// they took. The caller judges what the steps left untaken.
template <AngleCharacters Characters>
[[nodiscard]] AngleConversion ReadAndRound(Characters& text) noexcept {
  DigitBuffer digits;
  ParsedAngleBuilder builder(digits);
  ReadAngleText(text, builder);
  return RoundParsedAngle(builder.Finish());
}

// ---------------------------------------------------------------------------
// The parsed value, filled step by step, and its hand-over to numerics'
// rounding stage. Defined here, where ConvertAngleText inlines them all: a
// typed angle is a few characters long, and a call per step would cost
// about as much as the step. Only a bounded normal form of the digits is
// kept, so the typed text may hold any number of digits and any exponent
// in the same memory; nothing here rounds.
// ---------------------------------------------------------------------------

namespace detail {

inline bool IsDecimalDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

// A digit of the text's base; for a decimal one, arithmetic is cheaper
// than the table.
inline bool IsDigit(char c, bool hexadecimal) noexcept {
  return hexadecimal ? kHexDigitsOnly.Contains(static_cast<unsigned char>(c))
                     : IsDecimalDigit(c);
}

}  // namespace detail

inline void ParsedAngleBuilder::NotANumber() noexcept {
  parsed_.kind = ParsedAngle::Kind::kNaN;
}

inline void ParsedAngleBuilder::Infinity() noexcept {
  parsed_.kind = ParsedAngle::Kind::kInfinity;
}

inline void ParsedAngleBuilder::PartialWord() noexcept {
  partial_word_ = true;
  NotDigit();
}

inline void ParsedAngleBuilder::Sign(char sign) noexcept {
  parsed_.negative = sign == '-';
  NotDigit();
}

// For the underscore rule the prefix counts as a digit: 0x_1p0 is 1.
inline void ParsedAngleBuilder::HexadecimalPrefix() noexcept {
  parsed_.hexadecimal = true;
  NotDigit();
  after_digit_ = true;
}

inline void ParsedAngleBuilder::MantissaDigits(
    std::string_view digits) noexcept {
  const char* at = digits.data();
  const char* const end = at + digits.size();
  while (at != end) {
    if (*at == '_') {
      Underscore();
      ++at;
      continue;
    }
    if (!detail::IsDigit(*at, parsed_.hexadecimal)) {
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
inline const char* ParsedAngleBuilder::KeepDigits(const char* at,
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
    keep_eights(
        [](const char* eight) { return numerics::EightHexDigits(eight); });
  } else {
    keep_eights(
        [](const char* eight) { return numerics::EightDecimalDigits(eight); });
  }
  const char* const kept_end =
      at + std::min(static_cast<std::size_t>(end - at), kept - count);
  for (; at != kept_end && detail::IsDigit(*at, hexadecimal); ++at) {
    kept_digits[count++] = *at;
  }
  if (point_) places_ -= static_cast<std::int64_t>(count - digit_count_);
  digit_count_ = count;
  const char* const dropped = at;
  for (; at != end && detail::IsDigit(*at, hexadecimal); ++at) {
    if (*at != '0') parsed_.dropped_nonzero = true;
  }
  if (!point_) places_ += at - dropped;
  return at;
}

inline void ParsedAngleBuilder::Point() noexcept {
  point_ = true;
  NotDigit();
}

inline void ParsedAngleBuilder::ExponentLetter(char letter) noexcept {
  exponent_letter_ = letter;
  parsed_.is_power_of_two = letter == 'p' && !parsed_.hexadecimal;
  NotDigit();
}

inline void ParsedAngleBuilder::ExponentSign(char sign) noexcept {
  exponent_negative_ = sign == '-';
  NotDigit();
}

// The exponent's digits are decimal in either base; its value stops
// growing at the cap.
inline void ParsedAngleBuilder::ExponentDigits(
    std::string_view digits) noexcept {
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
    if (!detail::IsDecimalDigit(c)) {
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
inline void ParsedAngleBuilder::PowerOfTwoDigits(
    std::string_view digits) noexcept {
  for (const char c : digits) {
    if (!detail::IsDecimalDigit(c)) {  // an underscore, or worse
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
inline void ParsedAngleBuilder::NotDigit() noexcept {
  if (after_underscore_) underscores_between_digits_ = false;
  after_underscore_ = false;
  after_digit_ = false;
}

// A digit settles an underscore before it.
inline void ParsedAngleBuilder::Digit() noexcept {
  after_underscore_ = false;
  after_digit_ = true;
}

inline void ParsedAngleBuilder::Underscore() noexcept {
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
inline AngleError ParsedAngleBuilder::Verdict() const noexcept {
  // "ninf" fails as kStrayCharacters, for the first letter of nan before a
  // complete inf.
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

inline std::int64_t ParsedAngleBuilder::SignedExponent() const noexcept {
  return exponent_negative_ ? -exponent_magnitude_ : exponent_magnitude_;
}

// The power counts digit places; a hexadecimal one is four binary places.
// The exponent counts in the power's own base, or apart in the power-of-two
// form. Only parsed_ is written, from the other fields, so a second call
// gives the same value.
inline const ParsedAngle& ParsedAngleBuilder::Finish() & noexcept {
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

inline AngleConversion RoundParsedAngle(const ParsedAngle& parsed) noexcept {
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
                             .dropped_nonzero = parsed.dropped_nonzero},
                            parsed.digits.Checked());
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

#endif  // QUORVAL_CONSOLE_ANGLE_TEXT_H_
