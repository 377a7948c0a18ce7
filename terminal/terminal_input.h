// The terminal's keyboard and mouse as the PC's: keys read without waiting and queued in DOS form, mouse
// reports for the mouse driver, and the end of the program when the terminal has gone.
#pragma once

#include <memory>
#include <optional>

#include "terminal/terminal_keys.h"
#include "terminal/terminal_mouse.h"

namespace zed {

class TerminalInput {
 public:
  // Needs the terminal description read (TerminalDisplay).
  TerminalInput();
  ~TerminalInput();

  // Full-screen mode has begun: keys and mouse reports come through ncurses from now on.
  void enterFullScreen();
  bool fullScreen() const;

  // Reads what the terminal has sent, waiting up to `timeoutMs` for the first of it; ends the program
  // when the terminal has hung up. Returns true when the terminal changed its size.
  bool pump(int timeoutMs);

  // The next key read, if any.
  std::optional<DosKey> nextKey();
  bool keysWaiting() const;

  bool mouse() const;
  MouseQueue& mouseQueue();

  // The bytes that turn the terminal's mouse reports off again.
  std::string restoreBytes() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zed
