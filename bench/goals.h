// Prints the benchmark goals as a ratio against their limit, PASS or MISS.
// A miss is a finding for a person, never a failure of the run.
#ifndef QUORVAL_BENCH_GOALS_H_
#define QUORVAL_BENCH_GOALS_H_

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Concatenation without operator+, whose inlined copies draw a false
// -Wrestrict from g++ 12 at -O3.
inline std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

// Medians, not means: a busy machine's outliers all lie on the slow side.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

inline void PrintGoalHeader() {
  std::printf("\n%-58s %10s %8s  %s\n", "goal", "measured", "limit", "");
}

inline void PrintGoal(const char* goal, double measured, double limit) {
  std::printf("%-58s %10.3f %8.2f  %s\n", goal, measured, limit,
              measured <= limit ? "PASS" : "MISS");
}

// A figure that explains a goal without being one.
inline void PrintFigure(const char* what, double measured) {
  std::printf("%-58s %10.3f %8s  %s\n", what, measured, "", "(info)");
}

}  // namespace bench

#endif  // QUORVAL_BENCH_GOALS_H_
