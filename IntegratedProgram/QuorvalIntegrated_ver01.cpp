// The calculator's dialogue: greet, read a function keyword and an angle in
// degrees, show the angle and the function's value, say goodbye. One
// calculation per run; every path ends with status 0.
#include <string>

#include "IntegratedProgram/circular_functions.h"
#include "console/console.h"

using console::NumberText;
using console::PrintLine;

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
