// Console text: everything the calculator writes to standard output and reads
// from standard input passes through three operations, NumberText, PrintLine
// and ScanOperands, so their byte formats are exact. ConvertAngleText
// converts an angle's text held in memory by the same steps as ScanOperands
// reads one; the calculator does not call it. None of them throws; failures
// come back as results. The conversions of doubles to text and of text to
// doubles round to nearest, ties to even, whatever the floating-point
// rounding mode: a step that would round in the caller's mode checks the
// mode first and otherwise takes a way that does not.
#ifndef QUORVAL_CONSOLE_CONSOLE_H_
#define QUORVAL_CONSOLE_CONSOLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace console {

// ---------------------------------------------------------------------------
// Number text
// ---------------------------------------------------------------------------

// Longest text NumberText can produce is 24 bytes ("-1.2345678901234567e-308");
// the buffer leaves room to spare.
inline constexpr std::size_t kNumberTextCapacity = 32;

struct NumberTextBuffer {
  std::array<char, kNumberTextCapacity> bytes{};
  std::size_t length = 0;

  [[nodiscard]] std::string_view View() const noexcept {
    return {bytes.data(), length};
  }
};

// The text of a double: the shortest digits that read back to the same double
// (nearest to the exact value, ties to an even last digit), in plain form when
// the decimal exponent of the first digit is from -4 to 5 and in exponent form
// ("1.5e-07", "1e+100") otherwise. Infinities are "+Inf" and "-Inf", every NaN
// is "NaN", negative zero is "-0". Does not allocate and does not throw.
[[nodiscard]] NumberTextBuffer NumberText(double value) noexcept;

// ---------------------------------------------------------------------------
// Line output
// ---------------------------------------------------------------------------

// One operand of a line: bytes written as they are, or a double written as its
// NumberText.
class LineOperand {
 public:
  LineOperand(std::string_view text) noexcept : text_(text) {}  // NOLINT
  LineOperand(const char* text) noexcept : text_(text) {}       // NOLINT
  LineOperand(double number) noexcept                           // NOLINT
      : is_number_(true), number_(number) {}

  [[nodiscard]] bool IsNumber() const noexcept { return is_number_; }
  [[nodiscard]] std::string_view Text() const noexcept { return text_; }
  [[nodiscard]] double Number() const noexcept { return number_; }

 private:
  bool is_number_ = false;
  std::string_view text_;
  double number_ = 0.0;
};

enum class PrintError {
  kNone,
  kWriteFailed,  // a write call failed or took no bytes; the rest is lost
  kNoMemory,     // the line could not be assembled; nothing was written
};

struct [[nodiscard]] PrintResult {
  std::size_t bytes_written = 0;
  PrintError error = PrintError::kNone;
};

// Builds one line (operands joined by single spaces, then a line feed) and
// hands it to `fd` in one write call, with further calls only for the rest of
// a partial write. A non-blocking descriptor is waited on; an interrupted call
// is retried. A broken pipe ends the process by SIGPIPE with its default
// action, whatever the signal's disposition or mask was; should the process
// survive that, it exits with status 2.
PrintResult PrintLineTo(int fd, std::initializer_list<LineOperand> operands);

// PrintLineTo on standard output.
PrintResult PrintLine(std::initializer_list<LineOperand> operands);

// ---------------------------------------------------------------------------
// Reading the operands
// ---------------------------------------------------------------------------

enum class ByteStatus {
  kByte,        // one byte was read
  kEndOfInput,  // the source has no more bytes
  kFailed,      // the read failed for another reason
};

// Where ScanOperands takes its bytes from, one at a time and only on demand.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ByteStatus ReadByte(unsigned char& byte) = 0;
};

// Standard input through read(2), one byte per call. A descriptor left
// non-blocking waits with poll(2) instead of failing; EINTR is retried.
class FileDescriptorSource final : public ByteSource {
 public:
  explicit FileDescriptorSource(int fd) noexcept : fd_(fd) {}
  ByteStatus ReadByte(unsigned char& byte) override;

 private:
  int fd_;
};

// One call reads at most this many characters, white space included; past it
// the input counts as ended. ScanOperands takes a smaller limit, never a
// larger one.
inline constexpr std::size_t kCharacterLimit = std::size_t{1} << 30;

enum class ScanError {
  kNone,
  kEndOfInput,      // input ended before an operand began
  kReadFailed,      // a read failed; the operand being read was dropped
  kMalformedAngle,  // the angle's text did not convert; it was still consumed
  kNoMemory,        // the keyword outgrew memory or the string; dropped
};

struct [[nodiscard]] ScanResult {
  int stored = 0;  // operands stored: 0, 1 or 2
  ScanError error = ScanError::kNone;
};

