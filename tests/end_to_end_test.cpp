// The built calculator, run as a user runs it: every byte of the transcript,
// the exit status and what is left unread on standard input.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "tests/expected_transcripts.h"
#include "tests/process_harness.h"

namespace {

using harness::InputKind;
using harness::OutputKind;
using harness::PipeSignal;
using harness::RunOptions;
using harness::RunQuorval;

using expected::Calculation;
using expected::kGreeting;
using expected::NoCalculation;

// One input and the whole transcript it must give. Both fields are std::string because an input
// may hold a NUL: the last row builds "cos\0 30" with its length of 7, and as a C string it would
// shrink to "cos", which expects a calculation instead of none.
struct TranscriptCase {
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TranscriptCase. PrintToString puts the input in quotes and escapes control characters, so the
// newlines, tabs and NUL that tell many rows apart stay visible in a failure message.
void PrintTo(const TranscriptCase& row, std::ostream* out) {
  *out << testing::PrintToString(row.input);
}

class Transcript : public testing::TestWithParam<TranscriptCase> {};

TEST_P(Transcript, IsExactFromPipeAndFile) {
  for (const InputKind kind : {InputKind::kPipe, InputKind::kFile}) {
    // Built anew for each kind, so no setting carries over from the run before.
    RunOptions options;
    options.input_kind = kind;
    const auto outcome = RunQuorval(GetParam().input, options);
    EXPECT_EQ(outcome.output, GetParam().expected);
    EXPECT_EQ(outcome.exit_status, 0);
    // A normal end is status 0 with signal 0. A run ended by a signal shows the reverse, status -1
    // and the signal's number, as the broken pipe test expects.
    EXPECT_EQ(outcome.signal, 0);
  }
}

// Calculation() takes the keyword, the angle as the program spells it back, the angle in radians
// and the result. The spelling may differ from the input: 0x1p4 comes back as 16 and inf as +Inf.
// Results keep the rounding of doubles, so sin 30 expects 0.49999999999999994 and must not be
// tidied to 0.5. The sign of zero counts too: ctng 0 gives +Inf, ctng -0 gives -Inf. Literals such
// as "cos\xC2\xA0" "60" are split because a hexadecimal escape would otherwise take the digits
// after it as its own.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, Transcript,
    testing::Values(
        TranscriptCase{"cos 60\n",
                       Calculation("cos", "60", "1.0471975511965976",
                                   "0.5000000000000001")},
        TranscriptCase{"cos 0\n", Calculation("cos", "0", "0", "1")},
        TranscriptCase{"sin 0", Calculation("sin", "0", "0", "0")},
        TranscriptCase{"tng 0", Calculation("tng", "0", "0", "0")},
        TranscriptCase{"ctng 0\n", Calculation("ctng", "0", "0", "+Inf")},
        TranscriptCase{"sin -0\n", Calculation("sin", "-0", "-0", "-0")},
        TranscriptCase{"tng -0\n", Calculation("tng", "-0", "-0", "-0")},
        TranscriptCase{"cos -0\n", Calculation("cos", "-0", "-0", "1")},
        TranscriptCase{"ctng -0\n", Calculation("ctng", "-0", "-0", "-Inf")},
        TranscriptCase{"tng 45\n",
                       Calculation("tng", "45", "0.7853981633974483",
                                   "0.9999999999999999")},
        TranscriptCase{"sin 30\n",
                       Calculation("sin", "30", "0.5235987755982988",
                                   "0.49999999999999994")},
        TranscriptCase{"cos 90\n",
                       Calculation("cos", "90", "1.5707963267948966",
                                   "6.123233995736766e-17")},
        TranscriptCase{"tng 90\n",
                       Calculation("tng", "90", "1.5707963267948966",
                                   "1.633123935319537e+16")},
        TranscriptCase{"sin 180\n",
                       Calculation("sin", "180", "3.141592653589793",
                                   "1.2246467991473532e-16")},
        TranscriptCase{"cos 3\n", Calculation("cos", "3", "0.05235987755982989",
                                              "0.9986295347545738")},
        TranscriptCase{"ctng inf\n",
                       Calculation("ctng", "+Inf", "+Inf", "NaN")},
        TranscriptCase{"sin -INF\n", Calculation("sin", "-Inf", "-Inf", "NaN")},
        TranscriptCase{"cos nan\n", Calculation("cos", "NaN", "NaN", "NaN")},
        TranscriptCase{"cos 1e300\n",
                       Calculation("cos", "1e+300", "1.7453292519943297e+298",
                                   "-0.6655474249461905")},
        TranscriptCase{"sin 0x1p4\n",
                       Calculation("sin", "16", "0.2792526803190927",
                                   "0.27563735581699916")},
        // Missing or malformed angles leave it at zero.
        TranscriptCase{"cos", Calculation("cos", "0", "0", "1")},
        TranscriptCase{"cos \n\n", Calculation("cos", "0", "0", "1")},
        TranscriptCase{"cos abc\n", Calculation("cos", "0", "0", "1")},
        TranscriptCase{"cos 1e400\n", Calculation("cos", "0", "0", "1")},
        // Operands on separate lines, after blank lines and spaces.
        TranscriptCase{"\n\n  cos\n\n\t60\n",
                       Calculation("cos", "60", "1.0471975511965976",
                                   "0.5000000000000001")},
        TranscriptCase{"cos\xC2\xA0"
                       "60",
                       Calculation("cos", "60", "1.0471975511965976",
                                   "0.5000000000000001")},
        TranscriptCase{"cos\xE3\x80\x80"
                       "60",
                       Calculation("cos", "60", "1.0471975511965976",
                                   "0.5000000000000001")},
        TranscriptCase{"sin 30 tng 45\n",
                       Calculation("sin", "30", "0.5235987755982988",
                                   "0.49999999999999994")},
        // Keywords match byte for byte only.
        TranscriptCase{"", NoCalculation()},
        TranscriptCase{" \n\t ", NoCalculation()},
        TranscriptCase{"COS 30\n", NoCalculation()},
        TranscriptCase{"Cos 30\n", NoCalculation()},
        TranscriptCase{"cosine 30\n", NoCalculation()},
        TranscriptCase{"co 30\n", NoCalculation()},
        TranscriptCase{"tan 30\n", NoCalculation()},
        TranscriptCase{"cot 30\n", NoCalculation()},
        TranscriptCase{"cos30\n", NoCalculation()},
        // One character added, removed or in the other case, or a digit
        // joined on: no keyword is matched by a part of it.
        TranscriptCase{"acos 30\n", NoCalculation()},
        TranscriptCase{"cosh 30\n", NoCalculation()},
        TranscriptCase{"os 30\n", NoCalculation()},
        TranscriptCase{"cOs 30\n", NoCalculation()},
        TranscriptCase{"cos1 30\n", NoCalculation()},
        TranscriptCase{"asin 30\n", NoCalculation()},
        TranscriptCase{"sinh 30\n", NoCalculation()},
        TranscriptCase{"sn 30\n", NoCalculation()},
        TranscriptCase{"siN 30\n", NoCalculation()},
        TranscriptCase{"sin2 30\n", NoCalculation()},
        TranscriptCase{"atng 30\n", NoCalculation()},
        TranscriptCase{"tngs 30\n", NoCalculation()},
        TranscriptCase{"tg 30\n", NoCalculation()},
        TranscriptCase{"Tng 30\n", NoCalculation()},
        TranscriptCase{"tng4 30\n", NoCalculation()},
        TranscriptCase{"actng 30\n", NoCalculation()},
        TranscriptCase{"ctngs 30\n", NoCalculation()},
        TranscriptCase{"ctn 30\n", NoCalculation()},
        TranscriptCase{"ctNg 30\n", NoCalculation()},
        TranscriptCase{"ctng5 30\n", NoCalculation()},
        TranscriptCase{"\xEF\xBB\xBF"
                       "cos 30\n",
                       NoCalculation()},
        TranscriptCase{"cos\xE2\x80\x8B"
                       "30\n",
                       NoCalculation()},
        TranscriptCase{"co\xFFs 30\n", NoCalculation()},
        TranscriptCase{std::string("cos\0 30", 7), NoCalculation()}));

// An input and the part of it that must be left over. Plain C strings are enough while no row
// holds a NUL, which would cut the text short; such a row needs std::string with a length, as in
// TranscriptCase.
struct UnreadCase {
  const char* input;
  const char* unread;
};

// Same quoted and escaped form as for TranscriptCase, and bound to this namespace for the same
// reason.
void PrintTo(const UnreadCase& row, std::ostream* out) {
  *out << testing::PrintToString(std::string(row.input));
}

// A suite of its own, since a TestWithParam fixture is tied to one parameter type.
class UnreadInput : public testing::TestWithParam<UnreadCase> {};

// The program takes one character after the angle and nothing more, so a
// script can read the rest itself.
TEST_P(UnreadInput, StaysInStandardInput) {
  // Bytes read ahead from a pipe cannot be put back, while a file's offset can be moved back, so
  // the two kinds test the rule in different ways.
  for (const InputKind kind : {InputKind::kFile, InputKind::kPipe}) {
    RunOptions options;
    options.input_kind = kind;
    const auto outcome = RunQuorval(GetParam().input, options);
    EXPECT_EQ(outcome.unread, GetParam().unread) << GetParam().input;
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

// A number's end shows only in the character after it, and that character is lost: "12abc" gives
// up the a and leaves "bc", and "30\r\nrest" gives up the carriage return and leaves "\nrest". The
// words inf and nan are complete at their third letter, so nothing after them is taken: "infinity"
// leaves "inity\n" and "nana" leaves "a". A character that cannot go on with the angle is lost as
// well: "-nan" stops at its first n and leaves "an".
INSTANTIATE_TEST_SUITE_P(
    Dialogue, UnreadInput,
    testing::Values(
        UnreadCase{"cos 30\nnext line\n", "next line\n"},
        UnreadCase{"sin 30 tng 45\n", "tng 45\n"},
        UnreadCase{"cos 30\r\nrest", "\nrest"}, UnreadCase{"cos 30", ""},
        UnreadCase{"cos infinity\n", "inity\n"}, UnreadCase{"cos nana", "a"},
        UnreadCase{"cos 12abc", "bc"}, UnreadCase{"cos -nan", "an"},
        UnreadCase{"cos 1.2.3\n", "3\n"}, UnreadCase{"cos\n\n60\n", ""},
        // The angle is read whatever the keyword.
        UnreadCase{"COS 30\n", ""}, UnreadCase{"nonsense\nmore", "ore"},
        UnreadCase{"   ", ""}));

TEST(Dialogue, ClosedStandardInputStillCompletes) {
  RunOptions options;
  options.input_kind = InputKind::kClosed;
  const auto outcome = RunQuorval("", options);
  // The same transcript as for an empty input: a read that fails counts as the end of input, not
  // as an error.
  EXPECT_EQ(outcome.output, NoCalculation());
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST(Dialogue, ClosedStandardOutputStillExitsZero) {
  RunOptions options;
  options.output_kind = OutputKind::kClosed;
  const auto outcome = RunQuorval("sin 30 tng 45\n", options);
  EXPECT_EQ(outcome.exit_status, 0);
  // With no output to compare, the leftover input is the proof that the program went on past its
  // failed writes and read both the keyword and the angle.
  EXPECT_EQ(outcome.unread, "tng 45\n");
}

// An ignored or blocked SIGPIPE is inherited through exec, and a write to the broken pipe then
// fails with EPIPE without killing the program. Ending by the signal in all three cases means that
// the program does not rely on the state it was started with.
TEST(Dialogue, BrokenPipeEndsBySigpipeWhateverItsDisposition) {
  for (const PipeSignal disposition :
       {PipeSignal::kDefault, PipeSignal::kIgnored, PipeSignal::kBlocked}) {
    RunOptions options;
    options.output_kind = OutputKind::kBrokenPipe;
    options.pipe_signal = disposition;
    const auto outcome = RunQuorval("cos 60\n", options);
    EXPECT_EQ(outcome.signal, SIGPIPE) << static_cast<int>(disposition);
    EXPECT_EQ(outcome.exit_status, -1);
    // It dies at the greeting, before reading anything.
    EXPECT_EQ(outcome.unread, "cos 60\n");
  }
}

TEST(Dialogue, NonBlockingInputWaitsForLateData) {
  RunOptions options;
  options.nonblocking_input = true;
  // The delay has to outlast the program's start, so that its first read finds no data and fails
  // with EAGAIN. Were that taken for the end of input, the transcript would be NoCalculation(). A
  // much shorter delay could let the data arrive first, and the test would pass without any
  // waiting.
  options.input_delay = std::chrono::milliseconds(300);
  const auto outcome = RunQuorval("cos 60\nrest", options);
  EXPECT_EQ(outcome.output, Calculation("cos", "60", "1.0471975511965976",
                                        "0.5000000000000001"));
  // Waiting for data must not lead to reading ahead: the newline after 60 is the last character
  // taken.
  EXPECT_EQ(outcome.unread, "rest");
  EXPECT_EQ(outcome.exit_status, 0);
}

// When the reader lags, a non-blocking write may fail with EAGAIN or take only some of the bytes.
// The program has to wait and go on from the first byte not yet taken; a piece dropped or sent
// twice would change the transcript.
TEST(Dialogue, NonBlockingOutputToSlowReaderLosesNothing) {
  RunOptions options;
  options.nonblocking_output = true;
  options.slow_reader_chunk = 7;
  const auto outcome = RunQuorval("tng 45\n", options);
  EXPECT_EQ(outcome.output, Calculation("tng", "45", "0.7853981633974483",
                                        "0.9999999999999999"));
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST(Dialogue, TerminalShowsPromptBeforeInputThenTheRest) {
  const auto outcome = harness::RunQuorvalOnTerminal("cos 60\n");
  // The greeting must be out before the program waits for input. Left in a buffer until exit, it
  // would be missing here.
  EXPECT_EQ(outcome.before_typing, kGreeting);
  // Calculation() includes the greeting, so it is put back in front of what came after typing. The
  // joined text must equal the transcript from a pipe, with no echo of the typed line in it.
  EXPECT_EQ(
      kGreeting + outcome.after_typing,
      Calculation("cos", "60", "1.0471975511965976", "0.5000000000000001"));
  EXPECT_EQ(outcome.exit_status, 0);
}

}  // namespace
