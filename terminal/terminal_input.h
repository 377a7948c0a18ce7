// The terminal's keyboard and mouse as the PC's: the bytes the terminal sends, read from standard input,
// decoded into keys queued in DOS form and mouse reports for the mouse driver;
// the terminal's modes for mouse reports and for Alt sent as ESC; whether the terminal has gone.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "terminal/row_fold.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_mouse.h"

namespace zed {

class TerminalSession;

class TerminalInput {
 public:
  // Needs the terminal description read (TerminalDisplay) and the locale's character type set.
  explicit TerminalInput(TerminalSession& session);
  ~TerminalInput();

  // Full-screen mode begins: the bytes that ask for mouse reports and Alt as ESC, for the display to send.
  std::string enterFullScreen();
  bool fullScreen() const;

  struct Pumped {
    bool resized = false;  // the terminal changed its size
    bool events = false;   // keys or mouse reports came
  };
  // Reads what the terminal has sent, waiting up to `waitMs` for the first of it (less while the bytes of
  // an escape sequence wait for the rest); reads nothing more once the terminal has hung up.
  Pumped pump(int waitMs);
  // The terminal has gone (its other end closed, or SIGHUP came): nothing can be shown or read any more.
  bool hungUp() const;

  // The next key read, if any. Unless `typing` (the screen takes text there), a character that a terminal
  // sending Alt+key with the eighth bit set gives for an Alt key is that Alt key.
  std::optional<DosKey> nextKey(bool typing = false);
  bool keysWaiting() const;

  bool mouse() const;
  MouseQueue& mouseQueue();

  // How the terminal's rows show the PC's, for the rows of mouse reports.
  void setFold(const RowFold& fold);
  // While the screen cannot be seen (the size notice), keys and mouse reports are dropped, those waiting
  // too; only Ctrl-C counts, as a request to leave.
  void setBlind(bool blind);
  bool leaveRequested() const;

  // The bytes that turn the modes asked for off again; restore() writes them.
  std::string restoreBytes() const;
  void restore();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zed
