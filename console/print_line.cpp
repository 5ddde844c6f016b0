// Writes whole lines straight to a descriptor: no stream buffer sits between
// the dialogue and the terminal, so each line (the prompt above all) is out
// before the program waits for input, and nothing is left to flush at exit.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "console/console.h"

namespace console {
namespace {

// Lines of the dialogue fit here; only a longer one goes to the heap.
constexpr std::size_t kStackLineCapacity = 256;

// Room enough for the line: numbers are counted at their longest, so each
// one is formatted only once, while the line is assembled.
std::size_t LineCapacity(std::initializer_list<LineOperand> operands) noexcept {
  std::size_t capacity = 1;  // the line feed
  for (const LineOperand& operand : operands) {
    capacity += 1;  // a separator (one too many is harmless)
    capacity +=
        operand.IsNumber() ? kNumberTextCapacity : operand.Text().size();
  }
  return capacity;
}

std::size_t AssembleLine(std::initializer_list<LineOperand> operands,
                         char* line) noexcept {
  std::size_t length = 0;
  bool first = true;
  for (const LineOperand& operand : operands) {
    if (!first) line[length++] = ' ';
    first = false;
    if (operand.IsNumber()) {
      const NumberTextBuffer number = NumberText(operand.Number());
      std::memcpy(line + length, number.bytes.data(), number.length);
      length += number.length;
    } else {
      const std::string_view text = operand.Text();
      if (!text.empty()) std::memcpy(line + length, text.data(), text.size());
      length += text.size();
    }
  }
  line[length++] = '\n';
  return length;
}

// Ends the process the way an unhandled SIGPIPE would, even if the program
// was started with the signal ignored or blocked.
[[noreturn]] void DieOfBrokenPipe() noexcept {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
  _exit(2);
}

bool WaitUntilWritable(int fd) noexcept {
  pollfd request{fd, POLLOUT, 0};
  for (;;) {
    const int ready = poll(&request, 1, -1);
    if (ready > 0) return (request.revents & POLLNVAL) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

PrintResult WriteAll(int fd, const char* bytes, std::size_t length) noexcept {
  PrintResult result;
  while (result.bytes_written < length) {
    const ssize_t written =
        write(fd, bytes + result.bytes_written, length - result.bytes_written);
    if (written > 0) {
      result.bytes_written += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitUntilWritable(fd)) {
      continue;
    }
    if (written < 0 && errno == EPIPE) DieOfBrokenPipe();
    result.error = PrintError::kWriteFailed;  // the rest of the line is lost
    break;
  }
  return result;
}

}  // namespace

PrintResult PrintLineTo(int fd,
                        std::initializer_list<LineOperand> operands) noexcept {
  const std::size_t capacity = LineCapacity(operands);
  if (capacity <= kStackLineCapacity) {
    char line[kStackLineCapacity];
    return WriteAll(fd, line, AssembleLine(operands, line));
  }
  const std::unique_ptr<char[]> line(new (std::nothrow) char[capacity]);
  if (!line) return {0, PrintError::kNoMemory};
  return WriteAll(fd, line.get(), AssembleLine(operands, line.get()));
}

PrintResult PrintLine(std::initializer_list<LineOperand> operands) noexcept {
  return PrintLineTo(STDOUT_FILENO, operands);
}

}  // namespace console
