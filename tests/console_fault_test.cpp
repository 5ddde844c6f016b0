// Line output when the system takes a line only in parts: a descriptor left
// non-blocking must neither lose nor reorder the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"

namespace {

// A line longer than the pipe holds: a non-blocking write takes what fits
// and fails with EAGAIN for the rest, which must wait and follow in order.
TEST(PrintLine, LongLineOnNonBlockingDescriptorArrivesWhole) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  const std::string text(1 << 20, 'q');
  std::string received;
  std::thread reader([&] {
    char buffer[1000];  // drained in small pieces
    for (;;) {
      const ssize_t count = read(ends[0], buffer, sizeof buffer);
      if (count <= 0) break;
      received.append(buffer, static_cast<std::size_t>(count));
    }
  });
  const auto result =
      console::PrintLineTo(ends[1], {std::string_view(text), 2.5});
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(result.error, console::PrintError::kNone);
  EXPECT_EQ(result.bytes_written, text.size() + 5);
  EXPECT_TRUE(received == text + " 2.5\n");
}

}  // namespace
