// What the logic tests share: a stream that captures a tool's lines, the line end those
// lines carry on this platform, and arguments as this platform's entry makes them.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "argument.h"

namespace cam::testing {

// A text-mode stream in a file of its own, read back byte for byte, so the tests see the
// exact bytes a parent process would read, line ends included.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* stream() const { return stream_; }
  // Everything written so far.
  std::string text();
  // Only what the tool itself has flushed out of the stream's buffer.
  std::string flushed_text() const;

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;
};

// The platform's text line end: "\n", or "\r\n" on Windows.
const char* text_line_end();

// The given lines, each ended with the platform's text line end.
std::string lines(std::initializer_list<const char*> texts);

// The argument whose text is `text`, as the platform's entry hands it on: on Linux the
// same bytes name its file; on Windows its file is that text read in the ANSI code page,
// as the Unicode command line that converts to it names it (test_support_posix.cpp,
// test_support_windows.cpp). Any bytes at all, as the fuzzers and the tests give them.
Argument argument(const char* text);

}  // namespace cam::testing
