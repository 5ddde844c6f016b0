// Reading the project's own documents (headers, README.md, the manual page's
// source) as text, for the tests that check their examples where they are
// written.
#ifndef QUORVAL_TESTS_DOCUMENTATION_TEXT_H_
#define QUORVAL_TESTS_DOCUMENTATION_TEXT_H_

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef QUORVAL_SOURCE_DIR
#error "QUORVAL_SOURCE_DIR must name the source tree"
#endif

namespace documentation {

inline std::string ReadSource(const std::string& path) {
  std::ifstream file(std::string(QUORVAL_SOURCE_DIR) + "/" + path);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> Split(const std::string& text,
                                      const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The manual page's text as a reader sees it: the roff escapes the page
// uses resolved (\- \e \& \(aq and the font changes); any other escape
// stays as written, so a comparison with it fails.
inline std::string Unescaped(const std::string& roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      text += roff[i];
      continue;
    }
    const char escape = roff[++i];
    if (escape == '-') {
      text += '-';
    } else if (escape == 'e') {
      text += '\\';
    } else if (escape == 'f') {
      ++i;  // a font change: \fI, \fP, \fB, \fR
    } else if (escape == '(' && roff.compare(i + 1, 2, "aq") == 0) {
      text += '\'';
      i += 2;
    } else if (escape == '(' && roff.compare(i + 1, 2, "de") == 0) {
      text += "\xC2\xB0";  // the degree sign, U+00B0, in UTF-8
      i += 2;
    } else if (escape != '&') {
      text += '\\';
      text += escape;
    }
  }
  return text;
}

}  // namespace documentation

#endif  // QUORVAL_TESTS_DOCUMENTATION_TEXT_H_
