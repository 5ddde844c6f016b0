// The transcripts that README.md and the manual page show, read from where
// they are written and run as shown, so that a reader who types one sees
// exactly what the page says. A transcript is a code block (README.md) or
// an .EX block (the manual page) whose first line starts with "$ ": that
// command runs in bash, with `quorval` and `tools/run` both the calculator
// under test, and its standard output must be the block's other lines,
// byte for byte.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/documentation_text.h"
#include "tests/process_harness.h"

namespace {

using documentation::Lines;
using documentation::ReadSource;
using documentation::Unescaped;

struct Transcript {
  std::string where;  // file and line of the command
  std::string command;
  std::string output;
};

// Blocks between a line starting with `open` and one starting with
// `close`; those whose first line is a command are transcripts.
std::vector<Transcript> TranscriptsOf(const std::string& path,
                                      const std::string& open,
                                      const std::string& close, bool roff) {
  std::vector<Transcript> transcripts;
  const std::vector<std::string> lines = Lines(ReadSource(path));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (!lines[n].starts_with(open)) continue;
    std::vector<std::string> block;
    std::size_t end = n + 1;
    for (; end < lines.size() && !lines[end].starts_with(close); ++end) {
      block.push_back(roff ? Unescaped(lines[end]) : lines[end]);
    }
    if (!block.empty() && block[0].starts_with("$ ")) {
      Transcript transcript{path + ":" + std::to_string(n + 2),
                            block[0].substr(2), ""};
      for (std::size_t i = 1; i < block.size(); ++i) {
        transcript.output += block[i] + "\n";
      }
      transcripts.push_back(transcript);
    }
    n = end;
  }
  return transcripts;
}

// A folder holding `quorval`, a script that starts the calculator under
// test (under its emulator or launcher, if any), for the front of PATH.
class CalculatorOnPath {
 public:
  CalculatorOnPath() {
    char folder[] = "/tmp/quorval-documented-XXXXXX";
    if (mkdtemp(folder) != nullptr) folder_ = folder;
    std::ofstream script(folder_ + "/quorval");
    script << "#!/bin/sh\nexec " << harness::QuorvalCommandForDisplay()
           << " \"$@\"\n";
    script.close();
    chmod((folder_ + "/quorval").c_str(), 0755);
  }
  ~CalculatorOnPath() {
    unlink((folder_ + "/quorval").c_str());
    unlink((folder_ + "/command").c_str());
    rmdir(folder_.c_str());
  }
  CalculatorOnPath(const CalculatorOnPath&) = delete;
  CalculatorOnPath& operator=(const CalculatorOnPath&) = delete;

  // What `command` writes to standard output, run by bash from an empty
  // standard input.
  [[nodiscard]] std::string Run(std::string command) const {
    for (std::size_t at = command.find("tools/run"); at != std::string::npos;
         at = command.find("tools/run", at)) {
      command.replace(at, 9, "quorval");
    }
    std::ofstream(folder_ + "/command") << command << "\n";
    const std::string shell = "PATH='" + folder_ + "':\"$PATH\" bash '" +
                              folder_ + "/command' </dev/null";
    FILE* pipe = popen(shell.c_str(), "r");
    if (pipe == nullptr) return "(bash did not start)";
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, got);
    }
    pclose(pipe);
    return output;
  }

 private:
  std::string folder_;
};

TEST(DocumentedTranscripts, AreWhatTheCalculatorPrints) {
  std::vector<Transcript> transcripts =
      TranscriptsOf("README.md", "```", "```", false);
  const std::size_t in_readme = transcripts.size();
  EXPECT_GT(in_readme, 0U) << "no transcript in README.md";
  for (const Transcript& transcript :
       TranscriptsOf("doc/quorval.1.in", ".EX", ".EE", true)) {
    transcripts.push_back(transcript);
  }
  EXPECT_GT(transcripts.size(), in_readme) << "no transcript in the manual";
  const CalculatorOnPath calculator;
  for (const Transcript& transcript : transcripts) {
    EXPECT_EQ(calculator.Run(transcript.command), transcript.output)
        << transcript.where << ": $ " << transcript.command;
  }
}

}  // namespace
