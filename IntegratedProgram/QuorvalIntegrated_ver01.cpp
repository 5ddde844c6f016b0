// The calculator's dialogue: greet, read a function keyword and an angle in
// degrees, show the angle and the function's value, say goodbye. One
// calculation per run; main returns 0 on every path, and only a broken pipe
// on standard output ends the process otherwise, by SIGPIPE (PrintLine).
// This file's name and folder are fixed by the program's layout and stay.
#include <string>

#include "console/console.h"
#include "numerics/circular_functions.h"

using console::NumberText;
using console::PrintLine;

// x and tfunction are names the program's layout fixes, and stay.
// The angle: degrees as read, radians once a calculation has converted it.
double x = 0.0;
// The function keyword as typed.
std::string tfunction;

namespace {

struct CalculationTexts {
  const char* degree_line;
  const char* radian_line;
  const char* value_label;
};

double RunCalculation(const CalculationTexts& texts,
                      double (*function)(double)) {
  (void)PrintLine({texts.degree_line, NumberText(x).View()});
  x = circular::Radians(x);
  (void)PrintLine({texts.radian_line, NumberText(x).View()});
  const double answer = function(x);
  (void)PrintLine({texts.value_label});
  return answer;
}

}  // namespace

// The four calculation routines: names the layout fixes, and they stay.
double CosinusCalculation() {
  return RunCalculation(
      {"The angle degree to which you want to obtain cosinus is:",
       "The angle radian to which you want to obtain cosinus is:",
       "The cos value is:"},
      circular::Cosine);
}

double SinusCalculation() {
  return RunCalculation(
      {"The angle degree to which you want to obtain sinus is:",
       "The angle radian to which you want to obtain sinus is:",
       "The sin value is:"},
      circular::Sine);
}

double TangensCalculation() {
  return RunCalculation(
      {"The angle degree to which you want to obtain tangens is:",
       "The angle radian to which you want to obtain tangens is:",
       "The tng value is:"},
      circular::Tangent);
}

double CotangensCalculation() {
  return RunCalculation(
      {"The angle degree to which you want to obtain cotangens is:",
       "The angle radian to which you want to obtain cotangens is:",
       "The ctng value is:"},
      circular::Cotangent);
}

int main() {
  (void)PrintLine(
      {"Welcome to Quorval system! You can calculate here: cos, sin, tng and "
       "ctng."});
  (void)PrintLine(
      {"Select a function, press space and enter an angle degree: "});

  // Missing or malformed operands keep their initial values; nothing is said.
  (void)console::ScanOperands(tfunction, x);

  double (*calculation)(void) = nullptr;
  if (tfunction == "cos") calculation = CosinusCalculation;
  if (tfunction == "sin") calculation = SinusCalculation;
  if (tfunction == "tng") calculation = TangensCalculation;
  if (tfunction == "ctng") calculation = CotangensCalculation;

  if (calculation != nullptr) {
    const double answer = calculation();
    (void)PrintLine({NumberText(answer).View()});
  } else {
    (void)PrintLine(
        {"No proper function is selected. Please start again and choose from "
         "cos, sin, tng or ctng."});
  }
  (void)PrintLine(
      {"Your calculation is completed. Thanks for using my services! "
       "Tolvaren"});
  return 0;
}
