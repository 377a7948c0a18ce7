// Reading a PC's text screen in tests. Rows and columns count from 1, as on the program's own screen and
// in the model of a terminal's screen (testsupport/screen_model.h).
#pragma once

#include <string>

#include "basis/cp437.h"
#include "console/pc.h"

namespace zed::test {

// Columns `first` to `last` of a row, as the code page 437 bytes of the text buffer.
inline std::string screenBytes(const Pc& pc, int row, int first = 1, int last = kScreenColumns) {
  std::string bytes;
  for (int c = first; c <= last; ++c) bytes += static_cast<char>(pc.charAt(row, c));
  return bytes;
}

// The same as Unicode.
inline std::string screenText(const Pc& pc, int row, int first = 1, int last = kScreenColumns) {
  return cp437ToUtf8(screenBytes(pc, row, first, last));
}

// The whole screen as a picture: one line for each row, without its trailing blanks, so that a test can
// hold the screen it expects as text and a failure shows both pictures.
inline std::string screenPicture(const Pc& pc) {
  std::string picture;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line = screenText(pc, row);
    line.erase(line.find_last_not_of(' ') + 1);
    picture += line + "\n";
  }
  return picture;
}

// An expected picture written as a raw string that starts on a line of its own: that first line break is
// left off.
inline std::string picture(const char* text) { return text[0] == '\n' ? text + 1 : text; }

}  // namespace zed::test
