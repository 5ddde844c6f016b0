// Reads the keyword and the angle one byte at a time, so that the program
// takes from standard input nothing beyond the character after the angle and
// a script can go on reading the rest.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <exception>

#include "console/angle_text.h"
#include "console/console.h"

namespace console {

ByteStatus FileDescriptorSource::ReadByte(unsigned char& byte) noexcept {
  for (;;) {
    const ssize_t count = read(fd_, &byte, 1);
    if (count == 1) return ByteStatus::kByte;
    if (count == 0) return ByteStatus::kEndOfInput;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ByteStatus::kFailed;
    // Left non-blocking by whoever started us: wait for data instead.
    pollfd request{fd_, POLLIN, 0};
    const int ready = poll(&request, 1, -1);
    if (ready < 0 && errno != EINTR) return ByteStatus::kFailed;
    if (ready > 0 && (request.revents & POLLNVAL) != 0) {
      return ByteStatus::kFailed;
    }
  }
}

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-8 decoding over a byte source, with one character of look-ahead. Each
// step tells what it got as a ScanError: kNone for a byte or a character,
// kEndOfInput, or kReadFailed.
class CharacterReader {
 public:
  CharacterReader(ByteSource& source, std::size_t limit) noexcept
      : source_(source), limit_(limit) {}

  // The next character (kNone), or why there is none: kEndOfInput at the
  // end of input or past the limit, kReadFailed after a failed read.
  ScanError Next(char32_t& character) noexcept {
    if (given_back_) {
      given_back_ = false;
      character = last_;
      return ScanError::kNone;
    }
    if (taken_ >= limit_) return ScanError::kEndOfInput;
    const ScanError status = Decode(character);
    if (status == ScanError::kNone) {
      ++taken_;
      last_ = character;
    }
    return status;
  }

  // The next call to Next returns the last character again.
  void GiveBack() noexcept { given_back_ = true; }

 private:
  ScanError NextByte(unsigned char& byte) noexcept {
    if (pending_count_ > 0) {
      byte = pending_[0];
      for (std::size_t i = 1; i < pending_count_; ++i) {
        pending_[i - 1] = pending_[i];
      }
      --pending_count_;
      return ScanError::kNone;
    }
    if (ended_) return ScanError::kEndOfInput;
    switch (source_.ReadByte(byte)) {
      case ByteStatus::kByte:
        return ScanError::kNone;
      case ByteStatus::kEndOfInput:
        ended_ = true;
        return ScanError::kEndOfInput;
      case ByteStatus::kFailed:
        break;
    }
    return ScanError::kReadFailed;
  }

  // Bytes read past an ill-formed lead byte are decoded afresh, in order,
  // before anything new is read.
  void PutBack(const unsigned char* bytes, std::size_t count) noexcept {
    // The bytes put back were read after a lead byte, from the pending ones
    // first: what stays pending and what comes back are at most the three
    // bytes after one lead byte.
    assert(pending_count_ + count <= pending_.size());
    for (std::size_t i = pending_count_; i > 0; --i) {
      pending_[i - 1 + count] = pending_[i - 1];
    }
    for (std::size_t i = 0; i < count; ++i) pending_[i] = bytes[i];
    pending_count_ += count;
  }

  // Well-formed sequences as Unicode defines them: the second byte's range
  // depends on the lead byte, later ones are always 80..BF.
  static bool LeadByteRange(unsigned char lead, std::size_t& length,
                            unsigned char& low, unsigned char& high) noexcept {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    return true;
  }

  ScanError Decode(char32_t& character) noexcept {
    unsigned char lead = 0;
    const ScanError status = NextByte(lead);
    if (status != ScanError::kNone) return status;
    if (lead < 0x80) {
      character = lead;
      return ScanError::kNone;
    }
    character = kReplacementCharacter;
    std::size_t length = 0;
    unsigned char low = 0;
    unsigned char high = 0;
    if (!LeadByteRange(lead, length, low, high)) return ScanError::kNone;

    unsigned char tail[3] = {};
    std::size_t tail_count = 0;
    char32_t code_point = lead & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      unsigned char byte = 0;
      const ScanError next = NextByte(byte);
      if (next == ScanError::kReadFailed) return next;
      if (next == ScanError::kEndOfInput) break;
      tail[tail_count++] = byte;
      if (byte < low || byte > high) break;
      code_point = (code_point << 6) | (byte & 0x3Fu);
      low = 0x80;
      high = 0xBF;
      if (i + 1 == length) {
        character = code_point;
        return ScanError::kNone;
      }
    }
    PutBack(tail, tail_count);
    return ScanError::kNone;  // U+FFFD for the lead byte alone
  }

  ByteSource& source_;
  std::size_t limit_;
  std::size_t taken_ = 0;
  bool ended_ = false;
  bool given_back_ = false;
  char32_t last_ = 0;
  // Never more than the three bytes after one lead byte (PutBack).
  std::array<unsigned char, 3> pending_ = {};
  std::size_t pending_count_ = 0;
};

