// The calculator's fixed texts and whole expected transcripts, shared by the
// tests that run the real program.
#ifndef QUORVAL_TESTS_EXPECTED_TRANSCRIPTS_H_
#define QUORVAL_TESTS_EXPECTED_TRANSCRIPTS_H_

#include <string>
#include <string_view>

namespace expected {

inline const std::string kGreeting =
    "Welcome to Quorval system! You can calculate here: cos, sin, tng and "
    "ctng.\n"
    "Select a function, press space and enter an angle degree: \n";
inline const std::string kNoFunction =
    "No proper function is selected. Please start again and choose from cos, "
    "sin, tng or ctng.\n";
inline const std::string kClosing =
    "Your calculation is completed. Thanks for using my services! Tolvaren\n";

// The name in the degree and radian lines, and the value label, by keyword.
struct FunctionTexts {
  const char* keyword;
  const char* name;
  const char* label;
};
inline constexpr FunctionTexts kFunctions[] = {
    {"cos", "cosinus", "The cos value is:"},
    {"sin", "sinus", "The sin value is:"},
    {"tng", "tangens", "The tng value is:"},
    {"ctng", "cotangens", "The ctng value is:"},
};

inline const FunctionTexts& TextsFor(std::string_view keyword) {
  for (const FunctionTexts& texts : kFunctions) {
    if (keyword == texts.keyword) return texts;
  }
  return kFunctions[0];
}

// The whole transcript of one calculation.
inline std::string Calculation(std::string_view keyword,
                               std::string_view degrees,
                               std::string_view radians,
                               std::string_view value) {
  const FunctionTexts& texts = TextsFor(keyword);
  return kGreeting + "The angle degree to which you want to obtain " +
         texts.name + " is: " + std::string(degrees) + "\n" +
         "The angle radian to which you want to obtain " + texts.name +
         " is: " + std::string(radians) + "\n" + texts.label + "\n" +
         std::string(value) + "\n" + kClosing;
}

// The whole transcript of a run whose keyword matched none.
inline std::string NoCalculation() {
  return kGreeting + kNoFunction + kClosing;
}

}  // namespace expected

#endif  // QUORVAL_TESTS_EXPECTED_TRANSCRIPTS_H_
