// The calculator's own pieces against the bare standard conversions they are
// built on, on the same inputs in the same binary: number text against
// std::to_chars, angle reading against std::from_chars, and the function
// values. The closing table gives each goal as a ratio, PASS or MISS. The
// goals use CPU time: the pieces run on one thread and never wait, so CPU
// time is their cost without what other processes take from the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mpfr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "IntegratedProgram/circular_functions.h"
#include "console/console.h"
#include "goals.h"

namespace {

using bench::Median;

constexpr std::uint64_t kSeed = 20240601;

// ---------------------------------------------------------------------------
// Inputs, all from a fixed seed
// ---------------------------------------------------------------------------

// Finite doubles from uniformly random bit patterns: every exponent, both
// signs, subnormals included.
const std::vector<double>& RandomDoubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 generator(kSeed);
    std::vector<double> result;
    while (result.size() < 4096) {
      const double value = std::bit_cast<double>(generator());
      if (std::isfinite(value)) result.push_back(value);
    }
    return result;
  }();
  return values;
}

// One group of angle texts: what the calculator reads, and what the same
// number is for std::from_chars (no 0x prefix, no leading plus).
struct AngleTexts {
  std::vector<std::string> typed;
  std::vector<std::string> reference;
  std::chars_format format = std::chars_format::general;
};

// Angles as people type them: whole and fractional degrees, a few with an
// exponent.
AngleTexts TypicalAngles() {
  std::mt19937_64 generator(kSeed);
  std::uniform_int_distribution<int> degrees(-720, 720);
  std::uniform_int_distribution<int> hundredths(0, 99);
  AngleTexts texts;
  for (int i = 0; i < 256; ++i) {
    std::string text = std::to_string(degrees(generator));
    if (i % 2 == 1)
      text += bench::Join({".", std::to_string(hundredths(generator))});
    if (i % 16 == 3) text += bench::Join({"e", std::to_string(i % 300)});
    texts.typed.push_back(text);
    texts.reference.push_back(text);
  }
  return texts;
}

// Decimal texts with many more digits than a double holds.
AngleTexts LongDigitAngles() {
  std::mt19937_64 generator(kSeed);
  std::uniform_int_distribution<int> digit(0, 9);
  AngleTexts texts;
  for (int i = 0; i < 64; ++i) {
    std::string text = std::to_string(1 + i % 9);
    for (int k = 0; k < 60; ++k) {
      if (k == 2) text += '.';
      text += static_cast<char>('0' + digit(generator));
    }
    texts.typed.push_back(text);
    texts.reference.push_back(text);
  }
  return texts;
}

// Hexadecimal texts with a binary exponent, from random doubles.
AngleTexts HexadecimalAngles() {
  AngleTexts texts;
  texts.format = std::chars_format::hex;
  const std::vector<double>& values = RandomDoubles();
  for (std::size_t i = 0; i < 256; ++i) {
    std::array<char, 64> text{};
    const double value = std::fabs(values[i]);
    const auto result = std::to_chars(text.data(), text.data() + text.size(),
                                      value, std::chars_format::hex);
    const std::string digits(text.data(), result.ptr);
    texts.typed.push_back(bench::Join({"0x", digits}));
    texts.reference.push_back(digits);
  }
  return texts;
}

const AngleTexts& AngleGroup(std::int64_t group) {
  static const std::array<AngleTexts, 3> groups = {
      TypicalAngles(), LongDigitAngles(), HexadecimalAngles()};
  return groups[static_cast<std::size_t>(group)];
}

const char* const kAngleGroupNames[] = {"typical", "long digits",
                                        "hexadecimal"};

