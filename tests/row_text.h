// A table row's text, written out or, for a long one, as a recipe that
// the tests which read it build. ctest starts the unit test program once
// per test, and each start registers and prints every row, so a long text
// held whole would be built and printed hundreds of times a run.
#ifndef QUORVAL_TESTS_ROW_TEXT_H_
#define QUORVAL_TESTS_ROW_TEXT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// A row's text as written, or its recipe: `head`, `count` copies of
// `fill`, then `tail`, or what `make` returns. Text builds it; Shown
// describes it without building it.
class RowText {
 public:
  RowText(const char* text) : head_(text) {}  // NOLINT: rows are texts
  RowText(const char* head, std::size_t count, char fill, const char* tail)
      : head_(head), count_(count), fill_(fill), tail_(tail) {}
  RowText(std::string (*make)(), const char* shown)
      : head_(shown), make_(make) {}

  [[nodiscard]] std::string Text() const {
    if (make_ != nullptr) return make_();
    std::string text(head_);
    text.append(count_, fill_).append(tail_);
    return text;
  }

  // The length of Text(), for a recipe of head, run and tail.
  [[nodiscard]] std::size_t Size() const {
    return std::string_view(head_).size() + count_ +
           std::string_view(tail_).size();
  }

  [[nodiscard]] std::string Shown() const {
    if (make_ != nullptr) return head_;
    if (count_ == 0) return testing::PrintToString(std::string(head_));
    return testing::PrintToString(std::string(head_)) + " + " +
           std::to_string(count_) + " x '" + fill_ + "' + " +
           testing::PrintToString(std::string(tail_));
  }

 private:
  const char* head_;
  std::size_t count_ = 0;
  char fill_ = '0';
  const char* tail_ = "";
  std::string (*make_)() = nullptr;
};

}  // namespace test_support

#endif  // QUORVAL_TESTS_ROW_TEXT_H_
