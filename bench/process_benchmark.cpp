// What a script pays for one calculation is a whole process: start, dialogue,
// exit. Each round runs the calculator and a reference program on the same
// standard input, in alternating order, so both see the same machine: the
// empty static program for a short dialogue, and for an angle of 1 MiB a
// static program that only reads its input one read(2) per byte, as the
// calculator must. Their ratio counts, never an absolute time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "goals.h"

extern char** environ;

namespace {

// A program held to a reference program on one input (an open file).
struct Comparison {
  std::string goal;
  std::string program;
  std::string reference;
  int input;
  double limit;
};

// Runs `program` with standard input from the start of `input` and standard
// output to /dev/null: its wall time from spawn to reaping and its user and
// system time.
std::pair<double, double> RunOnce(const std::string& program, int input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  lseek(input, 0, SEEK_SET);
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0\n", argv[0]);
    std::exit(1);
  }
  return {
      static_cast<double>(end.tv_sec - start.tv_sec) +
          static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9,
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) *
              1e-6};
}

void BM_WholeRun(benchmark::State& state, const Comparison& compared) {
  std::vector<double> seconds[2];  // the program's, the reference's
  std::vector<double> cpu_seconds[2];
  for (auto _ : state) {
    // Alternate the order so neither always follows the other.
    const std::size_t first = seconds[0].size() % 2;
    for (std::size_t turn = 0; turn < 2; ++turn) {
      const std::size_t which = first ^ turn;
      const auto [wall, cpu] = RunOnce(
          which == 0 ? compared.program : compared.reference, compared.input);
      seconds[which].push_back(wall);
      cpu_seconds[which].push_back(cpu);
    }
    state.SetIterationTime(seconds[0].back());
  }
  const auto ratio = [](const std::vector<double>* of) {
    return bench::Median(of[0]) / bench::Median(of[1]);
  };
  state.counters["reference_us"] = bench::Median(seconds[1]) * 1e6;
  state.counters["ratio"] = ratio(seconds);
  // CPU time, which a busy machine disturbs far less than wall time.
  state.counters["cpu_ratio"] = ratio(cpu_seconds);
  bench::Goal(state, compared.goal, compared.limit);
}

// The peak resident set of the program's own image, read from
// /proc/PID/status when the traced child stops on its way out. wait4's
// ru_maxrss cannot tell this: a child keeps the high-water mark of the memory
// it had before exec, which after posix_spawn (a vfork) is this benchmark's
// whole address space.
double PeakRssKib(const std::string& program, int input) {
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
  double peak = 0.0;
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at exec
  if (WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);  // stopped on exit, memory still there
    if (WIFSTOPPED(status)) {
      peak = bench::PeakRssKib("/proc/" + std::to_string(pid) + "/status");
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
  }
  while (waitpid(pid, &status, 0) >= 0 && !WIFEXITED(status) &&
         !WIFSIGNALED(status)) {
  }
  return peak;
}

// Tracing slows the child, so this runs apart from the timed rounds.
void BM_PeakMemory(benchmark::State& state, const Comparison& compared) {
  double peaks[2] = {};
  for (auto _ : state) {
    peaks[0] = PeakRssKib(compared.program, compared.input);
    peaks[1] = PeakRssKib(compared.reference, compared.input);
  }
  state.counters["KiB"] = peaks[0];
  state.counters["reference_KiB"] = peaks[1];
  state.counters["ratio"] = peaks[0] / peaks[1];
  bench::Goal(state, compared.goal, compared.limit);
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // --quorval=PATH measures another build in place of this tree's;
  // --dynamic=PATH and --packaged=PATH add the package's binary, held to a
  // plain dynamic build: its hardening must cost no start-up time.
  std::string builds[3] = {QUORVAL_BINARY, {}, {}};
  const std::string_view flags[3] = {"--quorval=", "--dynamic=", "--packaged="};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    int flag = 0;
    while (flag < 3 && !std::string_view(argv[i]).starts_with(flags[flag])) {
      ++flag;
    }
    if (flag == 3) {
      argv[kept++] = argv[i];
    } else {
      builds[flag] = argv[i] + flags[flag].size();
    }
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string long_angle = "cos 1.";  // "1.2345678912..." of 1 MiB
  for (int i = 0; i < (1 << 20) - 2; ++i) long_angle += "123456789"[i % 9];
  const std::string texts[] = {"cos 60\n", "ctng 1e300\n", "",
                               long_angle + "\n"};
  const std::string names[] = {"cos 60", "ctng 1e300", "empty input",
                               "1 MiB angle"};
  for (std::size_t i = 0; i < 4; ++i) {
    const int input = InputFile(texts[i]);
    const std::string run = "whole run, " + names[i] + ": ";
    const auto add = [&](const char* family, auto function, Comparison c) {
      return benchmark::RegisterBenchmark((family + names[i]).c_str(), function,
                                          c)
          ->Unit(benchmark::kMicrosecond);
    };
    if (i == 3) {
      add("BM_WholeRun/", BM_WholeRun,
          {run + "time / byte reader", builds[0], READ_PROGRAM, input, 1.1})
          ->UseManualTime();
      break;
    }
    add("BM_WholeRun/", BM_WholeRun,
        {run + "time / empty program", builds[0], EMPTY_PROGRAM, input, 1.2})
        ->UseManualTime();
    add("BM_PeakMemory/", BM_PeakMemory,
        {run + "peak RSS / empty program", builds[0], EMPTY_PROGRAM, input,
         2.0})
        ->Iterations(1);
    if (builds[1].empty() || builds[2].empty()) continue;
    add("BM_Packaged/", BM_WholeRun,
        {"packaged, " + names[i] + ": time / plain dynamic", builds[2],
         builds[1], input, 1.05})
        ->UseManualTime();
  }
  bench::GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
