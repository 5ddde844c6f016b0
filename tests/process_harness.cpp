// Process plumbing for the end-to-end tests: fork, wire descriptors, exec the
// real binary, collect its bytes. Kept apart so each test reads as a case.
#include "tests/process_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifndef QUORVAL_BINARY
#error "QUORVAL_BINARY must name the built calculator"
#endif
#ifndef QUORVAL_LAUNCHER
#define QUORVAL_LAUNCHER ""
#endif

namespace harness {
namespace {

// A test whose input was cut short would check something else than it
// says: a write that fails ends the whole test program, with the reason.
void WriteAllOrDie(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd request{fd, POLLOUT, 0};
      poll(&request, 1, -1);
      continue;
    }
    if (written <= 0) {
      std::fprintf(stderr,
                   "process harness: a test's input was not written: %s\n",
                   written < 0 ? std::strerror(errno) : "no byte taken");
      std::abort();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads until end of file; waits on a non-blocking descriptor.
std::string ReadToEnd(int fd, std::size_t chunk = 0) {
  std::string bytes;
  std::vector<char> buffer(chunk == 0 ? 65536 : chunk);
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      bytes.append(buffer.data(), static_cast<std::size_t>(count));
      if (chunk != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      continue;
    }
    if (count == 0) return bytes;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd request{fd, POLLIN, 0};
      poll(&request, 1, -1);
      continue;
    }
    return bytes;  // EIO: a terminal whose other side has gone
  }
}

std::string Launcher() {
  const char* chosen = getenv("QUORVAL_TEST_LAUNCHER");
  return chosen != nullptr ? chosen : QUORVAL_LAUNCHER;
}

// The calculator of this build, or another build's (tools/memcheck runs a
// dynamic one under valgrind with the tests of the sanitizer build).
const char* Binary() {
  const char* chosen = getenv("QUORVAL_TEST_BINARY");
  return chosen != nullptr ? chosen : QUORVAL_BINARY;
}

// Reads exactly `count` bytes, fewer only at end of file.
std::string ReadAtMost(int fd, std::size_t count) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < count) {
    const ssize_t got =
        read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      pollfd request{fd, POLLIN, 0};
      poll(&request, 1, -1);
      continue;
    }
    break;
  }
  return bytes;
}

// Writes filler until the pipe would block; returns how much went in.
std::size_t FillPipe(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, '#');
  std::size_t total = 0;
  for (;;) {
    const ssize_t written = write(fd, filler.data(), filler.size());
    if (written <= 0) break;
    total += static_cast<std::size_t>(written);
  }
  // Smaller pieces fill the last page to the brim.
  for (;;) {
    const ssize_t written = write(fd, filler.data(), 1);
    if (written <= 0) break;
    total += static_cast<std::size_t>(written);
  }
  fcntl(fd, F_SETFL, flags);
  return total;
}

