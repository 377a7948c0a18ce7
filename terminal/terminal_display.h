// What the terminal shows of the PC's 80 x 25 text buffer, written through the terminal description's own
// strings (terminfo). Before the first video mode set the changed cells are written in line mode over
// whatever the last program left; from then on the buffer is drawn full screen at the top left, only the
// cells that changed, or the size notice while the terminal is too small.
// A terminal of 23 or 24 rows shows the 25 rows folded: the rows the screen on show can spare are left out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/pc.h"
#include "terminal/row_fold.h"

namespace zed {

class TerminalCharset;

class TerminalDisplay {
 public:
  // Reads the terminal description (once: full-screen mode and line mode share it) and takes the locale's
  // character type; raises std::runtime_error when the terminal type is unknown. It writes to `output`,
  // a terminal (standard output).
  explicit TerminalDisplay(const std::array<uint8_t, kVideoBytes>& video, int output = 1);
  ~TerminalDisplay();

  // Switches to full-screen mode (once), with the terminal modes in `modes` (bytes sent after the switch);
  // the cells follow with the first update.
  void enterFullScreen(const std::string& modes);
  bool fullScreen() const;

  // Shows the cells of the buffer that changed since the last update (all of them after markAllChanged), in
  // the fold the screen's spare rows give, and rests the hidden cursor on the focus (Pc::focus).
  void update(Pc::Cell focus, const std::vector<int>& spareRows);
  void markAllChanged();

  // The size notice is on show instead of the buffer.
  bool noticeShown() const;
  // How the rows on show are folded.
  const RowFold& fold() const;

  // The terminal's character set: what is written for each code page 437 code, and how typed bytes read.
  const TerminalCharset& charset() const;

  // The bytes that give the terminal's screen back after a fatal signal.
  std::string restoreBytes() const;

  // Shows the last state of the buffer and leaves full-screen mode, or ends line mode's colours.
  void restore();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zed
