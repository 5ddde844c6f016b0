// Small helpers shared by the unit tests: doubles as bit patterns and an
// in-memory byte source that records how much was taken from it.
#ifndef QUORVAL_TESTS_TEST_SUPPORT_H_
#define QUORVAL_TESTS_TEST_SUPPORT_H_

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace test_support {

inline double FromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
inline std::uint64_t ToBits(double value) {
  return std::bit_cast<std::uint64_t>(value);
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
