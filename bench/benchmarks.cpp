// The calculator's speed and memory goals. Each comparison runs the measured
// work turn about with a reference in one benchmark, so a result is a ratio
// taken on one machine in one run. After Google Benchmark's table comes one
// line per goal, PASS or MISS, judged on the library's median over the
// repetitions. A miss is a finding for a person, never a failure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mpfr.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/angle_conversion.h"
#include "console/console.h"
#include "numerics/circular_functions.h"
#include "numerics/double_rounding.h"

extern char** environ;

namespace {

// A goal is a benchmark with a label and a "limit" on its "ratio" counter,
// or else on its time per iteration.
void Goal(benchmark::State& state, const std::string& goal, double limit) {
  state.SetLabel(goal);
  state.counters["limit"] = limit;
}

// Runs the measured work and its reference in turn, in alternating order,
// and reports the median of the per-turn time ratios as "ratio": whatever
// else the machine does lands on both sides of most turns, and a busy
// machine's outliers, all on the slow side, do not move a median.
template <typename Measured, typename Reference>
void MeasurePair(benchmark::State& state, Measured measured,
                 Reference reference) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (auto _ : state) {
    const bool measured_first = ratios.size() % 2 == 0;
    const Clock::time_point start = Clock::now();
    measured_first ? measured() : reference();
    const Clock::time_point middle = Clock::now();
    measured_first ? reference() : measured();
    const std::chrono::duration<double> first = middle - start;
    const std::chrono::duration<double> second = Clock::now() - middle;
    ratios.push_back(measured_first ? first / second : second / first);
  }
  std::sort(ratios.begin(), ratios.end());
  // The library runs at least one turn.
  state.counters["ratio"] =
      (ratios[ratios.size() / 2] + ratios[(ratios.size() - 1) / 2]) / 2;
}

// Runs `convert` on each text, keeping the results alive.
template <typename Text, typename Convert>
auto EachOf(const std::vector<Text>& texts, Convert convert) {
  return [&texts, convert] {
    for (const Text& text : texts) benchmark::DoNotOptimize(convert(text));
  };
}

// The peak resident set (VmHWM) in KiB from a /proc/PID/status file, or 0.
double PeakRssKib(const std::string& status_path) {
  std::ifstream status(status_path);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::strtod(&line[6], nullptr);
  }
  return 0.0;
}

// ---- The calculator's pieces, run in this process

// NumberText against std::to_chars on finite doubles from random bit
// patterns: every exponent, both signs, subnormals included.
void BM_NumberText(benchmark::State& state) {
  std::mt19937_64 random(20240601);
  std::vector<double> values;
  while (values.size() < 4096) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  MeasurePair(state, EachOf(values, console::NumberText),
              EachOf(values, [](double value) {
                std::array<char, 32> text;
                std::to_chars(text.data(), text.data() + text.size(), value,
                              std::chars_format::scientific);
                return text;
              }));
  Goal(state, "NumberText / to_chars scientific", 1.3);
}
BENCHMARK(BM_NumberText);

// The reference reader of a double: the C++ library's from_chars, or where
// the library has none for doubles (libc++ through version 19), the C
// library's strtod, a slower reference held to the same limits, which were
// set against from_chars. A
// template, so that the from_chars call is compiled only where it exists.
template <typename Double = double>
Double ReferenceRead(const std::string& text, bool hexadecimal) {
  Double value = 0.0;
  if constexpr (numerics::kLibraryReadsDoubles) {
    const char* const first = text.data() + (hexadecimal ? 2 : 0);  // past 0x
    std::from_chars(
        first, text.data() + text.size(), value,
        hexadecimal ? std::chars_format::hex : std::chars_format::general);
  } else {
    value = std::strtod(text.c_str(), nullptr);
  }
  return value;
}
constexpr const char* kReferenceReader =
    numerics::kLibraryReadsDoubles ? "from_chars" : "strtod";

