// Console text: everything the calculator writes to standard output and reads
// from standard input passes through three operations, NumberText, PrintLine
// and ScanOperands, so their byte formats are exact. None of them throws
// (each is noexcept, and so is a ByteSource's ReadByte): failures come back
// as results. The conversions of doubles to text and of text to doubles
// round to nearest, ties to even, whatever the floating-point rounding mode.
// console/ itself checks no mode: NumberText's digits come from
// std::to_chars' integer arithmetic, and numerics/ rounds the angle's
// digits, checking the mode for console/ wherever a quicker way would round
// in the caller's mode.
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
PrintResult PrintLineTo(int fd,
                        std::initializer_list<LineOperand> operands) noexcept;

// PrintLineTo on standard output.
PrintResult PrintLine(std::initializer_list<LineOperand> operands) noexcept;

// ---------------------------------------------------------------------------
// Reading the operands
// ---------------------------------------------------------------------------

enum class ByteStatus {
  kByte,        // one byte was read
  kEndOfInput,  // the source has no more bytes
  kFailed,      // the read failed for another reason
};

// Where ScanOperands takes its bytes from, one at a time and only on demand.
// A source reports a failure as kFailed, never by throwing: an override must
// be noexcept too.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ByteStatus ReadByte(unsigned char& byte) noexcept = 0;
};

// Standard input through read(2), one byte per call. A descriptor left
// non-blocking waits with poll(2) instead of failing; EINTR is retried.
class FileDescriptorSource final : public ByteSource {
 public:
  explicit FileDescriptorSource(int fd) noexcept : fd_(fd) {}
  ByteStatus ReadByte(unsigned char& byte) noexcept override;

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
                        std::size_t character_limit = kCharacterLimit) noexcept;

// ScanOperands on standard input.
ScanResult ScanOperands(std::string& keyword, double& angle) noexcept;

}  // namespace console

#endif  // QUORVAL_CONSOLE_CONSOLE_H_
