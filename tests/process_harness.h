// Runs the built calculator as a user would (standard input from a file, a
// pipe or a terminal) and reports every byte it wrote, how it ended and what
// it left unread on standard input.
#ifndef QUORVAL_TESTS_PROCESS_HARNESS_H_
#define QUORVAL_TESTS_PROCESS_HARNESS_H_

#include <chrono>
#include <string>
#include <string_view>

namespace harness {

enum class InputKind {
  kFile,       // a regular file; the unread rest is what follows the offset
  kPipe,       // a pipe fed all at once and then closed
  kClosed,     // descriptor 0 closed
  kDirectory,  // a directory: every read fails (EISDIR)
};

enum class OutputKind {
  kPipe,        // a pipe read to the end
  kClosed,      // descriptor 1 closed
  kBrokenPipe,  // a pipe whose reading end is closed before the start
  kFullDevice,  // /dev/full: every write fails (ENOSPC)
};

enum class PipeSignal { kDefault, kIgnored, kBlocked };

struct RunOptions {
  InputKind input_kind = InputKind::kPipe;
  OutputKind output_kind = OutputKind::kPipe;
  PipeSignal pipe_signal = PipeSignal::kDefault;
  bool nonblocking_input = false;   // O_NONBLOCK on standard input
  bool nonblocking_output = false;  // O_NONBLOCK on standard output
  // With a pipe, the input is written only after this delay.
  std::chrono::milliseconds input_delay{0};
  // With a pipe, standard output is drained this slowly (bytes per pause).
  std::size_t slow_reader_chunk = 0;
  // With a pipe: its capacity (rounded up to a page by the system); 0 keeps
  // the default.
  std::size_t output_buffer_size = 0;
  // With a pipe: filled to the brim before the start, so the very first line
  // must wait; the filler is not part of the outcome's output.
  bool fill_output = false;
  // With a pipe: the reader closes it once it has this many bytes of the
  // program's output (0: reads to the end). The input is then written only
  // after the close, so the next line meets a broken pipe.
  std::size_t close_output_after = 0;
};

struct RunOutcome {
  std::string output;     // everything written to standard output
  std::string unread;     // what standard input still held afterwards
  int exit_status = -1;   // when the process exited
  int signal = 0;         // when a signal ended it
  long peak_rss_kib = 0;  // the process's peak resident memory (wait4)
};

// The command that starts the calculator (an emulator may come first). The
// environment variable QUORVAL_TEST_LAUNCHER, when set, names the program to
// start it with instead (a memory checker, for example).
std::string QuorvalCommandForDisplay();

// True when the calculator runs under a launcher, whose own memory and speed
// then make up the measurements.
bool HasLauncher();

RunOutcome RunQuorval(std::string_view input, const RunOptions& options = {});

// The calculator on a pseudo-terminal (echo and output processing off, so the
// bytes seen are the program's own). `before_typing` receives what was on the
// screen once the program waited for input; `typed` is then sent as typed.
struct TerminalOutcome {
  std::string before_typing;
  std::string after_typing;
  int exit_status = -1;
  int signal = 0;
};
TerminalOutcome RunQuorvalOnTerminal(std::string_view typed);

}  // namespace harness

#endif  // QUORVAL_TESTS_PROCESS_HARNESS_H_
