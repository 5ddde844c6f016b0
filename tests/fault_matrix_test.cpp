// The built calculator under hostile surroundings: closed, broken, full and
// non-blocking descriptors, and bytes no keyboard sends. Each row checks the
// bytes written, what stayed unread on standard input and how the process
// ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/expected_transcripts.h"
#include "tests/process_harness.h"

namespace {

using harness::InputKind;
using harness::OutputKind;
using harness::PipeSignal;
using harness::RunOptions;

using expected::Calculation;
using expected::kGreeting;

const std::string kCosine60 =
    Calculation("cos", "60", "1.0471975511965976", "0.5000000000000001");
const std::string kCosine0 = Calculation("cos", "0", "0", "1");
const std::string kTangent45 =
    Calculation("tng", "45", "0.7853981633974483", "0.9999999999999999");
const std::string kNoCalculation = expected::NoCalculation();

constexpr std::size_t kEightMebibytes = std::size_t{8} << 20;

struct FaultRow {
  const char* name;
  std::string input;
  RunOptions options;
  std::string output;
  std::string unread;
  int exit_status = 0;
  int signal = 0;
  // Builds a huge input only when its row runs: the test process is forked
  // to start the program, and its size would count in the program's peak.
  std::string (*make_input)() = nullptr;
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

RunOptions Options(InputKind input, OutputKind output) {
  RunOptions options;
  options.input_kind = input;
  options.output_kind = output;
  return options;
}

// The reader leaves after the greeting; the operands arrive only then, so the
// degree line is the first to meet the broken pipe.
RunOptions ReaderLeavesAfterGreeting(PipeSignal disposition) {
  RunOptions options;
  options.close_output_after = kGreeting.size();
  options.pipe_signal = disposition;
  return options;
}

// A one-page pipe already full, drained a few bytes at a time: every line
// has to wait for room.
RunOptions FullPipeDrainedSlowly(bool nonblocking) {
  RunOptions options;
  options.output_buffer_size = 4096;
  options.fill_output = true;
  options.slow_reader_chunk = 7;
  options.nonblocking_output = nonblocking;
  options.nonblocking_input = nonblocking;
  if (nonblocking) options.input_delay = std::chrono::milliseconds(200);
  return options;
}

const FaultRow kRows[] = {
    {"BothStandardDescriptorsClosed", "cos 60\n",
     Options(InputKind::kClosed, OutputKind::kClosed), "", ""},
    {"ReadFailsAtOnce", "", Options(InputKind::kDirectory, OutputKind::kPipe),
     kNoCalculation, ""},
    {"EveryWriteFails", "sin 30 tng 45\n",
     Options(InputKind::kFile, OutputKind::kFullDevice), "", "tng 45\n"},
    {"PipeBreaksMidRunSignalDefault", "cos 60\nrest",
     ReaderLeavesAfterGreeting(PipeSignal::kDefault), kGreeting, "rest", -1,
     SIGPIPE},
    {"PipeBreaksMidRunSignalIgnored", "cos 60\nrest",
     ReaderLeavesAfterGreeting(PipeSignal::kIgnored), kGreeting, "rest", -1,
     SIGPIPE},
    {"PipeBreaksMidRunSignalBlocked", "cos 60\nrest",
     ReaderLeavesAfterGreeting(PipeSignal::kBlocked), kGreeting, "rest", -1,
     SIGPIPE},
    {"FullPipeDrainedSlowly", "tng 45\nrest", FullPipeDrainedSlowly(false),
     kTangent45, "rest"},
    {"FullNonBlockingPipeWithLateNonBlockingInput", "tng 45\nrest",
     FullPipeDrainedSlowly(true), kTangent45, "rest"},
    // NUL is an ordinary character: not white space, not part of a number.
    {"NulAfterAngleIsTheLookAhead",
     std::string("cos 60\0rest", 11),
     {},
     kCosine60,
     "rest"},
    {"NulInsteadOfAngle", std::string("cos \0 60", 8), {}, kCosine0, " 60"},
    {"NulKeyword",
     std::string("\0\0\0 cos 60", 10),
     {},
     kNoCalculation,
     "os 60"},
    // Ill-formed UTF-8: bytes read while decoding the look-ahead are gone
    // with it; a stray byte is no white space and no digit.
    {"IllFormedLookAheadTakesItsBytes",
     "cos 60\xE3\x80X rest",
     {},
     kCosine60,
     " rest"},
    {"WellFormedLookAheadTakesItsBytes",
     "cos 60\xF0\x9F\x98\x80rest",
     {},
     kCosine60,
     "rest"},
    {"StrayByteInsteadOfAngle",
     "cos \xFF"
     "60",
     {},
     kCosine0,
     "60"},
    {"TruncatedSequenceInsteadOfAngle",
     "cos \xE3\x80"
     "60\n",
     {},
     kCosine0,
     "0\n"},
    {"OverlongAndSurrogateInKeyword",
     "cos\xC0\x80 \xED\xA0\x80 60",
     {},
     kNoCalculation,
     "\x80 60"},
    {"EightMebibyteKeyword", "", Options(InputKind::kFile, OutputKind::kPipe),
     kNoCalculation, "rest", 0, 0,
     [] { return std::string(kEightMebibytes, 'k') + " 60\nrest"; }},
    // Far beyond the largest double: converted without holding more digits.
    {"EightMebibyteAngle", "", Options(InputKind::kFile, OutputKind::kPipe),
     kCosine0, "rest", 0, 0,
     [] { return "cos " + std::string(kEightMebibytes, '9') + "\nrest"; }},
};

class FaultMatrix : public testing::TestWithParam<FaultRow> {};

TEST_P(FaultMatrix, EndsAsExpected) {
  const FaultRow& row = GetParam();
  const std::string input =
      row.make_input != nullptr ? row.make_input() : row.input;
  const auto outcome = harness::RunQuorval(input, row.options);
  EXPECT_EQ(outcome.output, row.output);
  EXPECT_EQ(outcome.unread, row.unread);
  EXPECT_EQ(outcome.exit_status, row.exit_status);
  EXPECT_EQ(outcome.signal, row.signal);
  // Input is held one operand at a time: memory grows with the input, not
  // beyond a small multiple of it. The peak includes the test process as it
  // was when forked, so the bound is generous.
#ifndef QUORVAL_SANITIZED  // the sanitizers' own memory would dominate
  if (!harness::HasLauncher()) {
    const long limit_kib =
        (64L << 10) + 4 * static_cast<long>(input.size() >> 10);
    EXPECT_LT(outcome.peak_rss_kib, limit_kib);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& row_info) {
                           return std::string(row_info.param.name);
                         });

}  // namespace