// ConvertAngleText against the reference reader on angles as people type them
// (whole and fractional degrees, a few with an exponent), with many more
// digits than a double holds, and hexadecimal.
// Typed angles may cost 2.4 times: a digit is taken by a reading step, then
// kept by the parsed value, where from_chars does both in one loop. Long
// texts may cost 2.2 times: the same code measures from 1.87 to 2.14 from
// one round to the next, so a goal of 2 would judge the noise.
void BM_ConvertAngleText(benchmark::State& state) {
  const char* const kGroups[] = {"typical", "long digits", "hexadecimal"};
  const double kGoals[] = {2.4, 2.2, 2.0};
  const auto group = state.range(0);
  std::mt19937_64 random(20240601);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 256; ++i) {
    std::string text = std::to_string(static_cast<int>(random() % 1441) - 720);
    // operator+ here draws a false -Wrestrict from g++ 12 at -O3.
    if (group == 0 && i % 2 == 1)
      text.append(".").append(std::to_string(random() % 100));
    if (group == 0 && i % 16 == 3)
      text.append("e").append(std::to_string(i % 300));
    for (int k = 0; group == 1 && k <= 60; ++k)
      text += k == 0 ? '.' : static_cast<char>('0' + random() % 10);
    if (group == 2) {  // a positive finite double: bits below infinity's
      char hex[32];
      std::snprintf(hex, sizeof hex, "%a",
                    std::bit_cast<double>(random() % 0x7ff0000000000000));
      text = hex;
    }
    texts.push_back(text);
  }
  const bool hexadecimal = group == 2;
  MeasurePair(state, EachOf(texts, console::ConvertAngleText),
              EachOf(texts, [hexadecimal](const std::string& text) {
                return ReferenceRead(text, hexadecimal);
              }));
  Goal(state,
       std::string("ConvertAngleText / ") + kReferenceReader + ", " +
           kGroups[group],
       kGoals[group]);
}
BENCHMARK(BM_ConvertAngleText)->DenseRange(0, 2);

// 60 degrees, 1e300 degrees and the largest double in degrees, the hardest
// reduction the calculator can meet. With a third argument of 1, MPFR's
// cache of pi is emptied before each call, as every run of the calculator
// meets it: a large angle's reduction needs pi to about as many bits as the
// angle has before its point.
void BM_Function(benchmark::State& state) {
  double (*const kFunctions[])(double) = {
      circular::Cosine, circular::Sine, circular::Tangent, circular::Cotangent};
  const char* const kFunctionNames[] = {"cos", "sin", "tng", "ctng"};
  const double kDegrees[] = {60, 1e300, DBL_MAX};
  const char* const kDegreeNames[] = {"60 deg", "1e300 deg", "max deg"};
  const auto function = state.range(0);
  const auto degrees = state.range(1);
  const bool first_call = state.range(2) == 1;
  const double radians = kDegrees[degrees] * circular::kRadiansPerDegree;
  for (auto _ : state) {
    if (first_call) mpfr_free_cache();
    benchmark::DoNotOptimize(kFunctions[function](radians));
  }
  Goal(state,
       std::string(kFunctionNames[function]) + " " + kDegreeNames[degrees] +
           (first_call ? ", first call" : "") + ", microseconds",
       degrees == 0 ? 3.0 : 15.0);
}
BENCHMARK(BM_Function)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The i-th character of a long angle: "1.3456789123...", in range however
// long, with nonzero digits to its end.
char DigitAt(std::int64_t i) {
  return i == 1 ? '.' : static_cast<char>('1' + i % 9);
}

// "k " and a long angle of `length` characters (a keyword always comes
// first), made up as it is read, so that the input itself takes no memory.
class LongAngleSource final : public console::ByteSource {
 public:
  explicit LongAngleSource(std::int64_t length) noexcept : end_(length + 2) {}
  console::ByteStatus ReadByte(unsigned char& byte) noexcept override {
    if (at_ == end_) return console::ByteStatus::kEndOfInput;
    byte = static_cast<unsigned char>(at_ < 2 ? "k "[at_] : DigitAt(at_ - 2));
    ++at_;
    return console::ByteStatus::kByte;
  }

 private:
  std::int64_t end_;
  std::int64_t at_ = 0;
};

// Linear growth: a text of 100,000 characters against 100,000 / n texts of n
// characters, turn about. The ratio is the cost per character at 100,000 over
// that at n: quadratic growth would give 100 against 1,000. At 100,000 the
// buffers outgrow the caches, so each character costs somewhat more while the
// growth stays linear; a fixed cost per call makes short texts dearer per
// character, never cheaper, so it cannot hide growth.
void BM_TextGrowth(benchmark::State& state) {
  const char* const kWhat[] = {"angle reading", "angle conversion",
                               "line output"};
  const auto what = state.range(0);
  const auto length = state.range(1);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::string keyword;
  double angle = 0.0;
  const auto run = [&](const std::string& text) {
    if (what == 0) {
      LongAngleSource source(static_cast<std::int64_t>(text.size()));
      benchmark::DoNotOptimize(console::ScanOperands(source, keyword, angle));
    } else if (what == 1) {
      benchmark::DoNotOptimize(console::ConvertAngleText(text));
    } else {
      benchmark::DoNotOptimize(console::PrintLineTo(
          null, {std::string_view(text), 1.0471975511965976}));
    }
  };
  std::string long_text;
  for (std::int64_t i = 0; i < 100000; ++i) long_text += DigitAt(i);
  const std::string short_text =
      long_text.substr(0, static_cast<std::size_t>(length));
  MeasurePair(
      state, [&] { run(long_text); },
      [&] {
        for (auto i = 100000 / length; i > 0; --i) run(short_text);
      });
  close(null);
  Goal(state,
       std::string(kWhat[what]) + ": cost per character, 100,000 / " +
           (length == 10 ? "10" : "1,000"),
       3.0);
}
BENCHMARK(BM_TextGrowth)->ArgsProduct({{0, 1, 2}, {10, 1000}});

