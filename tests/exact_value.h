// A reference for correct rounding that shares nothing with the converter:
// the exact value of a plain number text as a fraction of two GMP integers,
// and whether a double is the one nearest to it. A double is, when the exact
// value lies strictly between the midpoints to its two neighbours, or on one
// of them and the double's last significand bit is 0 (ties to even). The
// power-of-two form is read as it is defined: its decimal part rounded to
// the nearest double, and that double times the power of two taken as the
// exact value to round once more. Used by the unit tests and by the
// scan_operands fuzz target.
#ifndef QUORVAL_TESTS_EXACT_VALUE_H_
#define QUORVAL_TESTS_EXACT_VALUE_H_

#include <gmp.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>

#include "console/angle_conversion.h"
#include "console/console.h"

namespace test_support {

// The bits of the largest finite double, and of +infinity, which stands for
// 2^1024 here: the next step up in the same spacing.
inline constexpr std::uint64_t kLargestFiniteBits = 0x7FEFFFFFFFFFFFFF;
inline constexpr std::uint64_t kTwoToThe1024Bits = 0x7FF0000000000000;

// Sets `value` to the nonnegative double with these bits (up to and
// including kTwoToThe1024Bits), from its significand and exponent fields.
inline void SetExactDouble(mpq_t value, std::uint64_t bits) {
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t field = bits >> 52;
  const std::uint64_t significand =
      (bits & kFractionMask) | (field == 0 ? 0 : std::uint64_t{1} << 52);
  const long power = field == 0 ? -1074 : static_cast<long>(field) - 1075;
  // In two halves: unsigned long may hold only 32 bits.
  mpz_ptr integer = mpq_numref(value);
  mpz_set_ui(integer, static_cast<unsigned long>(significand >> 32));
  mpz_mul_2exp(integer, integer, 32);
  mpz_add_ui(integer, integer,
             static_cast<unsigned long>(significand & 0xFFFFFFFF));
  mpz_set_ui(mpq_denref(value), 1);
  if (power >= 0) {
    mpq_mul_2exp(value, value, static_cast<mp_bitcnt_t>(power));
  } else {
    mpq_div_2exp(value, value, static_cast<mp_bitcnt_t>(-power));
  }
}

// Sets `midpoint` halfway between the nonnegative doubles with bits `low`
// and `low + 1`.
inline void SetMidpointAbove(mpq_t midpoint, std::uint64_t low) {
  mpq_t high;
  mpq_init(high);
  SetExactDouble(midpoint, low);
  SetExactDouble(high, low + 1);
  mpq_add(midpoint, midpoint, high);
  mpq_div_2exp(midpoint, midpoint, 1);
  mpq_clear(high);
}

// A plain number text read exactly: an optional sign, then decimal digits
// with an optional point and e exponent, or 0x and hexadecimal digits with an
// optional point and a required p exponent (a power of two), or decimal
// digits with an optional point, a lower-case p and a 32-bit integer (the
// power-of-two form). Exponents have at most six digits, the power-of-two
// form's ten. No underscores or words.
class ExactValue {
 public:
  explicit ExactValue(std::string_view text) {
    mpq_init(magnitude_);
    const std::size_t p = text.find('p');
    if (p != std::string_view::npos &&
        text.find_first_of("xX") == std::string_view::npos) {
      readable_ = ReadPowerOfTwoForm(text.substr(0, p), text.substr(p + 1));
    } else {
      readable_ = Read(text);
    }
  }
  ExactValue(const ExactValue&) = delete;
  ExactValue& operator=(const ExactValue&) = delete;
  ~ExactValue() { mpq_clear(magnitude_); }

  [[nodiscard]] bool Readable() const { return readable_; }

  // Whether correct rounding gives 2^1024 or more: the magnitude is at or
  // above the midpoint between the largest double (odd) and 2^1024. For the
  // power-of-two form, that of its decimal part.
  [[nodiscard]] bool Overflows() const {
    if (!readable_) return false;
    if (power_of_two_form_) return decimal_part_overflows_;
    return ReachesTwoToThe1024();
  }

  // The power-of-two form whose product rounds to 2^1024 or more: an
  // infinity, not an error.
  [[nodiscard]] bool RoundsToInfinity() const {
    return readable_ && power_of_two_form_ && !decimal_part_overflows_ &&
           ReachesTwoToThe1024();
  }

