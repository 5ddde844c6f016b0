// Arbitrary bytes as standard input to ScanOperands, from an in-memory
// source. Beyond "no crash": the reader never asks for a byte past the end,
// destinations change only when an operand is stored, a stored keyword is
// well-formed UTF-8 without white space, ConvertAngleText of the whole input
// agrees with the reader, and where the input has the simple shape
// "<keyword> <decimal, 0x or power-of-two text> " the result agrees with
// independent references (strtod for a decimal or 0x angle; for
// ConvertAngleText, the text's exact value against the midpoints around
// the result, which for the power-of-two form means its two roundings).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/angle_conversion.h"
#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "tests/exact_value.h"

namespace {

class MemorySource final : public console::ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) noexcept
      : data_(data), size_(size) {}

  console::ByteStatus ReadByte(unsigned char& byte) noexcept override {
    // Asking again after the end is a bug of its own: the descriptor might
    // be a terminal, where a second end of input is a second keypress.
    FUZZ_CHECK(!ended_);
    if (consumed_ == size_) {
      ended_ = true;
      return console::ByteStatus::kEndOfInput;
    }
    byte = data_[consumed_++];
    return console::ByteStatus::kByte;
  }

  [[nodiscard]] std::size_t Consumed() const noexcept { return consumed_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t consumed_ = 0;
  bool ended_ = false;
};

std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The well-formed UTF-8 byte sequences as Unicode tabulates them: the first
// byte's range, the sequence's length and the second byte's range; any later
// bytes are 80..BF.
struct Utf8Row {
  unsigned char first_low, first_high;
  std::size_t length;
  unsigned char second_low, second_high;
};

constexpr Utf8Row kWellFormedUtf8[] = {
    {0x00, 0x7F, 1, 0x00, 0x00},  // U+0000..U+007F
    {0xC2, 0xDF, 2, 0x80, 0xBF},  // U+0080..U+07FF
    {0xE0, 0xE0, 3, 0xA0, 0xBF},  // U+0800..U+0FFF
    {0xE1, 0xEC, 3, 0x80, 0xBF},  // U+1000..U+CFFF
    {0xED, 0xED, 3, 0x80, 0x9F},  // U+D000..U+D7FF
    {0xEE, 0xEF, 3, 0x80, 0xBF},  // U+E000..U+FFFF
    {0xF0, 0xF0, 4, 0x90, 0xBF},  // U+10000..U+3FFFF
    {0xF1, 0xF3, 4, 0x80, 0xBF},  // U+40000..U+FFFFF
    {0xF4, 0xF4, 4, 0x80, 0x8F},  // U+100000..U+10FFFF
};

bool InRange(char c, unsigned char low, unsigned char high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// Length of a well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  for (const Utf8Row& row : kWellFormedUtf8) {
    if (!InRange(text[at], row.first_low, row.first_high)) continue;
    if (at + row.length > text.size()) return 0;
    if (row.length > 1 &&
        !InRange(text[at + 1], row.second_low, row.second_high)) {
      return 0;
    }
    for (std::size_t i = 2; i < row.length; ++i) {
      if (!InRange(text[at + i], 0x80, 0xBF)) return 0;
    }
    return row.length;
  }
  return 0;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool HasAsciiWhiteSpace(std::string_view text) {
  for (const char c : text) {
    if ((c >= 0x09 && c <= 0x0D) || c == ' ') return true;
  }
  return false;
}

// The simple number texts the references read the same way as the
// calculator: no underscores, no words, and an exponent of a few digits so
// that no saturation rule comes into play.
//   decimal:       [+-]? digits [. digits]? ([eE] [+-]? 1-4 digits)?
//   hexadecimal:   [+-]? 0[xX] hexdigits [. hexdigits]? [pP] [+-]? 1-6 digits
//   power of two:  [+-]? digits [. digits]? p [+-]? 1-10 digits, a 32-bit k
// (a mantissa may also be ".5" or "5."). strtod reads the first two; the
// exact value reads all three.
enum class SimpleKind { kNone, kDecimal, kHexadecimal, kPowerOfTwo };

SimpleKind ClassifySimple(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const bool hexadecimal = text.size() >= at + 2 && text[at] == '0' &&
                           (text[at + 1] == 'x' || text[at + 1] == 'X');
  if (hexadecimal) at += 2;
  const auto is_digit = hexadecimal ? IsHexDigit : IsDecimalDigit;
  std::size_t digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return SimpleKind::kNone;
  const bool power_of_two = !hexadecimal && at < text.size() && text[at] == 'p';
  const bool has_exponent =
      at < text.size() &&
      (hexadecimal ? (text[at] == 'p' || text[at] == 'P')
                   : (text[at] == 'e' || text[at] == 'E' || power_of_two));
  if (!has_exponent) {
    if (hexadecimal) return SimpleKind::kNone;  // p is required
    return at == text.size() ? SimpleKind::kDecimal : SimpleKind::kNone;
  }
  ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t exponent_digits = 0;
  std::int64_t exponent = 0;
  while (at < text.size() && IsDecimalDigit(text[at])) {
    if (exponent_digits < 10) exponent = exponent * 10 + (text[at] - '0');
    ++at, ++exponent_digits;
  }
  const std::size_t most = power_of_two ? 10 : hexadecimal ? 6 : 4;
  if (at != text.size() || exponent_digits == 0 || exponent_digits > most) {
    return SimpleKind::kNone;
  }
  if (power_of_two) {
    const std::int64_t k = negative ? -exponent : exponent;
    return k >= INT32_MIN && k <= INT32_MAX ? SimpleKind::kPowerOfTwo
                                            : SimpleKind::kNone;
  }
  return hexadecimal ? SimpleKind::kHexadecimal : SimpleKind::kDecimal;
}