// Bytes from memory, one at a time, like standard input but without the
// system call, so that only the reading and converting are measured.
class MemorySource final : public console::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) noexcept : bytes_(bytes) {}
  console::ByteStatus ReadByte(unsigned char& byte) override {
    if (at_ == bytes_.size()) return console::ByteStatus::kEndOfInput;
    byte = static_cast<unsigned char>(bytes_[at_++]);
    return console::ByteStatus::kByte;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// ---------------------------------------------------------------------------
// Number text against std::to_chars
// ---------------------------------------------------------------------------

void BM_NumberText(benchmark::State& state) {
  const std::vector<double>& values = RandomDoubles();
  for (auto _ : state) {
    for (const double value : values) {
      const console::NumberTextBuffer text = console::NumberText(value);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_NumberText);

void BM_ToCharsScientific(benchmark::State& state) {
  const std::vector<double>& values = RandomDoubles();
  for (auto _ : state) {
    for (const double value : values) {
      std::array<char, console::kNumberTextCapacity> text;
      const auto result = std::to_chars(text.data(), text.data() + text.size(),
                                        value, std::chars_format::scientific);
      benchmark::DoNotOptimize(text);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ToCharsScientific);

// ---------------------------------------------------------------------------
// Angle reading against std::from_chars
// ---------------------------------------------------------------------------

// The whole reading of the angle: white space, number-text collection one
// byte at a time, and conversion. A one-letter keyword goes first, since the
// reader always takes one.
void BM_ScanOperands(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  std::vector<std::string> inputs;
  for (const std::string& text : texts.typed)
    inputs.push_back(bench::Join({"k ", text}));
  std::string keyword;
  double angle = 0.0;
  for (auto _ : state) {
    for (const std::string& input : inputs) {
      MemorySource source(input);
      const console::ScanResult result =
          console::ScanOperands(source, keyword, angle);
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(angle);
    }
  }
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_ScanOperands)->DenseRange(0, 2);

// The floor under ScanOperands: only pulling the same bytes through the
// ByteSource interface, one virtual call each, with no decoding at all.
void BM_ByteSourceOnly(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  std::vector<std::string> inputs;
  for (const std::string& text : texts.typed) {
    inputs.push_back(bench::Join({"k ", text}));
  }
  for (auto _ : state) {
    for (const std::string& input : inputs) {
      MemorySource memory(input);
      // Hidden from the optimizer, so that each read is a real virtual call
      // as it is inside ScanOperands.
      console::ByteSource* source = &memory;
      benchmark::DoNotOptimize(source);
      unsigned char byte = 0;
      while (source->ReadByte(byte) == console::ByteStatus::kByte) {
        benchmark::DoNotOptimize(byte);
      }
    }
  }
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_ByteSourceOnly)->DenseRange(0, 2);

// The conversion alone, on the collected text.
void BM_ConvertAngleText(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  for (auto _ : state) {
    for (const std::string& text : texts.typed) {
      const console::AngleConversion result = console::ConvertAngleText(text);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_ConvertAngleText)->DenseRange(0, 2);

void BM_FromChars(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  for (auto _ : state) {
    for (const std::string& text : texts.reference) {
      double value = 0.0;
      const auto result = std::from_chars(
          text.data(), text.data() + text.size(), value, texts.format);
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_FromChars)->DenseRange(0, 2);

// ---------------------------------------------------------------------------
// The same pairs, measured turn about
// ---------------------------------------------------------------------------

// Runs the measured batch and its reference batch in turn, in alternating
// order, and reports the median of the per-turn time ratios as "ratio":
// whatever else the machine does lands on both sides of most turns, which
// two benchmarks timed apart cannot promise.
template <typename Measured, typename Reference>
void MeasurePair(benchmark::State& state, Measured measured,
                 Reference reference) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  bool measured_first = true;
  for (auto _ : state) {
    std::chrono::duration<double> measured_time{};
    std::chrono::duration<double> reference_time{};
    if (measured_first) {
      const auto start = Clock::now();
      measured();
      const auto middle = Clock::now();
      reference();
      const auto end = Clock::now();
      measured_time = middle - start;
      reference_time = end - middle;
    } else {
      const auto start = Clock::now();
      reference();
      const auto middle = Clock::now();
      measured();
      const auto end = Clock::now();
      reference_time = middle - start;
      measured_time = end - middle;
    }
    measured_first = !measured_first;
    ratios.push_back(measured_time.count() / reference_time.count());
  }
  state.counters["ratio"] = Median(ratios);
}

void BM_PairNumberText(benchmark::State& state) {
  const std::vector<double>& values = RandomDoubles();
  MeasurePair(
      state,
      [&values] {
        for (const double value : values) {
          const console::NumberTextBuffer text = console::NumberText(value);
          benchmark::DoNotOptimize(text);
        }
      },
      [&values] {
        for (const double value : values) {
          std::array<char, console::kNumberTextCapacity> text;
          const auto result =
              std::to_chars(text.data(), text.data() + text.size(), value,
                            std::chars_format::scientific);
          benchmark::DoNotOptimize(text);
          benchmark::DoNotOptimize(result);
        }
      });
}
BENCHMARK(BM_PairNumberText);

void FromCharsBatch(const AngleTexts& texts) {
  for (const std::string& text : texts.reference) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(),
                                        value, texts.format);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(value);
  }
}

void BM_PairScanOperands(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  std::vector<std::string> inputs;
  for (const std::string& text : texts.typed) {
    inputs.push_back(bench::Join({"k ", text}));
  }
  std::string keyword;
  double angle = 0.0;
  MeasurePair(
      state,
      [&] {
        for (const std::string& input : inputs) {
          MemorySource source(input);
          const console::ScanResult result =
              console::ScanOperands(source, keyword, angle);
          benchmark::DoNotOptimize(result);
          benchmark::DoNotOptimize(angle);
        }
      },
      [&texts] { FromCharsBatch(texts); });
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_PairScanOperands)->DenseRange(0, 2);

void BM_PairConvertAngleText(benchmark::State& state) {
  const AngleTexts& texts = AngleGroup(state.range(0));
  MeasurePair(
      state,
      [&texts] {
        for (const std::string& text : texts.typed) {
          const console::AngleConversion result =
              console::ConvertAngleText(text);
          benchmark::DoNotOptimize(result);
        }
      },
      [&texts] { FromCharsBatch(texts); });
  state.SetLabel(kAngleGroupNames[state.range(0)]);
}
BENCHMARK(BM_PairConvertAngleText)->DenseRange(0, 2);

// ---------------------------------------------------------------------------
// Function values
// ---------------------------------------------------------------------------

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Radian angles: 60 degrees, 1e300 degrees, and the largest double in
// degrees, the hardest reduction the calculator can meet.
const double kRadianAngles[] = {60 * kRadiansPerDegree,
                                1e300 * kRadiansPerDegree,
                                1.7976931348623157e308 * kRadiansPerDegree};
const char* const kAngleNames[] = {"60 deg", "1e300 deg", "max deg"};

using CircularFunction = double (*)(double);
const CircularFunction kFunctions[] = {circular::Cosine, circular::Sine,
                                       circular::Tangent, circular::Cotangent};
const char* const kFunctionNames[] = {"cos", "sin", "tng", "ctng"};

void BM_Function(benchmark::State& state) {
  const CircularFunction function =
      kFunctions[static_cast<std::size_t>(state.range(0))];
  const double radians =
      kRadianAngles[static_cast<std::size_t>(state.range(1))];
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(radians));
  }
  state.SetLabel(bench::Join(
      {kFunctionNames[state.range(0)], " ", kAngleNames[state.range(1)]}));
}
BENCHMARK(BM_Function)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The same with MPFR's cache of pi emptied before each call, as every run of
// the calculator meets it: a large angle's reduction needs pi to about as
// many bits as the angle has before its point.
void BM_FunctionFirstCall(benchmark::State& state) {
  const CircularFunction function =
      kFunctions[static_cast<std::size_t>(state.range(0))];
  const double radians =
      kRadianAngles[static_cast<std::size_t>(state.range(1))];
  for (auto _ : state) {
    mpfr_free_cache();
    benchmark::DoNotOptimize(function(radians));
  }
  state.SetLabel(bench::Join(
      {kFunctionNames[state.range(0)], " ", kAngleNames[state.range(1)]}));
}
BENCHMARK(BM_FunctionFirstCall)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Cost against the length of the text
// ---------------------------------------------------------------------------

std::string DigitText(std::int64_t length) {
  std::string text;
  for (std::int64_t i = 0; i < length; ++i) {
    text += static_cast<char>('1' + i % 9);
  }
  return text;
}

// Reading an angle of n digits (collection and conversion).
void BM_ScanLongAngle(benchmark::State& state) {
  const std::string input = bench::Join({"k ", DigitText(state.range(0))});
  std::string keyword;
  double angle = 0.0;
  for (auto _ : state) {
    MemorySource source(input);
    const console::ScanResult result =
        console::ScanOperands(source, keyword, angle);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(angle);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScanLongAngle)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);

// Converting an already collected text of n digits.
void BM_ConvertLongAngle(benchmark::State& state) {
  const std::string text = DigitText(state.range(0));
  for (auto _ : state) {
    const console::AngleConversion result = console::ConvertAngleText(text);
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConvertLongAngle)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);

// ---------------------------------------------------------------------------
// Memory against the length of the angle
// ---------------------------------------------------------------------------

// "k 1.000...0005" of `length` bytes, made up as it is read, so that the
// input itself takes no memory.
class LongAngleSource final : public console::ByteSource {
 public:
  explicit LongAngleSource(std::int64_t length) noexcept : length_(length) {}
  console::ByteStatus ReadByte(unsigned char& byte) override {
    if (at_ == length_) return console::ByteStatus::kEndOfInput;
    static constexpr char kHead[] = "k 1.";
    const std::int64_t head = sizeof kHead - 1;
    if (at_ < head) {
      byte = static_cast<unsigned char>(kHead[at_]);
    } else {
      byte = at_ + 1 == length_ ? '5' : '0';
    }
    ++at_;
    return console::ByteStatus::kByte;
  }

 private:
  std::int64_t length_;
  std::int64_t at_ = 0;
};

// The process's peak resident set (VmHWM) in KiB, or -1.
long PeakRssKib() {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return -1;
  long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
  }
  std::fclose(file);
  return peak;
}

// Lowers the peak resident set to the current one; false if refused.
bool ResetPeakRss() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

std::map<std::int64_t, long> peak_rss_kib;

// Reading an angle of 1 KiB, 1 MiB and 64 MiB: the peak resident set of the
// whole process after each, from a peak reset just before (or, if the reset
// is refused, the peak so far: the lengths run in rising order).
void BM_LongAnglePeakMemory(benchmark::State& state) {
  std::string keyword;
  double angle = 0.0;
  for (auto _ : state) {
    (void)ResetPeakRss();
    LongAngleSource source(state.range(0));
    const console::ScanResult result =
        console::ScanOperands(source, keyword, angle);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(angle);
  }
  const long peak = PeakRssKib();
  peak_rss_kib[state.range(0)] = peak;
  state.counters["peak_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_LongAnglePeakMemory)
    ->Arg(std::int64_t{1} << 10)
    ->Arg(std::int64_t{1} << 20)
    ->Arg(std::int64_t{1} << 26)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Formatting a line of an n-byte text and a number, written to /dev/null.
void BM_PrintLongLine(benchmark::State& state) {
  const std::string text = DigitText(state.range(0));
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) {
    const console::PrintResult result =
        console::PrintLineTo(fd, {std::string_view(text), 1.0471975511965976});
    benchmark::DoNotOptimize(result);
  }
  close(fd);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrintLongLine)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);

// ---------------------------------------------------------------------------
// Goals
// ---------------------------------------------------------------------------

// Shows the usual table and keeps each benchmark's median CPU time per
// iteration over its repetitions (the library's median aggregate when it
// computed one) for the goal lines.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double nanoseconds =
          run.GetAdjustedCPUTime() * NanosecondsPer(run.time_unit);
      const auto ratio = run.counters.find("ratio");
      if (run.run_type == Run::RT_Iteration) {
        samples_[run.run_name.str()].push_back(nanoseconds);
        if (ratio != run.counters.end()) {
          ratios_[run.run_name.str()].push_back(ratio->second.value);
        }
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.str()] = nanoseconds;
        if (ratio != run.counters.end()) {
          median_ratios_[run.run_name.str()] = ratio->second.value;
        }
      }
    }
  }

  // Median of a pair's "ratio" counter, or 0 when it did not run.
  [[nodiscard]] double Ratio(const std::string& name) const {
    const auto median = median_ratios_.find(name);
    if (median != median_ratios_.end()) return median->second;
    const auto found = ratios_.find(name);
    return found == ratios_.end() ? 0.0 : Median(found->second);
  }

  // Median nanoseconds per iteration, or 0 when the benchmark did not run.
  [[nodiscard]] double Nanoseconds(const std::string& name) const {
    const auto median = medians_.find(name);
    if (median != medians_.end()) return median->second;
    const auto found = samples_.find(name);
    if (found == samples_.end()) return 0.0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle]
                                  : (values[middle - 1] + values[middle]) / 2;
  }

 private:
  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1.0;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kSecond:
        return 1e9;
    }
    return 1.0;
  }

  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> ratios_;
  std::map<std::string, double> median_ratios_;
};

