// Small helpers shared by the unit tests: doubles as bit patterns, each
// rounding mode a caller can set, and an in-memory byte source that
// records how much was taken from it.
#ifndef QUORVAL_TESTS_TEST_SUPPORT_H_
#define QUORVAL_TESTS_TEST_SUPPORT_H_

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <bit>
#include <cfenv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"

namespace test_support {

inline double FromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
inline std::uint64_t ToBits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// Runs `check(name)` under each rounding mode other than to nearest that
// this processor has: set with fesetround, and on x86-64 also in the SSE
// control register alone (_mm_setcsr), as a caller may set it, which
// glibc's fegetround does not see (it reads the x87 unit's mode). Rounding
// to nearest is back afterwards.
template <typename Check>
void InEachDirectedMode(Check check) {
  for (const auto& [mode, name] :
       {std::pair{FE_UPWARD, "upward"}, std::pair{FE_DOWNWARD, "downward"},
        std::pair{FE_TOWARDZERO, "toward zero"}}) {
    if (std::fesetround(mode) != 0) continue;  // not on this processor
    check(name);
    std::fesetround(FE_TONEAREST);
  }
#if defined(__x86_64__)
  const unsigned original = _mm_getcsr();
  const auto mask = static_cast<unsigned>(_MM_ROUND_MASK);
  for (const auto& [bits, name] :
       {std::pair{_MM_ROUND_UP, "upward in MXCSR alone"},
        std::pair{_MM_ROUND_DOWN, "downward in MXCSR alone"},
        std::pair{_MM_ROUND_TOWARD_ZERO, "toward zero in MXCSR alone"}}) {
    _mm_setcsr((original & ~mask) | static_cast<unsigned>(bits));
    check(name);
    _mm_setcsr(original);
  }
#endif
}

// Serves `bytes`, then end of input; or fails at `fail_at` if that is set.
class MemorySource final : public console::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes,
                        std::size_t fail_at = std::string_view::npos)
      : bytes_(bytes), fail_at_(fail_at) {}

  console::ByteStatus ReadByte(unsigned char& byte) noexcept override {
    ++reads_;
    if (consumed_ == fail_at_) return console::ByteStatus::kFailed;
    if (consumed_ == bytes_.size()) return console::ByteStatus::kEndOfInput;
    byte = static_cast<unsigned char>(bytes_[consumed_++]);
    return console::ByteStatus::kByte;
  }

  [[nodiscard]] std::size_t consumed() const { return consumed_; }
  [[nodiscard]] std::string_view rest() const {
    return bytes_.substr(consumed_);
  }
  [[nodiscard]] std::size_t reads() const { return reads_; }

 private:
  std::string_view bytes_;
  std::size_t fail_at_;
  std::size_t consumed_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace test_support

#endif  // QUORVAL_TESTS_TEST_SUPPORT_H_
