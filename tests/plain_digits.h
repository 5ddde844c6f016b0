// A plain number's digits as the rounding stage takes them, worked out from
// all of them by DigitsToRound's own rules, so that tests can hand the
// stage what a reader should and check that a reader does: leading zeros
// dropped, at most kKeptDecimalDigits or kKeptHexDigits kept, and a sticky
// digit for the nonzero ones past those.
#ifndef QUORVAL_TESTS_PLAIN_DIGITS_H_
#define QUORVAL_TESTS_PLAIN_DIGITS_H_

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "numerics/digits_to_double.h"

namespace test_support {

struct PlainDigits {
  std::string digits;  // the kept ones, the first nonzero
  std::int64_t power = 0;
  bool hexadecimal = false;
  bool negative = false;
  bool dropped_nonzero = false;

  // A view for RoundDigits; lives as long as this value.
  [[nodiscard]] numerics::DigitsToRound ToRound() const {
    return {digits, power, hexadecimal, negative, dropped_nonzero};
  }
};

// `all` (digits of the base, leading zeros allowed) times 10 or 2 to the
// power `power`, which stands at the last of them: in hexadecimal a digit
// is four binary places.
inline PlainDigits Reduce(std::string_view all, std::int64_t power,
                          bool hexadecimal, bool negative = false) {
  PlainDigits plain;
  plain.hexadecimal = hexadecimal;
  plain.negative = negative;
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string_view::npos) {
    plain.power = power;
    return plain;
  }
  const std::string_view significant = all.substr(first);
  const std::size_t kept =
      std::min(significant.size(), hexadecimal ? numerics::kKeptHexDigits
                                               : numerics::kKeptDecimalDigits);
  plain.digits = std::string(significant.substr(0, kept));
  const std::string_view dropped = significant.substr(kept);
  plain.dropped_nonzero =
      dropped.find_first_not_of('0') != std::string_view::npos;
  plain.power =
      power + static_cast<std::int64_t>(dropped.size()) * (hexadecimal ? 4 : 1);
  return plain;
}

// A plain text's digits: "[-][0x]<digits>[.<digits>]<letter><exponent>",
// the letter e (decimal) or p (hexadecimal, a power of two).
inline PlainDigits PlainOf(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const bool hexadecimal = text.starts_with("0x");
  if (hexadecimal) text.remove_prefix(2);
  const std::size_t letter = text.find(hexadecimal ? 'p' : 'e');
  std::string all(text.substr(0, letter));
  const std::size_t point = all.find('.');
  std::int64_t fraction_digits = 0;
  if (point != std::string::npos) {
    fraction_digits = static_cast<std::int64_t>(all.size() - point - 1);
    all.erase(point, 1);
  }
  const std::int64_t exponent =
      std::stoll(std::string(text.substr(letter + 1)));
  return Reduce(all, exponent - fraction_digits * (hexadecimal ? 4 : 1),
                hexadecimal, negative);
}

// `count` characters drawn from the first `alphabet_size` of `alphabet`.
inline std::string RandomDigits(std::mt19937_64& random, std::size_t count,
                                const char* alphabet,
                                std::size_t alphabet_size) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) {
    digits += alphabet[random() % alphabet_size];
  }
  return digits;
}

// The sweeps' random number text, unsigned, as the i-th of a run draws it:
// the bases in turn, up to 25 digits (900 for every tenth, past the kept
// ones), the point anywhere, and an exponent that reaches past both ends of
// the double range.
inline std::string RandomNumberText(std::mt19937_64& random, int i) {
  const bool hexadecimal = i % 2 == 1;
  const auto digit_count =
      static_cast<std::size_t>(1 + random() % (i % 10 == 0 ? 900 : 25));
  std::string mantissa =
      hexadecimal ? RandomDigits(random, digit_count, "0123456789abcdef", 16)
                  : RandomDigits(random, digit_count, "0123456789", 10);
  const auto point = static_cast<std::size_t>(random() % (mantissa.size() + 1));
  mantissa = mantissa.substr(0, point) + '.' + mantissa.substr(point);
  const long exponent = hexadecimal ? static_cast<long>(random() % 2400) - 1200
                                    : static_cast<long>(random() % 700) - 350;
  // Appended piece by piece: GCC 12 warns of an overlap (-Wrestrict) that
  // is none in a chain of string additions.
  std::string text = hexadecimal ? "0x" : "";
  text += mantissa;
  text += hexadecimal ? 'p' : 'e';
  text += std::to_string(exponent);
  return text;
}

}  // namespace test_support

#endif  // QUORVAL_TESTS_PLAIN_DIGITS_H_
