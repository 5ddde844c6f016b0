// Small helpers shared by the unit tests: doubles as bit patterns, a
// reference reading of number text with MPFR, and an in-memory byte source
// that records how much was taken from it.
#ifndef QUORVAL_TESTS_TEST_SUPPORT_H_
#define QUORVAL_TESTS_TEST_SUPPORT_H_

#include <mpfr.h>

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

// MPFR parses decimal and hexadecimal text exactly and rounds once into the
// double range (subnormals included): a reference that, unlike a library's
// from_chars on x87, never rounds twice.
inline double MpfrReference(const std::string& text, int base) {
  const mpfr_exp_t saved_min = mpfr_get_emin();
  const mpfr_exp_t saved_max = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t value;
  mpfr_init2(value, 53);
  const int ternary =
      mpfr_strtofr(value, text.c_str(), nullptr, base, MPFR_RNDN);
  mpfr_subnormalize(value, ternary, MPFR_RNDN);
  const double result = mpfr_get_d(value, MPFR_RNDN);
  mpfr_clear(value);
  mpfr_set_emin(saved_min);
  mpfr_set_emax(saved_max);
  return result;
}

// Serves `bytes`, then end of input; or fails at `fail_at` if that is set.
class MemorySource final : public console::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes,
                        std::size_t fail_at = std::string_view::npos)
      : bytes_(bytes), fail_at_(fail_at) {}

  console::ByteStatus ReadByte(unsigned char& byte) override {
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
