// ConvertAngleText: the reading steps over a text in memory, then the
// rounding of what they took, as ScanOperands does over standard input.
#include "console/angle_conversion.h"

#include <cstddef>
#include <string_view>

#include "console/angle_text.h"
#include "numerics/eight_digits.h"

namespace console {
namespace {

// The reading steps' view of a text in memory.
class TextCharacters {
 public:
  explicit TextCharacters(std::string_view text) noexcept
      : at_(text.data()), end_(text.data() + text.size()) {}

  char Take(const angle::CharacterSet& set) noexcept {
    if (at_ == end_ || !Belongs(*at_, set)) return '\0';
    return *at_++;
  }

  // A text in memory hands over each run whole. Where the text is long,
  // decimal digits go eight at a time (numerics' test), then any run four
  // characters per branch while four remain; the short runs of a typed
  // angle go one by one at once. 16 is past the few digits a typed angle's
  // runs hold, so those never pay for the wide tests; any bound gives the
  // same result.
  angle::Run TakeRun(const angle::CharacterSet& set) noexcept {
    const char* const start = at_;
    if (end_ - at_ >= 16) {
      // Up to an underscore or the run's end.
      if (&set == &angle::kDecimalDigits) {
        while (end_ - at_ >= 8 && numerics::EightDecimalDigits(at_)) at_ += 8;
      }
      while (end_ - at_ >= 4 && FourBelong(at_, set)) at_ += 4;
    }
    while (at_ != end_ && Belongs(*at_, set)) ++at_;
    return {{start, static_cast<std::size_t>(at_ - start)}, true};
  }

  [[nodiscard]] bool AtEnd() const noexcept { return at_ == end_; }

 private:
  static bool Belongs(char c, const angle::CharacterSet& set) noexcept {
    return set.Contains(static_cast<unsigned char>(c));
  }

  static bool FourBelong(const char* at,
                         const angle::CharacterSet& set) noexcept {
    const unsigned all =
        unsigned{Belongs(at[0], set)} & unsigned{Belongs(at[1], set)} &
        unsigned{Belongs(at[2], set)} & unsigned{Belongs(at[3], set)};
    return all != 0;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

// Inlined whole: for the few characters of a typed angle the calls would
// cost as much as the work.
[[gnu::flatten]] AngleConversion ConvertAngleText(
    std::string_view text) noexcept {
  if (angle::TooLongForArithmetic(text.size())) {
    return {0.0, AngleError::kTooLong};
  }
  TextCharacters characters(text);
  const AngleConversion conversion = angle::ReadAndRound(characters);
  if (!characters.AtEnd()) return {0.0, AngleError::kStrayCharacters};
  return conversion;
}

}  // namespace console
