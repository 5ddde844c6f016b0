// Renders a double as the calculator prints it. The shortest round-trip digits
// come from std::to_chars; only the layout around them is ours.
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "console/console.h"

namespace console {
namespace {

// Significant digits and the power of ten of the first one.
struct DecimalDigits {
  std::array<char, 17> digits{};  // 17 digits always suffice to round-trip
  std::size_t count = 0;
  int exponent = 0;
};

// Takes std::to_chars' shortest scientific form ("1.2345e-07") apart.
DecimalDigits ShortestDigits(double magnitude) noexcept {
  std::array<char, kNumberTextCapacity> scientific{};
  const auto [end, error] =
      std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                    magnitude, std::chars_format::scientific);
  (void)error;  // cannot fail: the buffer holds any double's text

  DecimalDigits result;
  const char* cursor = scientific.data();
  for (; cursor != end && *cursor != 'e'; ++cursor) {
    if (*cursor != '.') result.digits[result.count++] = *cursor;
  }
  ++cursor;  // the 'e'
  const bool negative = *cursor == '-';
  ++cursor;  // the exponent's sign, always present
  for (; cursor != end; ++cursor) {
    result.exponent = result.exponent * 10 + (*cursor - '0');
  }
  if (negative) result.exponent = -result.exponent;
  return result;
}

class TextWriter {
 public:
  explicit TextWriter(NumberTextBuffer& buffer) noexcept : buffer_(buffer) {}
  void Put(char c) noexcept { buffer_.bytes[buffer_.length++] = c; }
  void Put(const char* text) noexcept {
    while (*text != '\0') Put(*text++);
  }
  void Repeat(char c, int times) noexcept {
    for (int i = 0; i < times; ++i) Put(c);
  }

 private:
  NumberTextBuffer& buffer_;
};

void WritePlain(const DecimalDigits& d, TextWriter& out) noexcept {
  if (d.exponent < 0) {
    out.Put("0.");
    out.Repeat('0', -d.exponent - 1);
    for (std::size_t i = 0; i < d.count; ++i) out.Put(d.digits[i]);
    return;
  }
  const auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
  for (std::size_t i = 0; i < integer_digits; ++i) {
    out.Put(i < d.count ? d.digits[i] : '0');
  }
  if (d.count > integer_digits) {
    out.Put('.');
    for (std::size_t i = integer_digits; i < d.count; ++i) out.Put(d.digits[i]);
  }
}

void WriteExponentForm(const DecimalDigits& d, TextWriter& out) noexcept {
  out.Put(d.digits[0]);
  if (d.count > 1) {
    out.Put('.');
    for (std::size_t i = 1; i < d.count; ++i) out.Put(d.digits[i]);
  }
  out.Put('e');
  out.Put(d.exponent < 0 ? '-' : '+');
  const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
  if (magnitude >= 100) out.Put(static_cast<char>('0' + magnitude / 100));
  out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
}

}  // namespace

NumberTextBuffer NumberText(double value) noexcept {
  NumberTextBuffer buffer;
  TextWriter out(buffer);
  if (std::isnan(value)) {
    out.Put("NaN");
    return buffer;
  }
  if (std::isinf(value)) {
    out.Put(value > 0 ? "+Inf" : "-Inf");
    return buffer;
  }
  if (std::signbit(value)) out.Put('-');
  if (value == 0.0) {
    out.Put('0');
    return buffer;
  }
  const DecimalDigits digits = ShortestDigits(std::fabs(value));
  // The form depends on the exponent alone, never on which text is shorter.
  if (digits.exponent >= -4 && digits.exponent <= 5) {
    WritePlain(digits, out);
  } else {
    WriteExponentForm(digits, out);
  }
  return buffer;
}

}  // namespace console