  [[nodiscard]] bool Negative() const { return negative_; }

  // Whether `value` is the nearest double, ties to even: its sign is the
  // text's (a zero's too) and the magnitude lies between the midpoints to
  // its neighbours, or on one of them with `value` even. Zero's neighbours
  // are the smallest subnormals of either sign.
  [[nodiscard]] bool RoundsTo(double value) const {
    if (!readable_ || Overflows() || RoundsToInfinity() ||
        !std::isfinite(value) || std::signbit(value) != negative_)
      return false;
    return NearestIs(value);
  }

 private:
  [[nodiscard]] bool ReachesTwoToThe1024() const {
    mpq_t limit;
    mpq_init(limit);
    SetMidpointAbove(limit, kLargestFiniteBits);
    const bool overflows = mpq_cmp(magnitude_, limit) >= 0;
    mpq_clear(limit);
    return overflows;
  }

  // The midpoints' verdict on a finite double of the text's sign.
  [[nodiscard]] bool NearestIs(double value) const {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(value));
    const bool even = (bits & 1) == 0;
    mpq_t midpoint;
    mpq_init(midpoint);
    bool inside = true;
    // Zero's lower midpoint, -2^-1075, lies below every magnitude.
    if (bits != 0) {
      SetMidpointAbove(midpoint, bits - 1);
      const int below = mpq_cmp(magnitude_, midpoint);
      inside = below > 0 || (below == 0 && even);
    }
    if (inside) {
      SetMidpointAbove(midpoint, bits);
      const int above = mpq_cmp(magnitude_, midpoint);
      inside = above < 0 || (above == 0 && even);
    }
    mpq_clear(midpoint);
    return inside;
  }

  static bool IsDigit(char c, bool hexadecimal) {
    return (c >= '0' && c <= '9') ||
           (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  }

  bool Read(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative_ = text[at++] == '-';
    }
    const bool hexadecimal = text.size() >= at + 2 && text[at] == '0' &&
                             (text[at + 1] == 'x' || text[at + 1] == 'X');
    if (hexadecimal) at += 2;
    std::string digits;
    long fraction_digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
      if (text[at] == '.' && !point) {
        point = true;
      } else if (IsDigit(text[at], hexadecimal)) {
        digits += text[at];
        if (point) ++fraction_digits;
      } else {
        break;
      }
    }
    if (digits.empty()) return false;