[[noreturn]] void ExecQuorval() {
  const std::string launcher = Launcher();
  std::vector<char*> argv;
  if (!launcher.empty()) argv.push_back(const_cast<char*>(launcher.c_str()));
  argv.push_back(const_cast<char*>(Binary()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void RecordEnding(int status, int& exit_status, int& signal_number) {
  if (WIFEXITED(status)) exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal_number = WTERMSIG(status);
}

int WaitFor(pid_t child, long* peak_rss_kib = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (peak_rss_kib != nullptr) *peak_rss_kib = usage.ru_maxrss;
  return status;
}

}  // namespace

std::string QuorvalCommandForDisplay() {
  const std::string launcher = Launcher();
  return (launcher.empty() ? "" : launcher + " ") + Binary();
}

bool HasLauncher() { return !Launcher().empty(); }

RunOutcome RunQuorval(std::string_view input, const RunOptions& options) {
  RunOutcome outcome;
  int input_fd = -1;  // what the child gets as descriptor 0
  int feed_fd = -1;   // the parent's writing end of an input pipe
  if (options.input_kind == InputKind::kFile) {
    char path[] = "/tmp/quorval-input-XXXXXX";
    input_fd = mkstemp(path);
    unlink(path);
    WriteAllOrDie(input_fd, input);
    lseek(input_fd, 0, SEEK_SET);
  } else if (options.input_kind == InputKind::kPipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return outcome;
    input_fd = ends[0];
    feed_fd = ends[1];
  } else if (options.input_kind == InputKind::kDirectory) {
    input_fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (input_fd >= 0 && options.nonblocking_input) SetNonBlocking(input_fd);

  int output_ends[2] = {-1, -1};
  std::size_t filler = 0;  // bytes waiting in the pipe before the start
  if (options.output_kind == OutputKind::kFullDevice) {
    output_ends[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (options.output_kind != OutputKind::kClosed) {
    if (pipe2(output_ends, O_CLOEXEC) != 0) return outcome;
    if (options.output_buffer_size != 0) {
      fcntl(output_ends[1], F_SETPIPE_SZ,
            static_cast<int>(options.output_buffer_size));
    }
    if (options.fill_output) filler = FillPipe(output_ends[1]);
    if (options.nonblocking_output) SetNonBlocking(output_ends[1]);
  }
  if (options.output_kind == OutputKind::kBrokenPipe) {
    close(output_ends[0]);
    output_ends[0] = -1;
  }

  const pid_t child = fork();
  if (child == 0) {
    if (input_fd >= 0) {
      dup2(input_fd, STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
    if (output_ends[1] >= 0) {
      dup2(output_ends[1], STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    signal(SIGPIPE,
           options.pipe_signal == PipeSignal::kIgnored ? SIG_IGN : SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    if (options.pipe_signal == PipeSignal::kBlocked) sigaddset(&mask, SIGPIPE);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    ExecQuorval();
  }
  if (output_ends[1] >= 0) close(output_ends[1]);

  // With close_output_after, the input waits until the reader has gone.
  std::mutex reader_mutex;
  std::condition_variable reader_closed;
  bool output_closed = options.close_output_after == 0;
  std::thread feeder;
  if (feed_fd >= 0) {
    feeder = std::thread([&] {
      {
        std::unique_lock<std::mutex> lock(reader_mutex);
        reader_closed.wait(lock, [&] { return output_closed; });
      }
      std::this_thread::sleep_for(options.input_delay);
      WriteAllOrDie(feed_fd, input);
      close(feed_fd);
    });
  }
  if (output_ends[0] >= 0) {
    if (options.close_output_after != 0) {
      outcome.output =
          ReadAtMost(output_ends[0], filler + options.close_output_after);
    } else {
      outcome.output = ReadToEnd(output_ends[0], options.slow_reader_chunk);
    }
    close(output_ends[0]);
    outcome.output.erase(0, std::min(filler, outcome.output.size()));
  }
  {
    const std::lock_guard<std::mutex> lock(reader_mutex);
    output_closed = true;
  }
  reader_closed.notify_all();
  RecordEnding(WaitFor(child, &outcome.peak_rss_kib), outcome.exit_status,
               outcome.signal);
  if (input_fd >= 0) {
    // The parent still holds the input: what the child left is still there.
    outcome.unread = ReadToEnd(input_fd);
    close(input_fd);
  }
  if (feeder.joinable()) feeder.join();
  return outcome;
}

TerminalOutcome RunQuorvalOnTerminal(std::string_view typed) {
  TerminalOutcome outcome;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return outcome;
  }
  const std::string slave_path = ptsname(master);
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  tcgetattr(slave, &settings);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &settings);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    ExecQuorval();
  }
  close(slave);

  // Read until the prompt line is complete, then make sure nothing follows
  // while the program waits for its operands.
  const std::string prompt =
      "Select a function, press space and enter an angle degree: \n";
  char buffer[4096];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto quiet_since = std::chrono::steady_clock::time_point::max();
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd request{master, POLLIN, 0};
    if (poll(&request, 1, 50) > 0) {
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      outcome.before_typing.append(buffer, static_cast<std::size_t>(count));
      quiet_since = std::chrono::steady_clock::time_point::max();
      continue;
    }
    const bool prompted =
        outcome.before_typing.find(prompt) != std::string::npos;
    if (!prompted) continue;
    const auto now = std::chrono::steady_clock::now();
    if (quiet_since == std::chrono::steady_clock::time_point::max()) {
      quiet_since = now;
    }
    if (now - quiet_since > std::chrono::milliseconds(300)) break;
  }
  WriteAllOrDie(master, typed);
  outcome.after_typing = ReadToEnd(master);
  close(master);
  RecordEnding(WaitFor(child), outcome.exit_status, outcome.signal);
  return outcome;
}

}  // namespace harness