// Exactly the characters with Unicode's White_Space property: a zero-width
// space (U+200B), a byte-order mark (U+FEFF) or U+001C to U+001F do not
// have it and are no white space here either; nothing above U+FFFF has it.
bool IsWhiteSpace(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (c >> 18)));
    text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t Utf8Length(char32_t c) noexcept {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return c < 0x10000 ? 3 : 4;
}

// The keyword doubles its room as it grows, but no step asks for more than
// the string can hold (2^30 - 1 bytes on 32-bit platforms); past that, or
// when memory runs out, the keyword is dropped. The allocation is where the
// standard library may throw; that becomes a result.
bool TryAppend(std::string& text, char32_t c) noexcept {
  const std::size_t length = Utf8Length(c);
  const std::size_t most = text.max_size();
  if (length > most - text.size()) return false;
  try {
    if (text.size() + length > text.capacity()) {
      const std::size_t doubled =
          text.capacity() <= most / 2 ? 2 * text.capacity() : most;
      text.reserve(std::max(doubled, text.size() + length));
    }
    AppendUtf8(text, c);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Drops white space; the first other character is given back for the operand.
ScanError SkipWhiteSpace(CharacterReader& reader) noexcept {
  char32_t c = 0;
  for (;;) {
    const ScanError error = reader.Next(c);
    if (error != ScanError::kNone) return error;
    if (!IsWhiteSpace(c)) {
      reader.GiveBack();
      return ScanError::kNone;
    }
  }
}

// The end of input ends the keyword normally.
ScanError CollectKeyword(CharacterReader& reader,
                         std::string& keyword) noexcept {
  char32_t c = 0;
  for (;;) {
    const ScanError error = reader.Next(c);
    if (error == ScanError::kEndOfInput) return ScanError::kNone;
    if (error != ScanError::kNone) return error;
    if (IsWhiteSpace(c)) {
      reader.GiveBack();
      return ScanError::kNone;
    }
    if (!TryAppend(keyword, c)) return ScanError::kNoMemory;
  }
}

// The reading steps' view of the input: a character outside the step's set
// is given back; digits go on in runs of up to 64, so the text itself is
// never stored. After a failed read nothing more is taken. Any run length
// gives the same result; 64 is enough for the parsed value to keep most
// digits eight at a time, and small on the stack.
class InputCharacters {
 public:
  explicit InputCharacters(CharacterReader& reader) noexcept
      : reader_(reader) {}

  char Take(const angle::CharacterSet& set) noexcept {
    if (error_ != ScanError::kNone) return '\0';
    char32_t c = 0;
    const ScanError error = reader_.Next(c);
    if (error == ScanError::kReadFailed) error_ = error;
    if (error != ScanError::kNone) return '\0';
    if (!set.Contains(c)) {
      reader_.GiveBack();
      return '\0';
    }
    return static_cast<char>(c);  // every set holds ASCII only
  }

  angle::Run TakeRun(const angle::CharacterSet& set) noexcept {
    std::size_t length = 0;
    while (length < run_.size()) {
      const char c = Take(set);
      if (c == '\0') return {{run_.data(), length}, true};
      run_[length++] = c;
    }
    return {{run_.data(), length}, false};
  }

  [[nodiscard]] ScanError error() const noexcept { return error_; }

 private:
  CharacterReader& reader_;
  std::array<char, 64> run_;
  ScanError error_ = ScanError::kNone;
};

}  // namespace

ScanResult ScanOperands(ByteSource& source, std::string& keyword, double& angle,
                        std::size_t character_limit) noexcept {
  // The angle's arithmetic is bounded for texts of kCharacterLimit
  // characters; a larger limit is taken as that one.
  CharacterReader reader(source, std::min(character_limit, kCharacterLimit));

  ScanError error = SkipWhiteSpace(reader);
  if (error != ScanError::kNone) return {0, error};
  std::string collected_keyword;
  error = CollectKeyword(reader, collected_keyword);
  if (error != ScanError::kNone) return {0, error};
  keyword.swap(collected_keyword);

  error = SkipWhiteSpace(reader);
  if (error != ScanError::kNone) return {1, error};
  InputCharacters characters(reader);
  const AngleConversion conversion = angle::ReadAndRound(characters);
  if (characters.error() != ScanError::kNone) return {1, characters.error()};
  if (conversion.error != AngleError::kNone) {
    return {1, ScanError::kMalformedAngle};
  }
  angle = conversion.value;
  return {2, ScanError::kNone};
}

ScanResult ScanOperands(std::string& keyword, double& angle) noexcept {
  FileDescriptorSource standard_input(STDIN_FILENO);
  return ScanOperands(standard_input, keyword, angle);
}

}  // namespace console