// The angle is reduced while it is read: its length must not show in the
// peak memory (a stored 64 MiB angle would add at least 64 MiB). Before each
// reading the peak is lowered to the current resident set; should the kernel
// refuse, the ratio is 1 and tells nothing.
void BM_LongAnglePeakMemory(benchmark::State& state) {
  std::string keyword;
  double angle = 0.0;
  double peaks[2] = {};
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      std::ofstream("/proc/self/clear_refs") << "5";
      LongAngleSource source(i == 0 ? 1024 : state.range(0));
      benchmark::DoNotOptimize(console::ScanOperands(source, keyword, angle));
      peaks[i] = PeakRssKib("/proc/self/status");
    }
  }
  state.counters["peak_KiB"] = peaks[1];
  state.counters["ratio"] = peaks[1] / peaks[0];
  Goal(state,
       std::string("angle reading: peak RSS, ") +
           (state.range(0) == 1 << 20 ? "1" : "64") +
           " MiB angle / 1 KiB angle",
       1.05);
}
BENCHMARK(BM_LongAnglePeakMemory)
    ->Arg(std::int64_t{1} << 20)
    ->Arg(std::int64_t{1} << 26)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Whole runs: what a script pays for one calculation is a whole process

// Runs `program` to its end with standard input from the start of `input`
// (an open file) and standard output to /dev/null.
void RunOnce(const std::string& program, int input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  lseek(input, 0, SEEK_SET);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  while (waitpid(pid, &status, 0) < 0) {
  }
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0\n", argv[0]);
    std::exit(1);
  }
}

// A field of /proc/PID/smaps_rollup in KiB, or 0. The file sums the page
// tables as they stand, where the counters of /proc/PID/status may lag.
double SmapsRollupKib(pid_t pid, std::string_view field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with(field)) {
      return std::strtod(&line[field.size()], nullptr);
    }
  }
  return 0.0;
}

