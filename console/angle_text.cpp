// Converts the angle's number text to a double while it is read. Only a
// bounded normal form of the digits is kept; it goes to std::from_chars (to
// MPFR where doubles are evaluated wider), which rounds it correctly, so the
// typed text may hold any number of digits and any exponent in constant
// memory.
#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#if FLT_EVAL_METHOD != 0
#include <mpfr.h>
#endif

#include "console/console.h"

namespace console {
namespace {

bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Whether the eight characters from `at` are all 0 to 9: each byte's high
// nibble must be 3 both as it is and after adding 6 (which carries for
// 0x3a and up). A carry out of a byte only comes from a byte that fails.
bool EightDecimalDigits(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t kHighNibbles = 0xf0f0f0f0f0f0f0f0;
  constexpr std::uint64_t kSixes = 0x0606060606060606;
  constexpr std::uint64_t kThrees = 0x3333333333333333;
  return ((word & kHighNibbles) | (((word + kSixes) & kHighNibbles) >> 4)) ==
         kThrees;
}

bool IsHexLetter(char c) noexcept {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsHexDigit(char c) noexcept { return IsDecimalDigit(c) || IsHexLetter(c); }

bool IsSign(char c) noexcept { return c == '+' || c == '-'; }

char LowerCase(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

double Signed(bool negative, double magnitude) noexcept {
  return negative ? -magnitude : magnitude;
}

// A decimal exponent stops accumulating once it reaches this value.
constexpr std::int64_t kDecimalExponentCap = 10000;
// Binary exponents saturate far beyond any digit count a text can hold, so
// the result is already certain to overflow or vanish there.
constexpr std::int64_t kBinaryExponentCap = std::int64_t{1} << 48;
using detail::kKeptDecimalDigits;
using detail::kKeptHexDigits;

#if FLT_EVAL_METHOD == 0
// Numbers of up to this many digits are below 2^53, so exact doubles; so
// are the powers of ten up to 10^22.
constexpr std::size_t kExactDigits = 15;
constexpr std::int64_t kExactPowerOfTen = 22;
constexpr std::array<double, kExactPowerOfTen + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
#endif

// Reads the normal form "<digits>[1]<e or p><power>" (NUL-terminated at
// `last`) into `magnitude`, correctly rounded; false when the value is out of
// the double range, too large or too small.
#if FLT_EVAL_METHOD == 0
bool ReadNormalForm(const char* first, const char* last, bool hexadecimal,
                    double& magnitude) noexcept {
  const auto parsed = std::from_chars(
      first, last, magnitude,
      hexadecimal ? std::chars_format::hex : std::chars_format::general);
  return parsed.ec != std::errc::result_out_of_range;
}
#else
// Where doubles are evaluated wider (x87), from_chars may round twice: its
// short texts go through one multiplication or division in the wider
// format. MPFR rounds once, into the double's range and subnormals.
bool ReadNormalForm(const char* first, const char* /*last*/, bool hexadecimal,
                    double& magnitude) noexcept {
  const mpfr_exp_t saved_min = mpfr_get_emin();
  const mpfr_exp_t saved_max = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t value;
  mpfr_init2(value, 53);
  const int ternary =
      mpfr_strtofr(value, first, nullptr, hexadecimal ? 16 : 10, MPFR_RNDN);
  mpfr_subnormalize(value, ternary, MPFR_RNDN);
  magnitude = mpfr_get_d(value, MPFR_RNDN);
  const bool in_range = mpfr_inf_p(value) == 0 && mpfr_zero_p(value) == 0;
  mpfr_clear(value);
  mpfr_set_emin(saved_min);
  mpfr_set_emax(saved_max);
  return in_range;
}
#endif

// The integer after the p of the power-of-two form is a 32-bit one.
constexpr std::int64_t kPowerMagnitudeLimit = std::int64_t{1} << 31;

}  // namespace

// The grammar of one number, in its order: each phase takes what it can and
// hands over to the next, so the usual texts run straight through. Whatever
// a phase does not take goes to AddOther: underscores, words, the p of the
// power-of-two form, and the characters that reject the text. Typed angles
// are a few characters long, so the calls in here are inlined (flatten):
// they would otherwise cost as much as the work.
[[gnu::flatten]] void AngleTextConverter::Add(
    std::string_view characters) noexcept {
  const char* at = characters.data();
  const char* const end = at + characters.size();
  while (at != end) {
    switch (phase_) {
      case Phase::kStart:
        if (IsSign(*at)) {
          sign_ = true;
          negative_ = *at == '-';
          AfterOther(false);
          phase_ = Phase::kBodyStart;
          if (++at == end) return;
        }
        [[fallthrough]];
      case Phase::kBodyStart:
        if (*at == '0') {
          at = AddMantissaDigits(at, at + 1);
          phase_ = Phase::kLeadingZero;  // 0x may follow
          if (at == end) return;
        } else if (!IsDecimalDigit(*at) && *at != '.') {
          break;
        } else {
          phase_ = Phase::kMantissa;
        }
        [[fallthrough]];
      case Phase::kLeadingZero:
        if (phase_ == Phase::kLeadingZero && (*at == 'x' || *at == 'X')) {
          any_x_ = true;
          hexadecimal_ = true;
          any_digit_ = false;  // the 0 was the prefix's
          AfterOther(true);    // a digit, should an underscore follow
          phase_ = Phase::kMantissa;
          if (++at == end) return;
        }
        phase_ = Phase::kMantissa;
        [[fallthrough]];
      case Phase::kMantissa:
        at = AddMantissaDigits(at, end);
        if (at == end) return;
        if (*at == '.' && !point_) {
          point_ = true;
          AfterOther(false);
          if (++at == end) return;
          at = AddMantissaDigits(at, end);
          if (at == end) return;
        }
        if (!any_digit_ || !(hexadecimal_ ? *at == 'p' || *at == 'P'
                                          : *at == 'e' || *at == 'E')) {
          break;
        }
        AfterOther(false);
        phase_ = Phase::kExponentStart;
        if (++at == end) return;
        [[fallthrough]];
      case Phase::kExponentStart:
        phase_ = Phase::kExponent;
        if (IsSign(*at)) {
          exponent_negative_ = *at == '-';
          AfterOther(false);
          if (++at == end) return;
        }
        [[fallthrough]];
      case Phase::kExponent:
        at = AddExponentDigits(at, end);
        if (at == end) return;
        break;
      case Phase::kRejected:
      case Phase::kPower:
        break;
    }
    AddOther(*at++);
  }
}

// After a character other than a digit or an underscore: an underscore
// before it was misplaced.
void AngleTextConverter::AfterOther(bool counts_as_digit) noexcept {
  if (after_underscore_) underscores_between_digits_ = false;
  after_underscore_ = false;
  after_digit_ = counts_as_digit;
}

// A digit settles an underscore before it.
void AngleTextConverter::AfterDigits() noexcept {
  after_underscore_ = false;
  after_digit_ = true;
}

const char* AngleTextConverter::AddMantissaDigits(const char* at,
                                                  const char* end) noexcept {
  const char* const start = at;
  at = hexadecimal_ ? KeepDigits(at, end, IsHexDigit, kKeptHexDigits)
                    : KeepDigits(at, end, IsDecimalDigit, kKeptDecimalDigits);
  if (at != start) {
    any_digit_ = true;
    AfterDigits();
  }
  return at;
}

// 1. Leading zeros only move the point.
// 2. The next digits are kept, up to `keep` of them.
// 3. Past those, a digit before the point still scales the value, and a
//    nonzero one is remembered.
template <typename IsDigit>
const char* AngleTextConverter::KeepDigits(const char* at, const char* end,
                                           IsDigit is_digit,
                                           std::size_t keep) noexcept {
  if (kept_count_ == 0) {
    const char* const zeros = at;
    while (at != end && *at == '0') ++at;
    if (point_) scale_ -= at - zeros;
  }
  std::size_t count = kept_count_;
  // Long decimal runs go eight digits at a time.
  if (!hexadecimal_) {
    while (end - at >= 8 && keep - count >= 8 && EightDecimalDigits(at)) {
      std::memcpy(kept_.data() + count, at, 8);
      at += 8;
      count += 8;
    }
  }
  while (at != end && count < keep && is_digit(*at)) kept_[count++] = *at++;
  if (point_) scale_ -= static_cast<std::int64_t>(count - kept_count_);
  kept_count_ = count;
  const char* const dropped = at;
  for (; at != end && is_digit(*at); ++at) {
    if (*at != '0') dropped_nonzero_ = true;
  }
  if (!point_) scale_ += at - dropped;
  return at;
}

// The exponent's digits are decimal in either base; its value stops growing
// at the cap.
const char* AngleTextConverter::AddExponentDigits(const char* at,
                                                  const char* end) noexcept {
  const char* const start = at;
  const std::int64_t cap =
      hexadecimal_ ? kBinaryExponentCap : kDecimalExponentCap;
  for (; at != end && IsDecimalDigit(*at); ++at) {
    if (exponent_ < cap) exponent_ = exponent_ * 10 + (*at - '0');
  }
  if (at != start) {
    exponent_digit_ = true;
    AfterDigits();
  }
  return at;
}

// 1. An x anywhere rules out the power-of-two form.
// 2. The underscore rule and the words are followed over the whole text.
// 3. At the first p of a text with no x so far, the part before it is
//    converted; what follows is read as the power of two, and also as part
//    of the whole text, which is the answer should an x still come.
// 4. An underscore is skipped where digits may stand; any other character
//    rejects the text as one number, with the error of the phase it meets.
void AngleTextConverter::AddOther(char c) noexcept {
  const bool splits = c == 'p' && !any_x_ && phase_ != Phase::kPower;
  if (splits) before_p_ = ConvertNumber({});
  if (c == 'x' || c == 'X') {
    any_x_ = true;
    if (phase_ == Phase::kPower) phase_ = Phase::kRejected;
  }
  if (c == '_') {
    any_underscore_ = true;
    if (!after_digit_) underscores_between_digits_ = false;
    after_underscore_ = true;
    after_digit_ = false;
  } else if (IsDecimalDigit(c) || (hexadecimal_ && IsHexLetter(c))) {
    AfterDigits();
  } else {
    AfterOther(false);
  }

  if (phase_ == Phase::kStart || phase_ == Phase::kBodyStart) {
    // A sign may stand before inf, not before nan.
    const char lower = LowerCase(c);
    if (lower == 'i') {
      word_ = "inf";
    } else if (lower == 'n' && phase_ == Phase::kStart) {
      word_ = "nan";
    }
    word_letters_ = 1;
  } else if (word_ != nullptr) {
    if (word_letters_ < 3 && LowerCase(c) == word_[word_letters_]) {
      ++word_letters_;
    } else {
      word_ = nullptr;
    }
  }

  switch (phase_) {
    case Phase::kStart:
    case Phase::kBodyStart:
    case Phase::kLeadingZero:
    case Phase::kMantissa:
      if (c == '_') {
        phase_ = Phase::kMantissa;
      } else {
        Reject(!any_digit_ && hexadecimal_ ? AngleError::kNoDigits
                                           : AngleError::kStrayCharacters);
      }
      break;
    case Phase::kExponentStart:
    case Phase::kExponent:
      if (c == '_') {
        phase_ = Phase::kExponent;
      } else {
        Reject(exponent_digit_ ? AngleError::kStrayCharacters
                               : AngleError::kExponentWithoutDigits);
      }
      break;
    case Phase::kPower:
      AddToPower(c);
      return;
    case Phase::kRejected:
      break;
  }
  // The p has rejected the whole text as one number; its error stays.
  if (splits) phase_ = Phase::kPower;
}

// An optional sign, then decimal digits and nothing else.
void AngleTextConverter::AddToPower(char c) noexcept {
  if (IsDecimalDigit(c)) {
    power_digit_ = true;
    power_ = std::min(power_ * 10 + (c - '0'), kPowerMagnitudeLimit + 1);
  } else if (power_empty_ && IsSign(c)) {
    power_negative_ = c == '-';
  } else {
    power_valid_ = false;
  }
  power_empty_ = false;
}

void AngleTextConverter::Reject(AngleError error) noexcept {
  error_ = error;
  phase_ = Phase::kRejected;
}

AngleConversion AngleTextConverter::Convert(
    std::string_view added) const noexcept {
  if (phase_ != Phase::kPower) return ConvertNumber(added);
  if (before_p_.error != AngleError::kNone) return before_p_;
  const std::int64_t power = power_negative_ ? -power_ : power_;
  if (!power_valid_ || !power_digit_ ||
      power < std::numeric_limits<std::int32_t>::min() ||
      power > std::numeric_limits<std::int32_t>::max()) {
    return {0.0, AngleError::kBadPowerOfTwoExponent};
  }
  // ldexp rounds once, to nearest even, into the subnormals or to infinity.
  return {std::ldexp(before_p_.value, static_cast<int>(power)),
          AngleError::kNone};
}

// Underscores first, then the words, then the number's own grammar.
AngleConversion AngleTextConverter::ConvertNumber(
    std::string_view added) const noexcept {
  if (!underscores_between_digits_ || after_underscore_) {
    return {0.0, AngleError::kMisplacedUnderscore};
  }
  if (word_ != nullptr && word_letters_ == 3) {
    if (word_[0] == 'n') {
      return {std::numeric_limits<double>::quiet_NaN(), AngleError::kNone};
    }
    return {Signed(negative_, std::numeric_limits<double>::infinity()),
            AngleError::kNone};
  }
  switch (phase_) {
    case Phase::kStart:
    case Phase::kBodyStart:
      return {0.0, AngleError::kNoDigits};
    case Phase::kLeadingZero:
      break;
    case Phase::kMantissa:
      if (!any_digit_) return {0.0, AngleError::kNoDigits};
      if (hexadecimal_) return {0.0, AngleError::kMissingBinaryExponent};
      break;
    case Phase::kExponentStart:
    case Phase::kExponent:
      if (!exponent_digit_) return {0.0, AngleError::kExponentWithoutDigits};
      break;
    case Phase::kRejected:
    case Phase::kPower:
      return {0.0, error_};
  }
  return ConvertDigits(added);
}

// Few digits and a small power of ten convert with one exact operation;
// otherwise the typed text itself, or "<kept digits>[1]<letter><power>" (the
// digits read as an integer), goes to std::from_chars. Far outside the
// double range the outcome is known without asking, which also keeps the
// power small.
AngleConversion AngleTextConverter::ConvertDigits(
    std::string_view added) const noexcept {
  if (kept_count_ == 0) return {Signed(negative_, 0.0), AngleError::kNone};
  const std::int64_t exponent = exponent_negative_ ? -exponent_ : exponent_;
  // Where doubles are evaluated wider (x87), one multiplication or division
  // rounds twice, here and inside from_chars' own short-text path alike, so
  // there every text goes through the normal form to MPFR.
#if FLT_EVAL_METHOD == 0
  // An integer of up to 15 digits is an exact double, and so is a power of
  // ten up to 10^22: one multiplication or division, rounded once, is then
  // the correctly rounded value, at a fraction of from_chars' cost for typed
  // angles.
  if (!hexadecimal_ && kept_count_ <= kExactDigits) {
    const std::int64_t power = scale_ + exponent;
    if (power >= -kExactPowerOfTen && power <= kExactPowerOfTen) {
      std::uint64_t digits = 0;
      for (std::size_t i = 0; i < kept_count_; ++i) {
        digits = digits * 10 + static_cast<std::uint64_t>(kept_[i] - '0');
      }
      const auto mantissa = static_cast<double>(digits);
      const double scale =
          kPowersOfTen[static_cast<std::size_t>(power < 0 ? -power : power)];
      return {
          Signed(negative_, power < 0 ? mantissa / scale : mantissa * scale),
          AngleError::kNone};
    }
  }
  // The text as typed, but for the sign and 0x, which from_chars does not
  // take; should it report the value out of range (or not read it whole),
  // the normal form below tells overflow from underflow.
  if (!added.empty() && added.size() <= kKeptDecimalDigits &&
      !any_underscore_ && exponent_ < kDecimalExponentCap) {
    added.remove_prefix((sign_ ? 1U : 0U) + (hexadecimal_ ? 2U : 0U));
    double magnitude = 0.0;
    const auto parsed = std::from_chars(
        added.data(), added.data() + added.size(), magnitude,
        hexadecimal_ ? std::chars_format::hex : std::chars_format::general);
    if (parsed.ec == std::errc() && parsed.ptr == added.data() + added.size()) {
      return {Signed(negative_, magnitude), AngleError::kNone};
    }
  }
#else
  (void)added;
#endif
  const AngleConversion zero{Signed(negative_, 0.0), AngleError::kNone};
  const auto count = static_cast<std::int64_t>(kept_count_);
  // The power of two (hexadecimal) or of ten at which the first digit stands.
  std::int64_t leading = 0;
  std::int64_t power = 0;
  if (hexadecimal_) {
    leading = 4 * (scale_ + count - 1) + exponent;
    if (leading > 1100) return {0.0, AngleError::kOutOfRange};
    if (leading < -1200) return zero;
    power = 4 * scale_ + exponent - (dropped_nonzero_ ? 4 : 0);
  } else {
    leading = scale_ + count - 1 + exponent;
    if (leading > 400) return {0.0, AngleError::kOutOfRange};
    if (leading < -400) return zero;
    power = scale_ + exponent - (dropped_nonzero_ ? 1 : 0);
  }

  // The exponent goes after the digits, where later digits would go.
  char* const text = kept_.data();
  std::size_t length = kept_count_;
  if (dropped_nonzero_) text[length++] = '1';
  text[length++] = hexadecimal_ ? 'p' : 'e';
  // One byte stays free for the terminating NUL that MPFR needs.
  const auto written =
      std::to_chars(text + length, kept_.data() + kept_.size() - 1, power);
  *written.ptr = '\0';
  double magnitude = 0.0;
  if (!ReadNormalForm(text, written.ptr, hexadecimal_, magnitude)) {
    if (leading > 0) return {0.0, AngleError::kOutOfRange};
    return zero;
  }
  return {Signed(negative_, magnitude), AngleError::kNone};
}

// Inlined whole, like Add: for a few characters the calls cost as much as
// the work.
[[gnu::flatten]] AngleConversion ConvertAngleText(std::string_view text) {
  AngleTextConverter converter;
  converter.Add(text);
  return converter.Convert(text);
}

}  // namespace console
