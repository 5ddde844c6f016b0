// What a script pays for one calculation is a whole process: start, dialogue,
// exit. Each round runs the calculator and an empty static program side by
// side, in alternating order, so both see the same machine; the medians of
// the two and their ratio are what counts, never an absolute time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "goals.h"

extern char** environ;

namespace {

using bench::Median;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) +
         static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Run {
  double seconds = 0.0;      // wall time from spawn to reaping
  double cpu_seconds = 0.0;  // the child's user and system time
};

// Runs `program` with standard input from `input_path` and standard output
// to /dev/null.
Run RunOnce(const char* program, const char* input_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path, O_RDONLY,
                                   0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(program), nullptr};
  const double start = Now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  Run run;
  run.seconds = Now() - start;
  run.cpu_seconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) *
          1e-6;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0\n", program);
    std::exit(1);
  }
  return run;
}

// The peak resident set of the program's own image, read from
// /proc/PID/status (VmHWM) when the traced child stops on its way out. wait4's
// ru_maxrss cannot tell this: a child keeps the high-water mark of the memory
// it had before exec, which after posix_spawn (a vfork) is this benchmark's
// whole address space. Tracing slows the child, so this runs apart from the
// timed rounds.
long PeakRssKib(const char* program, const char* input_path) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int input = open(input_path, O_RDONLY);
    const int output = open("/dev/null", O_WRONLY);
    if (input < 0 || output < 0) _exit(127);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    execv(program, argv);
    _exit(127);
  }
  long peak = -1;
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at exec
  if (WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);  // stopped on exit, memory still there
    if (WIFSTOPPED(status)) {
      std::ifstream file(
          bench::Join({"/proc/", std::to_string(pid), "/status"}));
      std::string key;
      while (file >> key) {
        if (key == "VmHWM:") {
          file >> peak;
          break;
        }
      }
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
  }
  while (waitpid(pid, &status, 0) >= 0 && !WIFEXITED(status) &&
         !WIFSIGNALED(status)) {
  }
  return peak;
}

struct Input {
  const char* name;
  const char* text;
  std::string path;
};

std::vector<Input>& Inputs() {
  static std::vector<Input> inputs = {
      {"cos 60", "cos 60\n", {}},
      {"ctng 1e300", "ctng 1e300\n", {}},
      {"empty input", "", {}},
  };
  return inputs;
}

// Every round of every repetition, per input, for the closing goal lines.
struct Samples {
  std::vector<double> calculator_seconds;
  std::vector<double> empty_seconds;
  std::vector<double> calculator_cpu_seconds;
  std::vector<double> empty_cpu_seconds;
  long calculator_rss_kib = 0;
  long empty_rss_kib = 0;
};

// The builds compared: this tree's own (static) build, and on request a plain
// dynamic build and the Debian package's binary, each against the empty
// program in its own rounds.
struct Calculator {
  std::string name;
  std::string path;
  std::vector<Samples> samples;
};
std::vector<Calculator>& Calculators() {
  static std::vector<Calculator> calculators = {
      {"static build", QUORVAL_BINARY, {}}};
  return calculators;
}
constexpr std::string_view kDynamic = "plain dynamic build";
constexpr std::string_view kPackaged = "packaged build";

void BM_WholeRun(benchmark::State& state, std::size_t calculator_index,
                 std::size_t input_index) {
  Calculator& calculator_build = Calculators()[calculator_index];
  const Input& input = Inputs()[input_index];
  const char* const calculator_program = calculator_build.path.c_str();
  state.SetLabel(bench::Join({calculator_build.name, ", ", input.name}));
  Samples& samples = calculator_build.samples[input_index];
  std::vector<double> calculator;
  std::vector<double> empty;
  bool calculator_first = true;
  for (auto _ : state) {
    // Alternate the order so neither always follows the other.
    Run calculator_run;
    Run empty_run;
    if (calculator_first) {
      calculator_run = RunOnce(calculator_program, input.path.c_str());
      empty_run = RunOnce(EMPTY_PROGRAM, input.path.c_str());
    } else {
      empty_run = RunOnce(EMPTY_PROGRAM, input.path.c_str());
      calculator_run = RunOnce(calculator_program, input.path.c_str());
    }
    calculator_first = !calculator_first;
    calculator.push_back(calculator_run.seconds);
    empty.push_back(empty_run.seconds);
    samples.calculator_cpu_seconds.push_back(calculator_run.cpu_seconds);
    samples.empty_cpu_seconds.push_back(empty_run.cpu_seconds);
    state.SetIterationTime(calculator_run.seconds);
  }
  for (int round = 0; round < 3; ++round) {
    samples.calculator_rss_kib =
        std::max(samples.calculator_rss_kib,
                 PeakRssKib(calculator_program, input.path.c_str()));
    samples.empty_rss_kib = std::max(
        samples.empty_rss_kib, PeakRssKib(EMPTY_PROGRAM, input.path.c_str()));
  }
  samples.calculator_seconds.insert(samples.calculator_seconds.end(),
                                    calculator.begin(), calculator.end());
  samples.empty_seconds.insert(samples.empty_seconds.end(), empty.begin(),
                               empty.end());
  state.counters["quorval_us"] = Median(calculator) * 1e6;
  state.counters["empty_us"] = Median(empty) * 1e6;
  state.counters["time_ratio"] = Median(calculator) / Median(empty);
  state.counters["quorval_KiB"] =
      static_cast<double>(samples.calculator_rss_kib);
  state.counters["empty_KiB"] = static_cast<double>(samples.empty_rss_kib);
}

