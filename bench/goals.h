// What both benchmark programs share. A benchmark that is a goal names it in
// its label and bounds it with a "limit" counter; after Google Benchmark's
// table comes one line per goal, PASS or MISS, judged on the library's own
// median over the repetitions. A miss is a finding for a person, never a
// failure.
#ifndef QUORVAL_BENCH_GOALS_H_
#define QUORVAL_BENCH_GOALS_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Medians, not means: a busy machine's outliers all lie on the slow side.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return (values[values.size() / 2] + values[(values.size() - 1) / 2]) / 2;
}

// The peak resident set (VmHWM) in KiB from a /proc/PID/status file, or 0.
inline double PeakRssKib(const std::string& status_path) {
  long peak = 0;
  if (std::FILE* file = std::fopen(status_path.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr &&
           std::sscanf(line, "VmHWM: %ld", &peak) != 1) {
    }
    std::fclose(file);
  }
  return static_cast<double>(peak);
}

// Makes the running benchmark a goal: its "ratio" counter if it has one,
// else its CPU time per iteration in its time unit, at most `limit`.
inline void Goal(benchmark::State& state, const std::string& goal,
                 double limit) {
  state.SetLabel(goal);
  state.counters["limit"] = limit;
}

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto limit = run.counters.find("limit");
      const auto ratio = run.counters.find("ratio");
      // A repeated benchmark's median comes after its single runs.
      if (run.error_occurred || limit == run.counters.end() ||
          (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
        continue;
      goals_[{run.family_index, run.per_family_instance_index}] = {
          run.report_label,
          {ratio != run.counters.end() ? ratio->second.value
                                       : run.GetAdjustedCPUTime(),
           limit->second.value}};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-58s %10s %8s\n", "goal", "measured", "limit");
    for (const auto& [order, goal] : goals_) {
      const auto [measured, limit] = goal.second;
      std::printf("%-58s %10.3f %8.2f  %s\n", goal.first.c_str(), measured,
                  limit, measured <= limit ? "PASS" : "MISS");
    }
  }

 private:
  // In the order of registration: the label, the measured value, the limit.
  std::map<std::pair<std::int64_t, std::int64_t>,
           std::pair<std::string, std::pair<double, double>>>
      goals_;
};

}  // namespace bench

#endif  // QUORVAL_BENCH_GOALS_H_