// Reads the keyword (the longest run of non-white-space characters) into
// `keyword`, then the angle into `angle`. An operand is stored only when it is
// complete and, for the angle, converted; otherwise its destination keeps its
// value. Takes nothing from the source beyond one character after the angle's
// text (none after a complete inf or nan word); that character is lost. When
// it is an ill-formed UTF-8 sequence, it is its lead byte alone (one U+FFFD),
// but deciding that took up to three more bytes, and those are lost with it.
ScanResult ScanOperands(ByteSource& source, std::string& keyword, double& angle,
                        std::size_t character_limit = kCharacterLimit);

// ScanOperands on standard input.
ScanResult ScanOperands(std::string& keyword, double& angle);

// ---------------------------------------------------------------------------
// Converting an angle's text
// ---------------------------------------------------------------------------

// Each error's quoted texts fail with it.
enum class AngleError {
  kNone,
  kNoDigits,               // no mantissa digit: "", "+", ".", "0x", "-0x.p1"
  kMisplacedUnderscore,    // an underscore not between two digits: "_1",
                           // "1_", "1__0", "1_.5", "1_e5", "0x1p_1"
  kStrayCharacters,        // a partly taken word ("in5", "na"), a decimal P
                           // ("1.5P3"), or characters past what the reading
                           // steps take ("1.2.3", "1e1p1", "infinity")
  kExponentWithoutDigits,  // "12e", "12e+", "0x1p"
  kMissingBinaryExponent,  // hexadecimal text without its p: "0x10"
  kBadPowerOfTwoExponent,  // after a lower-case p, not a 32-bit integer:
                           // "1.5p", "1.5p1_0", "1p2147483648"
  kOutOfRange,             // a decimal or hexadecimal value, or the decimal
                           // part of the power-of-two form, rounds to 2^1024
                           // or more: "1e400", "0x1p1024", "1<400 zeros>p-2000"
  kTooLong,                // longer than angle::kLongestAngleText (2^40)
};

struct [[nodiscard]] AngleConversion {
  double value = 0.0;
  AngleError error = AngleError::kNone;
};

// The examples in these comments run as tests, read from here by
// tests/contract_examples_test.cpp: write "1.5p3" is 12, the value as
// NumberText prints it (or its shortest digits as 1.2e1, or its exact
// decimal value), or "1e400" fails as kOutOfRange.
//
// Converts an angle's number text to a double, as ScanOperands converts the
// angle it reads, for any number of digits:
// - decimal with an optional e exponent: "-2.5" is -2.5, ".5" is 0.5, "1e2"
//   is 100; and 0x hexadecimal with a required binary exponent: "0x1.8p1"
//   is 3. Both give the double nearest to the text's value, ties to even,
//   "9007199254740993" is 9007199254740992, except that a decimal exponent
//   counts only up to the cap below: the nearest double is then that to
//   the text with its exponent so read. A value that rounds to 2^1024 or
//   more fails as kOutOfRange; one that rounds to zero is a zero of the
//   text's sign: "-1e-400" is -0.
// - a decimal times a power of two after a lower-case p, the integer after
//   it a 32-bit one: "1.5p3" is 12. The decimal part is rounded to a double
//   first (and fails as kOutOfRange where that rounds to 2^1024 or more),
//   then scaled and rounded once more, to an infinity where it reaches
//   2^1024: "1p1024" is inf, "1.5p-1075" is 5e-324, and
//   "1.4999999999999999999p-1074" is 1e-323, not the 5e-324 nearest to it.
// - the words inf (after an optional sign) and nan, in any case: "-Inf" is
//   -inf, "NaN" is nan.
// Underscores may stand between two digits and are ignored: "1_000" is
// 1000. The 0x prefix counts as a digit, so "0x_1p0" is 1, and the integer
// after the p of the power-of-two form takes none. A decimal exponent's
// digits count only while its magnitude is below 10000 (later ones are
// ignored): "1e0000000000000000005" is 100000, "1e1000000" fails as
// kOutOfRange. That is the input rule, kept although it changes the value
// of a long text whose mantissa's digits, which still count in full, bring
// such an exponent back into range: "0.<10004 zeros>1e1000000" is 1e-5
// (its value is 10^989995), "0.<200000 zeros>1e200005" is 0 and
// "1<200000 zeros>e-200005" fails as kOutOfRange. The text must be exactly what
// ScanOperands' reading steps would take as the angle: a text they would
// end early fails as kStrayCharacters. Does not throw; its memory does not
// grow with the text.
[[nodiscard]] AngleConversion ConvertAngleText(std::string_view text) noexcept;

}  // namespace console

#endif  // QUORVAL_CONSOLE_CONSOLE_H_