// The goal from the pair measured turn about; beside it, as a figure, the
// same ratio from the two benchmarks timed apart.
void PrintRatio(const GoalReporter& reporter, const char* goal,
                const std::string& pair, const std::string& measured,
                const std::string& reference, double limit) {
  const double ratio = reporter.Ratio(pair);
  if (ratio != 0.0) bench::PrintGoal(goal, ratio, limit);
  const double numerator = reporter.Nanoseconds(measured);
  const double denominator = reporter.Nanoseconds(reference);
  if (numerator == 0.0 || denominator == 0.0) return;
  bench::PrintFigure("  the same, timed apart", numerator / denominator);
}

void PrintMicroseconds(const GoalReporter& reporter, const char* goal,
                       const std::string& measured, double limit) {
  const double nanoseconds = reporter.Nanoseconds(measured);
  if (nanoseconds == 0.0) return;
  bench::PrintGoal(goal, nanoseconds / 1e3, limit);
}

// Linear growth: the cost per character at 100,000 characters stays within
// three times the cost per character at 1,000; quadratic growth would give
// 100. At 100,000 the buffers outgrow the caches, and the heap hands back
// fresh pages, so each character costs somewhat more while the growth stays
// linear. A fixed cost per call makes short texts dearer per character, never
// cheaper, so the ratio cannot hide growth.
void PrintLinearity(const GoalReporter& reporter, const char* goal,
                    const std::string& family) {
  const double t10 = reporter.Nanoseconds(bench::Join({family, "/10"}));
  const double t1000 = reporter.Nanoseconds(bench::Join({family, "/1000"}));
  const double t100000 = reporter.Nanoseconds(bench::Join({family, "/100000"}));
  if (t10 == 0.0 || t1000 == 0.0 || t100000 == 0.0) return;
  std::printf(
      "%s: %.0f ns, %.0f ns, %.0f ns at 10, 1,000, 100,000 characters "
      "(%.2f, %.2f, %.2f ns per character)\n",
      family.c_str(), t10, t1000, t100000, t10 / 10, t1000 / 1000,
      t100000 / 100000);
  bench::PrintGoal(goal, (t100000 / 100000) / (t1000 / 1000), 3.0);
}

