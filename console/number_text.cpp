// Renders a double as the calculator prints it. The shortest round-trip digits
// and the exponent form come from std::to_chars; only the plain layout is ours.
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "console/console.h"

namespace console {
namespace {

void Copy(const char* text, NumberTextBuffer& buffer) noexcept {
  while (*text != '\0') buffer.bytes[buffer.length++] = *text++;
}

// Lays the digits of std::to_chars' scientific form ("-1.2345e-03", sign
// already written) out in plain form; `exponent` is from -4 to 5.
char* WritePlain(const char* digits, std::size_t count, int exponent,
                 char* out) noexcept {
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i) *out++ = '0';
    std::memcpy(out, digits, count);
    return out + count;
  }
  const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
  if (count <= integer_digits) {
    std::memcpy(out, digits, count);
    out += count;
    for (std::size_t i = count; i < integer_digits; ++i) *out++ = '0';
    return out;
  }
  std::memcpy(out, digits, integer_digits);
  out += integer_digits;
  *out++ = '.';
  std::memcpy(out, digits + integer_digits, count - integer_digits);
  return out + (count - integer_digits);
}

}  // namespace

NumberTextBuffer NumberText(double value) noexcept {
  NumberTextBuffer buffer;
  if (std::isnan(value)) {
    Copy("NaN", buffer);
    return buffer;
  }
  if (std::isinf(value)) {
    Copy(value > 0 ? "+Inf" : "-Inf", buffer);
    return buffer;
  }
  if (value == 0.0) {
    Copy(std::signbit(value) ? "-0" : "0", buffer);
    return buffer;
  }
  // std::to_chars' shortest scientific form is already the exponent form
  // ("-1.5e-07", "1e+100"): a sign only when negative, at least two exponent
  // digits, the exponent's sign always written.
  char* const begin = buffer.bytes.data();
  const auto [end, error] = std::to_chars(begin, begin + kNumberTextCapacity,
                                          value, std::chars_format::scientific);
  (void)error;  // cannot fail: the buffer holds any double's text

  // The exponent has two or three digits after its sign.
  const char* const letter = end[-4] == 'e' ? end - 4 : end - 5;
  int exponent = 0;
  for (const char* digit = letter + 2; digit != end; ++digit) {
    exponent = exponent * 10 + (*digit - '0');
  }
  if (letter[1] == '-') exponent = -exponent;
  // The form depends on the exponent alone, never on which text is shorter.
  // -4 to 5 is the calculator's output format: 0.0001 and 100000 print
  // plain, 1e-05 and 1e+06 not. Every transcript depends on it, so the
  // range is not ours to move.
  if (exponent < -4 || exponent > 5) {
    buffer.length = static_cast<std::size_t>(end - begin);
    return buffer;
  }

  // Plain form: take the digits out (without the point), then lay them out.
  char* const first = begin + (value < 0 ? 1 : 0);
  std::array<char, 17> digits;  // 17 digits always suffice to round-trip
  std::size_t count = 0;
  digits[count++] = *first;
  if (first[1] == '.') {
    for (const char* digit = first + 2; digit != letter; ++digit) {
      digits[count++] = *digit;
    }
  }
  char* const text_end = WritePlain(digits.data(), count, exponent, first);
  buffer.length = static_cast<std::size_t>(text_end - begin);
  return buffer;
}

}  // namespace console
