// The calculator's own pieces. Each comparison runs the measured batch turn
// about with its reference in one benchmark: number text against
// std::to_chars, angle conversion against std::from_chars, a long text against
// many short ones. Beside them, the function values and the peak memory of
// reading a long angle. The pieces run on one thread and never wait.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mpfr.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "IntegratedProgram/circular_functions.h"
#include "console/console.h"
#include "goals.h"

namespace {

std::size_t Arg(const benchmark::State& state, std::size_t index) {
  return static_cast<std::size_t>(state.range(index));
}

// Runs the measured batch and its reference in turn, in alternating order,
// and reports the median of the per-turn time ratios as "ratio": whatever
// else the machine does lands on both sides of most turns.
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
  state.counters["ratio"] = bench::Median(ratios);
}

// NumberText against std::to_chars on finite doubles from random bit
// patterns: every exponent, both signs, subnormals included.
void BM_NumberText(benchmark::State& state) {
  std::mt19937_64 generator(20240601);
  std::vector<double> values;
  while (values.size() < 4096) {
    const double value = std::bit_cast<double>(generator());
    if (std::isfinite(value)) values.push_back(value);
  }
  MeasurePair(
      state,
      [&values] {
        for (const double value : values)
          benchmark::DoNotOptimize(console::NumberText(value));
      },
      [&values] {
        for (const double value : values) {
          std::array<char, 32> text;
          benchmark::DoNotOptimize(
              std::to_chars(text.data(), text.data() + text.size(), value,
                            std::chars_format::scientific));
          benchmark::DoNotOptimize(text);
        }
      });
  bench::Goal(state, "NumberText / to_chars scientific", 1.3);
}
BENCHMARK(BM_NumberText);

// ConvertAngleText against std::from_chars on angles as people type them
// (whole and fractional degrees, a few with an exponent), with many more
// digits than a double holds, and hexadecimal (from_chars skips the 0x).
void BM_ConvertAngleText(benchmark::State& state) {
  const char* const kGroups[] = {"typical", "long digits", "hexadecimal"};
  const std::size_t group = Arg(state, 0);
  std::mt19937_64 generator(20240601);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 256; ++i) {
    std::string text =
        std::to_string(static_cast<int>(generator() % 1441) - 720);
    // operator+ here draws a false -Wrestrict from g++ 12 at -O3.
    if (group == 0 && i % 2 == 1)
      text.append(".").append(std::to_string(generator() % 100));
    if (group == 0 && i % 16 == 3)
      text.append("e").append(std::to_string(i % 300));
    for (int k = 0; group == 1 && k <= 60; ++k) {
      text += k == 0 ? '.' : static_cast<char>('0' + generator() % 10);
    }
    if (group == 2) {  // a positive finite double: bits below infinity's
      char hex[32];
      std::snprintf(hex, sizeof hex, "%a",
                    std::bit_cast<double>(generator() % 0x7ff0000000000000));
      text = hex;
    }
    texts.push_back(text);
  }
  const std::size_t skip = group == 2 ? 2 : 0;
  const std::chars_format format =
      group == 2 ? std::chars_format::hex : std::chars_format::general;
  MeasurePair(
      state,
      [&texts] {
        for (const std::string& text : texts)
          benchmark::DoNotOptimize(console::ConvertAngleText(text));
      },
      [&texts, skip, format] {
        for (const std::string& text : texts) {
          double value = 0.0;
          benchmark::DoNotOptimize(std::from_chars(
              text.data() + skip, text.data() + text.size(), value, format));
          benchmark::DoNotOptimize(value);
        }
      });
  bench::Goal(state,
              std::string("ConvertAngleText / from_chars, ") + kGroups[group],
              2.0);
}
BENCHMARK(BM_ConvertAngleText)->DenseRange(0, 2);

// 60 degrees, 1e300 degrees and the largest double in degrees, the hardest
// reduction the calculator can meet.
const double kDegrees[] = {60, 1e300, DBL_MAX};
const char* const kDegreeNames[] = {"60 deg", "1e300 deg", "max deg"};
double (*const kFunctions[])(double) = {circular::Cosine, circular::Sine,
                                        circular::Tangent, circular::Cotangent};
const char* const kFunctionNames[] = {"cos", "sin", "tng", "ctng"};

// With a third argument of 1, MPFR's cache of pi is emptied before each call,
// as every run of the calculator meets it: a large angle's reduction needs pi
// to about as many bits as the angle has before its point.
void BM_Function(benchmark::State& state) {
  double (*const function)(double) = kFunctions[Arg(state, 0)];
  const double radians = kDegrees[Arg(state, 1)] * circular::kRadiansPerDegree;
  const bool first_call = state.range(2) == 1;
  for (auto _ : state) {
    if (first_call) mpfr_free_cache();
    benchmark::DoNotOptimize(function(radians));
  }
  bench::Goal(state,
              std::string(kFunctionNames[Arg(state, 0)]) + " " +
                  kDegreeNames[Arg(state, 1)] +
                  (first_call ? ", first call" : "") + ", microseconds",
              Arg(state, 1) == 0 ? 3.0 : 15.0);
}
BENCHMARK(BM_Function)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The i-th character of a long angle: "1.2345678912...", in range however
// long, with nonzero digits to its end.
char DigitAt(std::int64_t i) {
  return i == 1 ? '.' : static_cast<char>('1' + i % 9);
}

// "k " and a long angle of `length` characters (a keyword always comes
// first), made up as it is read, so that the input itself takes no memory.
class LongAngleSource final : public console::ByteSource {
 public:
  explicit LongAngleSource(std::int64_t length) noexcept : end_(length + 2) {}
  console::ByteStatus ReadByte(unsigned char& byte) override {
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
  const std::size_t what = Arg(state, 0);
  const std::size_t length = Arg(state, 1);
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
  const std::string short_text = long_text.substr(0, length);
  MeasurePair(
      state, [&] { run(long_text); },
      [&] {
        for (std::size_t i = 0; i < 100000 / length; ++i) run(short_text);
      });
  close(null);
  bench::Goal(state,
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
      if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
      }
      LongAngleSource source(i == 0 ? 1024 : state.range(0));
      benchmark::DoNotOptimize(console::ScanOperands(source, keyword, angle));
      peaks[i] = bench::PeakRssKib("/proc/self/status");
    }
  }
  state.counters["peak_KiB"] = peaks[1];
  state.counters["ratio"] = peaks[1] / peaks[0];
  bench::Goal(state,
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