void PrintGoals(const GoalReporter& reporter) {
  bench::PrintGoalHeader();
  PrintRatio(reporter, "NumberText / to_chars scientific", "BM_PairNumberText",
             "BM_NumberText", "BM_ToCharsScientific", 1.3);
  const char* const scan_goals[] = {
      "ScanOperands angle / from_chars, typical",
      "ScanOperands angle / from_chars, long digits",
      "ScanOperands angle / from_chars, hexadecimal"};
  const char* const convert_goals[] = {
      "ConvertAngleText / from_chars, typical",
      "ConvertAngleText / from_chars, long digits",
      "ConvertAngleText / from_chars, hexadecimal"};
  for (int group = 0; group < 3; ++group) {
    const std::string arg = bench::Join({"/", std::to_string(group)});
    PrintRatio(reporter, scan_goals[group],
               bench::Join({"BM_PairScanOperands", arg}),
               bench::Join({"BM_ScanOperands", arg}),
               bench::Join({"BM_FromChars", arg}), 2.0);
    PrintRatio(reporter, convert_goals[group],
               bench::Join({"BM_PairConvertAngleText", arg}),
               bench::Join({"BM_ConvertAngleText", arg}),
               bench::Join({"BM_FromChars", arg}), 2.0);
    // How much of the reading is the byte-at-a-time source by itself.
    const double floor =
        reporter.Nanoseconds(bench::Join({"BM_ByteSourceOnly", arg}));
    const double reference =
        reporter.Nanoseconds(bench::Join({"BM_FromChars", arg}));
    if (floor != 0.0 && reference != 0.0) {
      bench::PrintFigure(
          bench::Join({"  bytes through ByteSource alone / from_chars, ",
                       kAngleGroupNames[group]})
              .c_str(),
          floor / reference);
    }
  }
  for (int function = 0; function < 4; ++function) {
    for (int angle = 0; angle < 3; ++angle) {
      const std::string goal =
          bench::Join({kFunctionNames[function], " ", kAngleNames[angle],
                       ", microseconds"});
      PrintMicroseconds(reporter, goal.c_str(),
                        bench::Join({"BM_Function/", std::to_string(function),
                                     "/", std::to_string(angle)}),
                        angle == 0 ? 3.0 : 15.0);
      const std::string first_goal =
          bench::Join({kFunctionNames[function], " ", kAngleNames[angle],
                       ", first call, microseconds"});
      PrintMicroseconds(
          reporter, first_goal.c_str(),
          bench::Join({"BM_FunctionFirstCall/", std::to_string(function), "/",
                       std::to_string(angle)}),
          angle == 0 ? 3.0 : 15.0);
    }
  }
  PrintLinearity(reporter, "angle reading: cost per digit, 100,000 / 1,000",
                 "BM_ScanLongAngle");
  PrintLinearity(reporter, "angle conversion: cost per digit, 100,000 / 1,000",
                 "BM_ConvertLongAngle");
  PrintLinearity(reporter, "line output: cost per byte, 100,000 / 1,000",
                 "BM_PrintLongLine");
  // The angle is reduced while it is read: its length must not show in the
  // peak memory (a stored 64 MiB angle would add at least 64 MiB).
  const long short_peak = peak_rss_kib[std::int64_t{1} << 10];
  const long long_peak = peak_rss_kib[std::int64_t{1} << 26];
  if (short_peak > 0 && long_peak > 0) {
    std::printf(
        "peak RSS after an angle of 1 KiB, 1 MiB, 64 MiB: %ld, %ld, %ld KiB\n",
        short_peak, peak_rss_kib[std::int64_t{1} << 20], long_peak);
    bench::PrintGoal(
        "angle reading: peak RSS, 64 MiB angle / 1 KiB angle",
        static_cast<double>(long_peak) / static_cast<double>(short_peak), 1.05);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintGoals(reporter);
  return 0;
}
