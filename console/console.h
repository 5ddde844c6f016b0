// Console text: everything the calculator writes to standard output and reads
// from standard input passes through these three operations, so their byte
// formats are exact. None of them throws; failures come back as results.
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
// the input counts as ended.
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
// text (none after a complete inf or nan word); that character is lost.
ScanResult ScanOperands(ByteSource& source, std::string& keyword, double& angle,
                        std::size_t character_limit = kCharacterLimit);

// ScanOperands on standard input.
ScanResult ScanOperands(std::string& keyword, double& angle);

// ---------------------------------------------------------------------------
// Angle text conversion (the second half of reading the angle)
// ---------------------------------------------------------------------------

enum class AngleError {
  kNone,
  kNoDigits,               // empty text, a lone sign or point, "0x" alone
  kMisplacedUnderscore,    // an underscore not between two digits
  kStrayCharacters,        // anything the number grammar does not allow
  kExponentWithoutDigits,  // "12e", "12e+", "0x1p"
  kMissingBinaryExponent,  // hexadecimal text without its required p
  kBadPowerOfTwoExponent,  // after a lower-case p: not a 32-bit integer
  kOutOfRange,             // the value rounds to 2^1024 or more
};

struct [[nodiscard]] AngleConversion {
  double value = 0.0;
  AngleError error = AngleError::kNone;
};

namespace detail {

// Decimal: 767 significant digits decide any rounding between doubles; more
// are kept, and a final 1 stands for whatever nonzero digits were dropped.
inline constexpr std::size_t kKeptDecimalDigits = 800;
// Hexadecimal: 16 digits hold at least 61 bits, past the 53 and a guard bit.
inline constexpr std::size_t kKeptHexDigits = 16;

}  // namespace detail

// The angle's number text, reduced while it is read: fed its characters in
// order, one at a time or in runs, it keeps only what the conversion needs
// (the leading significant digits, the power of the base they stand at,
// whether a nonzero digit was dropped, the capped exponents, the progress
// through a word and whether every underscore stands between digits), so a
// text of any length costs the same memory. A text with a lower-case p and
// neither x nor X is a decimal number times 2 to the power of the 32-bit
// integer after the first p; any other text is one number: an optional sign,
// then 0x hexadecimal digits with a required binary exponent, decimal digits
// with an optional e exponent, or one of the words inf and nan. Does not
// allocate and does not throw.
class AngleTextConverter {
 public:
  void Add(char c) noexcept { Add(std::string_view(&c, 1)); }
  void Add(std::string_view characters) noexcept;
  // The double of everything added so far. A caller that still holds all of
  // it may pass it as `added`: when it is short, with no underscore and a
  // small exponent, it is its own normal form and is read in place.
  [[nodiscard]] AngleConversion Convert(
      std::string_view added = {}) const noexcept;

 private:
  enum class Phase : unsigned char {
    kStart,          // nothing read: a sign or the first body character
    kBodyStart,      // after the sign
    kLeadingZero,    // the body began with 0; an x next makes it hexadecimal
    kMantissa,       // digits, underscores and one point
    kExponentStart,  // after the exponent letter: a sign, or digits
    kExponent,       // the exponent's digits and underscores
    kRejected,       // the number's grammar failed at `error_`
    kPower,          // after the first p of a text with no x so far
  };

  void AfterOther(bool counts_as_digit) noexcept;
  void AfterDigits() noexcept;
  const char* AddMantissaDigits(const char* at, const char* end) noexcept;
  template <typename IsDigit>
  const char* KeepDigits(const char* at, const char* end, IsDigit is_digit,
                         std::size_t keep) noexcept;
  const char* AddExponentDigits(const char* at, const char* end) noexcept;
  void AddOther(char c) noexcept;
  void AddToPower(char c) noexcept;
  void Reject(AngleError error) noexcept;
  [[nodiscard]] AngleConversion ConvertNumber(
      std::string_view added) const noexcept;
  [[nodiscard]] AngleConversion ConvertDigits(
      std::string_view added) const noexcept;

  // The value is kept_ (read as an integer) times base^(scale_ + exponent).
  // Room for the kept digits, a final 1 and an exponent; filled as read.
  mutable std::array<char, detail::kKeptDecimalDigits + 32> kept_;
  std::size_t kept_count_ = 0;
  std::int64_t scale_ = 0;
  std::int64_t exponent_ = 0;   // capped: decimal at 10000, binary far out
  std::int64_t power_ = 0;      // after the p, while in 32 bits
  const char* word_ = nullptr;  // "inf" or "nan" while the text may be one
  AngleConversion before_p_;    // the value of the part before the p
  std::uint8_t word_letters_ = 0;
  Phase phase_ = Phase::kStart;
  AngleError error_ = AngleError::kNone;
  bool sign_ = false;
  bool negative_ = false;
  bool hexadecimal_ = false;
  bool any_underscore_ = false;
  bool any_digit_ = false;
  bool point_ = false;
  bool dropped_nonzero_ = false;
  bool exponent_negative_ = false;
  bool exponent_digit_ = false;
  bool any_x_ = false;
  bool power_negative_ = false;
  bool power_digit_ = false;
  bool power_valid_ = true;
  bool power_empty_ = true;
  // Underscores: each must follow a digit (or the 0x prefix) and precede one.
  bool underscores_between_digits_ = true;
  bool after_digit_ = false;
  bool after_underscore_ = false;
};

// Converts a number text to the nearest double (ties to even) for any number
// of digits: decimal, 0x hexadecimal with a binary exponent, the m-p-k
// power-of-two form, and the words inf and nan. Underscores may stand between
// two digits and are ignored. The text goes through AngleTextConverter, as
// the angle's characters do while they are read.
AngleConversion ConvertAngleText(std::string_view text);

}  // namespace console

#endif  // QUORVAL_CONSOLE_CONSOLE_H_