// The C library's strtod, which every C++ library has and glibc rounds
// correctly, reads a simple text whole, sign and 0x included (the locale
// stays "C" here). Out of range it gives an infinity or a zero and says
// ERANGE (as it does for an inexact subnormal, which is compared).
bool StrtodReference(std::string_view text, double& value) {
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(terminated.c_str(), &end);
  FUZZ_CHECK(end == terminated.c_str() + terminated.size());
  if (errno == ERANGE && (std::isinf(read) || read == 0.0)) {
    return false;  // left to the exact value
  }
  value = read;
  return true;
}

// ConvertAngleText must round the text's exact value to nearest, or report
// it out of range.
void CheckConversionAgainstExactValue(std::string_view text) {
  const std::string mistake =
      test_support::RoundingMistake(text, console::ConvertAngleText(text));
  if (!mistake.empty()) std::fprintf(stderr, "%s\n", mistake.c_str());
  FUZZ_CHECK(mistake.empty());
}

// "<keyword> <number text> ": ASCII letters, one space, a simple number
// text, one space; returns the number text's kind and where it stands.
SimpleKind SimpleShape(std::string_view input, std::string_view& keyword,
                       std::string_view& number) {
  const std::size_t space = input.find(' ');
  if (space == 0 || space == std::string_view::npos) return SimpleKind::kNone;
  for (std::size_t i = 0; i < space; ++i) {
    const char c = input[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return SimpleKind::kNone;
    }
  }
  const std::size_t end = input.find(' ', space + 1);
  if (end == std::string_view::npos) return SimpleKind::kNone;
  keyword = input.substr(0, space);
  number = input.substr(space + 1, end - space - 1);
  return ClassifySimple(number);
}

constexpr char kUntouchedKeyword[] = "untouched";
constexpr double kUntouchedAngle = -1234.5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  MemorySource source(data, size);
  std::string keyword = kUntouchedKeyword;
  double angle = kUntouchedAngle;
  const console::ScanResult result =
      console::ScanOperands(source, keyword, angle);

  FUZZ_CHECK(source.Consumed() <= size);
  FUZZ_CHECK(result.stored >= 0 && result.stored <= 2);
  FUZZ_CHECK((result.stored == 2) ==
             (result.error == console::ScanError::kNone));
  if (result.stored >= 1) {
    FUZZ_CHECK(!keyword.empty());
    FUZZ_CHECK(IsWellFormedUtf8(keyword));
    FUZZ_CHECK(!HasAsciiWhiteSpace(keyword));
    FUZZ_CHECK(keyword.size() <= 3 * source.Consumed());
  } else {
    FUZZ_CHECK(keyword == kUntouchedKeyword);
  }
  if (result.stored < 2) FUZZ_CHECK(Bits(angle) == Bits(kUntouchedAngle));

  // The same input with a tiny character limit must not read more.
  {
    MemorySource limited(data, size);
    std::string limited_keyword;
    double limited_angle = 0.0;
    const std::size_t limit = size == 0 ? 0 : data[0] % 8;
    (void)console::ScanOperands(limited, limited_keyword, limited_angle, limit);
    FUZZ_CHECK(limited.Consumed() <= source.Consumed());
    FUZZ_CHECK(limited_keyword.size() <= 4 * limit);  // U+10000 and up
  }

  // The whole input as an angle's text: ConvertAngleText runs the reader's
  // own steps over memory, so where it converts, the reader must take
  // exactly that text and store the same double; where it rejects a text
  // the steps took whole, the reader must reject it too.
  {
    const std::string typed = "cos " + std::string(input);
    MemorySource angle_source(
        reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
    std::string angle_keyword;
    double read_angle = kUntouchedAngle;
    const console::ScanResult read =
        console::ScanOperands(angle_source, angle_keyword, read_angle);
    const console::AngleConversion converted = console::ConvertAngleText(input);
    if (converted.error == console::AngleError::kNone) {
      FUZZ_CHECK(read.stored == 2);
      FUZZ_CHECK(angle_source.Consumed() == typed.size());
      FUZZ_CHECK(Bits(read_angle) == Bits(converted.value));
    } else if (converted.error != console::AngleError::kStrayCharacters) {
      FUZZ_CHECK(read.stored == 1);
    }
  }

  std::string_view expected_keyword;
  std::string_view number;
  const SimpleKind kind = SimpleShape(input, expected_keyword, number);
  if (kind == SimpleKind::kNone) return 0;

  // Everything up to and including the space after the number is taken,
  // nothing more.
  FUZZ_CHECK(source.Consumed() == expected_keyword.size() + number.size() + 2);
  FUZZ_CHECK(keyword == expected_keyword);
  double reference = 0.0;
  if (kind != SimpleKind::kPowerOfTwo && StrtodReference(number, reference)) {
    FUZZ_CHECK(result.stored == 2);
    FUZZ_CHECK(Bits(angle) == Bits(reference));
  }
  CheckConversionAgainstExactValue(number);
  // The reader stores what the exact reference has just judged.
  const console::AngleConversion converted = console::ConvertAngleText(number);
  if (converted.error == console::AngleError::kNone) {
    FUZZ_CHECK(result.stored == 2);
    FUZZ_CHECK(Bits(angle) == Bits(converted.value));
  }
  return 0;
}