double TimeRatio(const Samples& samples) {
  return Median(samples.calculator_seconds) / Median(samples.empty_seconds);
}

// The samples of the build called `name` for one input, if it ran.
const Samples* Find(std::string_view name, std::size_t input_index) {
  for (const Calculator& calculator : Calculators()) {
    if (calculator.name != name) continue;
    const Samples& samples = calculator.samples[input_index];
    return samples.empty_seconds.empty() ? nullptr : &samples;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // --quorval=PATH measures another build in place of this tree's;
  // --dynamic=PATH and --packaged=PATH add a plain dynamic build and the
  // Debian package's binary beside it.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto value = [&](std::string_view flag) {
      return argument.substr(0, flag.size()) == flag
                 ? std::string(argument.substr(flag.size()))
                 : std::string();
    };
    if (const std::string path = value("--quorval="); !path.empty()) {
      Calculators().front().path = path;
    } else if (const std::string dynamic = value("--dynamic=");
               !dynamic.empty()) {
      Calculators().push_back({std::string(kDynamic), dynamic, {}});
    } else if (const std::string packaged = value("--packaged=");
               !packaged.empty()) {
      Calculators().push_back({std::string(kPackaged), packaged, {}});
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (std::size_t c = 0; c < Calculators().size(); ++c) {
    Calculators()[c].samples.resize(Inputs().size());
    for (std::size_t i = 0; i < Inputs().size(); ++i) {
      // The static build keeps its plain name; the others are named after
      // their build.
      std::string name = "BM_WholeRun";
      if (c > 0) name = bench::Join({name, "/", Calculators()[c].name});
      name = bench::Join({name, "/", std::to_string(i)});
      benchmark::RegisterBenchmark(name.c_str(), BM_WholeRun, c, i)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }

  char directory_template[] = "/tmp/quorval-bench-XXXXXX";
  const char* directory = mkdtemp(directory_template);
  if (directory == nullptr) return 1;
  for (Input& input : Inputs()) {
    input.path = bench::Join(
        {directory, "/input", std::to_string(&input - Inputs().data())});
    FILE* file = std::fopen(input.path.c_str(), "w");
    if (file == nullptr) return 1;
    std::fputs(input.text, file);
    std::fclose(file);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const Calculator& calculator : Calculators()) {
    std::printf("\n%s: %s\n", calculator.name.c_str(), calculator.path.c_str());
    for (std::size_t i = 0; i < Inputs().size(); ++i) {
      const Samples& samples = calculator.samples[i];
      if (samples.empty_seconds.empty()) continue;  // filtered out
      std::printf(
          "whole run, %s: wall %.1f us against %.1f us, CPU %.1f us against "
          "%.1f us (CPU ratio %.3f, %zu rounds); peak RSS %ld KiB against "
          "%ld KiB\n",
          Inputs()[i].name, Median(samples.calculator_seconds) * 1e6,
          Median(samples.empty_seconds) * 1e6,
          Median(samples.calculator_cpu_seconds) * 1e6,
          Median(samples.empty_cpu_seconds) * 1e6,
          Median(samples.calculator_cpu_seconds) /
              Median(samples.empty_cpu_seconds),
          samples.empty_seconds.size(), samples.calculator_rss_kib,
          samples.empty_rss_kib);
    }
  }
  bench::PrintGoalHeader();
  for (std::size_t i = 0; i < Inputs().size(); ++i) {
    const std::string name = Inputs()[i].name;
    if (const Samples* samples = Find("static build", i)) {
      bench::PrintGoal(
          bench::Join({"whole run, ", name, ": time / empty program"}).c_str(),
          TimeRatio(*samples), 1.20);
      // Without tracing (ptrace refused) there is no peak to compare.
      if (samples->calculator_rss_kib > 0 && samples->empty_rss_kib > 0) {
        bench::PrintGoal(
            bench::Join({"whole run, ", name, ": peak RSS / empty program"})
                .c_str(),
            static_cast<double>(samples->calculator_rss_kib) /
                static_cast<double>(samples->empty_rss_kib),
            2.0);
      }
    }
    const Samples* dynamic = Find(kDynamic, i);
    const Samples* packaged = Find(kPackaged, i);
    if (dynamic != nullptr) {
      bench::PrintFigure(
          bench::Join({"plain dynamic, ", name, ": time / empty"}).c_str(),
          TimeRatio(*dynamic));
    }
    if (packaged != nullptr) {
      bench::PrintFigure(
          bench::Join({"packaged, ", name, ": time / empty"}).c_str(),
          TimeRatio(*packaged));
    }
    // Hardening must not cost start-up time: the package is held to the
    // plain dynamic build, each measured against the empty program.
    if (dynamic != nullptr && packaged != nullptr) {
      bench::PrintGoal(
          bench::Join({"packaged, ", name, ": time / plain dynamic"}).c_str(),
          TimeRatio(*packaged) / TimeRatio(*dynamic), 1.05);
    }
  }

  for (const Input& input : Inputs()) std::remove(input.path.c_str());
  rmdir(directory);
  return 0;
}