    long exponent = 0;
    const bool has_exponent =
        at < text.size() && (hexadecimal ? text[at] == 'p' || text[at] == 'P'
                                         : text[at] == 'e' || text[at] == 'E');
    if (hexadecimal && !has_exponent) return false;
    if (has_exponent) {
      ++at;
      bool exponent_negative = false;
      if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        exponent_negative = text[at++] == '-';
      }
      const std::size_t start = at;
      for (; at < text.size() && IsDigit(text[at], false); ++at) {
        exponent = exponent * 10 + (text[at] - '0');
        if (at - start >= 6) return false;
      }
      if (at == start) return false;
      if (exponent_negative) exponent = -exponent;
    }
    if (at != text.size()) return false;

    mpz_ptr numerator = mpq_numref(magnitude_);
    mpz_ptr denominator = mpq_denref(magnitude_);
    mpz_set_str(numerator, digits.c_str(), hexadecimal ? 16 : 10);
    mpz_set_ui(denominator, 1);
    if (mpz_sgn(numerator) == 0) return true;
    if (hexadecimal) {
      const long power = exponent - 4 * fraction_digits;
      if (power >= 0) {
        mpq_mul_2exp(magnitude_, magnitude_, static_cast<mp_bitcnt_t>(power));
      } else {
        mpq_div_2exp(magnitude_, magnitude_, static_cast<mp_bitcnt_t>(-power));
      }
    } else {
      const long power = exponent - fraction_digits;
      mpz_t power_of_ten;
      mpz_init(power_of_ten);
      mpz_ui_pow_ui(power_of_ten, 10,
                    static_cast<unsigned long>(power >= 0 ? power : -power));
      if (power >= 0) {
        mpz_mul(numerator, numerator, power_of_ten);
      } else {
        mpz_set(denominator, power_of_ten);
      }
      mpz_clear(power_of_ten);
      mpq_canonicalize(magnitude_);
    }
    return true;
  }

  // The decimal part read and rounded to the nearest double (found with
  // MPFR, then confirmed by the midpoints above), which times 2^power is
  // the exact value to round. Far outside the double range the product is
  // replaced by a power of two that rounds the same way.
  bool ReadPowerOfTwoForm(std::string_view decimal, std::string_view power) {
    if (decimal.find_first_of("eE") != std::string_view::npos ||
        !Read(decimal)) {
      return false;
    }
    power_of_two_form_ = true;
    std::int64_t k = 0;
    std::size_t at = 0;
    const bool k_negative = !power.empty() && power[0] == '-';
    if (!power.empty() && (power[0] == '+' || power[0] == '-')) ++at;
    if (at == power.size() || power.size() - at > 10) return false;
    for (; at < power.size(); ++at) {
      if (!IsDigit(power[at], false)) return false;
      k = k * 10 + (power[at] - '0');
    }
    if (k_negative) k = -k;
    if (k < INT32_MIN || k > INT32_MAX) return false;
    decimal_part_overflows_ = ReachesTwoToThe1024();
    if (decimal_part_overflows_) return true;

    const double m = NearestDouble();
    if (!NearestIs(std::copysign(m, negative_ ? -1.0 : 1.0))) return false;
    SetExactDouble(magnitude_, std::bit_cast<std::uint64_t>(m));
    if (m == 0.0) return true;
    const std::int64_t exponent = std::ilogb(m) + k;
    std::int64_t shift = k;
    if (exponent > 1100) shift = 1100 - std::ilogb(m);
    if (exponent < -1200) shift = -1200 - std::ilogb(m);
    if (shift >= 0) {
      mpq_mul_2exp(magnitude_, magnitude_, static_cast<mp_bitcnt_t>(shift));
    } else {
      mpq_div_2exp(magnitude_, magnitude_, static_cast<mp_bitcnt_t>(-shift));
    }
    return true;
  }

  // The magnitude's nearest double, ties to even, subnormals included.
  [[nodiscard]] double NearestDouble() const {
    const mpfr_exp_t min = mpfr_get_emin();
    const mpfr_exp_t max = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t value;
    mpfr_init2(value, 53);
    const int ternary = mpfr_set_q(value, magnitude_, MPFR_RNDN);
    mpfr_subnormalize(value, ternary, MPFR_RNDN);
    const double nearest = mpfr_get_d(value, MPFR_RNDN);
    mpfr_clear(value);
    mpfr_set_emin(min);
    mpfr_set_emax(max);
    return nearest;
  }

  mpq_t magnitude_;
  bool negative_ = false;
  bool readable_ = false;
  bool power_of_two_form_ = false;
  bool decimal_part_overflows_ = false;
};

// Empty when `conversion` is what correct rounding makes of the plain number
// `text` (see ExactValue): out of range when the value overflows, otherwise
// the nearest double. Otherwise, what is wrong.
inline std::string RoundingMistake(std::string_view text,
                                   const console::AngleConversion& conversion) {
  const ExactValue exact(text);
  std::ostringstream mistake;
  mistake << '"' << text << "\" ";
  if (!exact.Readable()) {
    mistake << "is not a plain number text";
  } else if (exact.Overflows()) {
    if (conversion.error == console::AngleError::kOutOfRange) return {};
    mistake << "overflows, yet gave error "
            << static_cast<int>(conversion.error);
  } else if (exact.RoundsToInfinity()) {
    if (conversion.error == console::AngleError::kNone &&
        std::isinf(conversion.value) &&
        std::signbit(conversion.value) == exact.Negative()) {
      return {};
    }
    mistake << "rounds to an infinity, yet gave " << conversion.value
            << " with error " << static_cast<int>(conversion.error);
  } else if (conversion.error != console::AngleError::kNone) {
    mistake << "is in range, yet gave error "
            << static_cast<int>(conversion.error);
  } else if (!exact.RoundsTo(conversion.value)) {
    mistake << "gave " << std::hexfloat << conversion.value
            << ", not the nearest double";
  } else {
    return {};
  }
  return mistake.str();
}

}  // namespace test_support

#endif  // QUORVAL_TESTS_EXACT_VALUE_H_
