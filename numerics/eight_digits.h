// Whether eight characters are all digits of a base, tested as one 64-bit
// word: the grammar keeps a long run of digits this way, and the rounding
// stage checks the digits it is handed the same way. Both include this one
// statement of the test.
#ifndef QUORVAL_NUMERICS_EIGHT_DIGITS_H_
#define QUORVAL_NUMERICS_EIGHT_DIGITS_H_

#include <cstdint>
#include <cstring>

namespace numerics {

// Whether the eight characters from `at` are all decimal digits: adding
// 0x46 carries a byte above '9' into its high bit, subtracting 0x30 does
// so for a byte below '0', and no byte borrows from its neighbour when
// none lies outside.
[[nodiscard]] inline bool EightDecimalDigits(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  return (((word + 0x4646464646464646) | (word - 0x3030303030303030)) &
          kHighBits) == 0;
}

// Whether the eight characters from `at` are all hexadecimal digits. Each
// byte's low seven bits are compared with a range's ends with its high bit
// set (no borrow) or clear (no carry), so no byte's outcome crosses into
// its neighbour's; a byte with its high bit set is no digit. Letters are
// compared in lower case.
[[nodiscard]] inline bool EightHexDigits(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x80 * kOnes;
  const auto outside = [](std::uint64_t bytes, unsigned first, unsigned last) {
    const std::uint64_t below = ~((bytes | kHighBits) - first * kOnes);
    const std::uint64_t above = bytes + (0x7F - last) * kOnes;
    return (below | above) & kHighBits;
  };
  const std::uint64_t low = word & ~kHighBits;
  return ((word & kHighBits) | (outside(low, '0', '9') &
                                outside(low | 0x20 * kOnes, 'a', 'f'))) == 0;
}

}  // namespace numerics

#endif  // QUORVAL_NUMERICS_EIGHT_DIGITS_H_
