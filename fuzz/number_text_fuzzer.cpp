// Any eight bytes as a double: its NumberText must read back to the same bits
// and have exactly the printed layout (plain for decimal exponents -4 to 5,
// exponent form otherwise, no trailing zeros, at most 17 digits).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz/fuzz_check.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the layout of a finite nonzero magnitude's text: digits and at most
// one point, at most 17 significant ones, and the plain form exactly when
// the first significant digit stands at 10^-4 to 10^5.
void CheckFiniteLayout(std::string_view text) {
  const std::size_t e = text.find('e');
  const std::string_view mantissa = text.substr(0, e);
  std::string digits;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.') {
      FUZZ_CHECK(point == std::string_view::npos);
      point = i;
      continue;
    }
    FUZZ_CHECK(IsDigit(mantissa[i]));
    digits.push_back(mantissa[i]);
  }
  // A point always has a digit on each side, and nothing after it ends in 0.
  if (point != std::string_view::npos) {
    FUZZ_CHECK(point > 0 && point + 1 < mantissa.size());
    FUZZ_CHECK(mantissa.back() != '0');
  }
  const std::size_t first = digits.find_first_not_of('0');
  FUZZ_CHECK(first != std::string::npos);
  std::string significant = digits.substr(first);
  while (significant.size() > 1 && significant.back() == '0') {
    significant.pop_back();
  }
  FUZZ_CHECK(significant.size() <= 17);

  if (e == std::string_view::npos) {
    // Plain: the first significant digit stands at 10^-4 .. 10^5.
    const std::size_t integer_digits =
        point == std::string_view::npos ? mantissa.size() : point;
    int exponent = 0;
    if (mantissa[0] == '0') {
      FUZZ_CHECK(integer_digits == 1 && point == 1);
      exponent = -static_cast<int>(first);
    } else {
      exponent = static_cast<int>(integer_digits) - 1;
    }
    FUZZ_CHECK(exponent >= -4 && exponent <= 5);
    return;
  }
  // Exponent form: one nonzero digit before the point, then e, a sign and at
  // least two digits without a superfluous leading zero.
  FUZZ_CHECK(mantissa[0] != '0');
  FUZZ_CHECK(point == std::string_view::npos || point == 1);
  const std::string_view exponent_text = text.substr(e + 1);
  FUZZ_CHECK(exponent_text.size() >= 3);
  FUZZ_CHECK(exponent_text[0] == '+' || exponent_text[0] == '-');
  const std::string_view exponent_digits = exponent_text.substr(1);
  for (const char c : exponent_digits) FUZZ_CHECK(IsDigit(c));
  FUZZ_CHECK(exponent_digits.size() == 2 || exponent_digits[0] != '0');
  int exponent = 0;
  for (const char c : exponent_digits) exponent = exponent * 10 + (c - '0');
  if (exponent_text[0] == '-') exponent = -exponent;
  FUZZ_CHECK(exponent < -4 || exponent > 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size != sizeof(double)) return 0;
  double value = 0.0;
  std::memcpy(&value, data, sizeof value);

  const console::NumberTextBuffer buffer = console::NumberText(value);
  FUZZ_CHECK(buffer.length <= console::kNumberTextCapacity);
  const std::string_view text = buffer.View();

  if (std::isnan(value)) {
    FUZZ_CHECK(text == "NaN");
    return 0;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value > 0 ? "+Inf" : "-Inf"));
    return 0;
  }
  FUZZ_CHECK(!text.empty());
  const bool negative = text[0] == '-';
  FUZZ_CHECK(negative == std::signbit(value));
  const std::string_view magnitude = text.substr(negative ? 1 : 0);
  if (value == 0.0) {
    FUZZ_CHECK(magnitude == "0");
  } else {
    CheckFiniteLayout(magnitude);
  }

  // Read back by the C library's strtod, which every C++ library has and
  // glibc rounds correctly; the locale stays "C" here.
  const std::string terminated(text);
  char* end = nullptr;
  const double parsed = std::strtod(terminated.c_str(), &end);
  FUZZ_CHECK(end == terminated.c_str() + terminated.size());
  std::uint64_t value_bits = 0;
  std::uint64_t parsed_bits = 0;
  std::memcpy(&value_bits, &value, sizeof value);
  std::memcpy(&parsed_bits, &parsed, sizeof parsed);
  FUZZ_CHECK(value_bits == parsed_bits);
  return 0;
}
