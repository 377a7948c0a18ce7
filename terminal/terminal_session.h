// The terminal as a session: its modes as the user had them, the raw modes the menu reads keys in, the
// signals after which the terminal must be given back, the size changes that wake a wait on input, and the
// lock-key lights where they can be read (the Linux console).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zed {

class TerminalSession {
 public:
  // Takes the terminal on standard input and output: saves its modes, installs the signal handlers that
  // give it back, and switches to raw key reads. Raises std::runtime_error when they are not a terminal.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The bytes that give the terminal's screen back, written by the signal handlers too.
  void setRestoreBytes(const std::string& bytes);

  // Puts the user's own modes back (before a library takes them as the ones to restore, and at the end).
  void userModes();

  // Gives the terminal back: the restore bytes are no longer written by the handlers; the user's modes.
  void restore();

  // A descriptor that becomes readable when the terminal has changed its size (SIGWINCH), for a wait on
  // input to end at once; resized() tells whether it did since the last call, and empties it.
  int wakeDescriptor() const;
  bool resized();
  // Whether SIGHUP came (the terminal closed, or the launcher passed it on); the descriptor above wakes too.
  bool hungUp() const;

  // The lock bits (16 Scroll, 32 Num, 64 Caps) the console's lights show, when they can be read.
  std::optional<uint8_t> lockBits() const;

 private:
  bool restored_ = false;
};

}  // namespace zed