// The private memory of a run of `program`: its anonymous pages, those it
// wrote (heap, stack, the data it changed), which is what a run costs the
// machine beyond the files every run shares, read when the traced child
// stops on its way out with its memory still mapped. Its resident set
// would be mostly the binary's file pages, which move with the code's
// layout and the page cache; so would Private_Dirty, which counts the
// file pages of a freshly linked binary not yet written back. wait4's ru_maxrss
// could not tell either: a child keeps the high-water mark of the memory it had
// before exec, which after posix_spawn (a vfork) is this benchmark's whole
// address space.
double RunPrivateKib(const std::string& program, int input) {
  lseek(input, 0, SEEK_SET);
  const pid_t pid = fork();
  if (pid < 0) return 0.0;
  if (pid == 0) {
    const int output = open("/dev/null", O_WRONLY);
    if (output < 0 || dup2(input, STDIN_FILENO) < 0) _exit(127);
    dup2(output, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  double private_kib = 0.0;
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at exec
  if (WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);  // stopped on exit, memory still there
    if (WIFSTOPPED(status)) {
      private_kib = SmapsRollupKib(pid, "Anonymous:");
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
  }
  while (waitpid(pid, &status, 0) >= 0 && !WIFEXITED(status) &&
         !WIFSIGNALED(status)) {
  }
  return private_kib;
}

// A program held to a reference program on one input (an open file).
struct Comparison {
  std::string goal;
  std::string program;
  std::string reference;
  int input;
  double limit;
};

void BM_WholeRun(benchmark::State& state, const Comparison& compared) {
  MeasurePair(
      state, [&] { RunOnce(compared.program, compared.input); },
      [&] { RunOnce(compared.reference, compared.input); });
  Goal(state, compared.goal, compared.limit);
}

// Tracing slows the child, so this runs apart from the timed rounds.
void BM_PrivateMemory(benchmark::State& state, const Comparison& compared) {
  double kib[2] = {};
  for (auto _ : state) {
    kib[0] = RunPrivateKib(compared.program, compared.input);
    kib[1] = RunPrivateKib(compared.reference, compared.input);
  }
  state.counters["KiB"] = kib[0];
  state.counters["floor_KiB"] = kib[1];
  state.counters["ratio"] = kib[0] / kib[1];
  Goal(state, compared.goal, compared.limit);
}

// Registers a whole-run goal, in wall-clock time: the time is the
// children's, not this thread's.
benchmark::internal::Benchmark* AddWholeRun(const std::string& name,
                                            auto function,
                                            const Comparison& compared) {
  return benchmark::RegisterBenchmark(name.c_str(), function, compared)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

// A file holding `text`, open for reading; gone when the process ends.
int InputFile(const std::string& text) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr || std::fputs(text.c_str(), file) < 0 ||
      std::fflush(file) != 0) {
    std::perror("input file");
    std::exit(1);
  }
  return fileno(file);
}

// Short runs against the empty static program, linked statically as the
// calculator is, in time and private memory, and, given both, the package's
// binary against a plain dynamic build: its hardening must cost no start-up
// time. Last, a 1 MiB angle against the
// static program that reads its input one read(2) per byte, as the
// calculator must.
void RegisterWholeRuns(const std::string& quorval, const std::string& dynamic,
                       const std::string& packaged) {
  const std::string names[] = {"cos 60", "ctng 1e300", "empty input"};
  const std::string texts[] = {"cos 60\n", "ctng 1e300\n", ""};
  for (std::size_t i = 0; i < 3; ++i) {
    const int input = InputFile(texts[i]);
    const std::string run = "whole run, " + names[i] + ": ";
    AddWholeRun(
        "BM_WholeRun/" + names[i], BM_WholeRun,
        {run + "time / empty program", quorval, EMPTY_PROGRAM, input, 1.2});
    AddWholeRun("BM_PrivateMemory/" + names[i], BM_PrivateMemory,
                {run + "private memory / empty program", quorval, EMPTY_PROGRAM,
                 input, 2.0})
        ->Iterations(1);
    if (dynamic.empty() || packaged.empty()) continue;
    AddWholeRun("BM_Packaged/" + names[i], BM_WholeRun,
                {"packaged, " + names[i] + ": time / plain dynamic", packaged,
                 dynamic, input, 1.05});
  }
  std::string long_angle = "cos ";  // and an angle of 1 MiB
  for (std::int64_t i = 0; i < 1 << 20; ++i) long_angle += DigitAt(i);
  // A turn takes seconds: two turns, one in each order.
  AddWholeRun("BM_WholeRun/1 MiB angle", BM_WholeRun,
              {"whole run, 1 MiB angle: time / byte reader", quorval,
               READ_PROGRAM, InputFile(long_angle + "\n"), 1.1})
      ->Iterations(2);
}

// Whether a run stopped with an error: Google Benchmark 1.8 and later
// (Debian 13 has 1.9) call the flag `skipped`, 1.7 (Debian 12)
// `error_occurred`.
template <typename Run>
bool Failed(const Run& run) {
  if constexpr (requires { run.skipped; }) {
    return run.skipped != decltype(run.skipped){};
  } else {
    return run.error_occurred;
  }
}

// The goals in the order of registration, whatever order they ran in.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A repeated benchmark's median comes after its single runs.
      if (!Failed(run) && run.counters.contains("limit") &&
          (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median"))
        goals_[{run.family_index, run.per_family_instance_index}] = run;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-58s %10s %8s\n", "goal", "measured", "limit");
    for (const auto& [order, run] : goals_) {
      const double limit = run.counters.at("limit").value;
      const double measured = run.counters.contains("ratio")
                                  ? run.counters.at("ratio").value
                                  : run.GetAdjustedCPUTime();
      std::printf("%-58s %10.3f %8.2f  %s\n", run.report_label.c_str(),
                  measured, limit, measured <= limit ? "PASS" : "MISS");
    }
  }

 private:
  std::map<std::pair<std::int64_t, std::int64_t>, Run> goals_;
};

}  // namespace

// --quorval=PATH measures another build in place of this tree's;
// --dynamic=PATH and --packaged=PATH add the package's binary, held to a
// plain dynamic build; --min_time=SECONDS is --benchmark_min_time in the
// form this version of the library reads.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  for (std::string& argument : arguments) {
    if (argument.starts_with("--min_time=")) {
      argument = "--benchmark_min_time=" +
                 argument.substr(std::string_view("--min_time=").size()) +
                 BENCHMARK_SECONDS_UNIT;
    }
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  benchmark::Initialize(&argc, argv);  // takes out the library's own flags
  std::string quorval = QUORVAL_BINARY, dynamic, packaged;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto take = [&](std::string_view flag, std::string& path) {
      if (!argument.starts_with(flag)) return false;
      path = argument.substr(flag.size());
      return true;
    };
    if (!take("--quorval=", quorval) && !take("--dynamic=", dynamic) &&
        !take("--packaged=", packaged)) {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  RegisterWholeRuns(quorval, dynamic, packaged);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
