// Line assembly and the write path, observed through a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "console/console.h"

namespace {

using console::LineOperand;
using console::PrintError;
using console::PrintLineTo;

// Owns both ends of a pipe: the code under test writes to one, and Drain collects what arrived
// from the other. An end set to -1 is not open.
class PipeCapture {
 public:
  PipeCapture() {
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeCapture() {
    close(ends_[0]);
    if (ends_[1] >= 0) close(ends_[1]);
  }
  [[nodiscard]] int write_end() const { return ends_[1]; }
  std::string Drain() {
    // The write end goes first, since read reports end of file only once no descriptor for writing
    // is left. Nothing can be written through this object afterwards.
    close(ends_[1]);
    ends_[1] = -1;
    std::string bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(ends_[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

 private:
  int ends_[2];
};

struct LineCase {
  // Holds no operands itself: the array behind the list lives as long as the LineCase initialized
  // with it.
  std::initializer_list<LineOperand> operands;
  const char* line;
};

TEST(PrintLine, JoinsOperandsWithOneSpaceAndEndsWithLineFeed) {
  const LineCase cases[] = {
      {{"The cos value is:"}, "The cos value is:\n"},
      {{"Select: "}, "Select: \n"},  // a trailing space inside a text stays
      {{"degree is:", 30.0}, "degree is: 30\n"},
      {{0.5}, "0.5\n"},
      {{-0.0, "text"}, "-0 text\n"},
      {{1e6, 2.5e-7}, "1e+06 2.5e-07\n"},
      {{"a", "b", "c"}, "a b c\n"},
      {{"", "x"}, " x\n"},
      {{std::numeric_limits<double>::infinity()}, "+Inf\n"},
  };
  for (const LineCase& row : cases) {
    PipeCapture capture;
    const auto result = PrintLineTo(capture.write_end(), row.operands);
    EXPECT_EQ(result.error, PrintError::kNone);
    EXPECT_EQ(result.bytes_written, std::string(row.line).size());
    EXPECT_EQ(capture.Drain(), row.line);
  }
}

TEST(PrintLine, LongLineIsWrittenWhole) {
  const std::string text(100000, 'x');
  PipeCapture capture;
  // More than a pipe holds at once: another process writes while we drain.
  const pid_t child = fork();
  if (child == 0) {
    const auto result =
        PrintLineTo(capture.write_end(), {std::string_view(text), 1.5});
    // The 5 bytes past the text are the joining space, "1.5" and the line feed, 100005 in all.
    // _exit keeps the child from running the test program's exit handlers.
    _exit(result.error == PrintError::kNone &&
                  result.bytes_written == text.size() + 5
              ? 0
              : 1);
  }
  // Must come before waitpid: the child blocks on a full pipe until someone reads.
  const std::string received = capture.Drain();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received, text + " 1.5\n");
}

TEST(PrintLine, FailedWriteIsReportedNotRetried) {
  // No open descriptor is ever -1, so the first write already fails.
  const auto result = PrintLineTo(-1, {"lost"});
  EXPECT_EQ(result.error, PrintError::kWriteFailed);
  EXPECT_EQ(result.bytes_written, 0u);
}

}  // namespace
