// The PC on a real terminal, drawn through its terminal description: the 80 x 25 text buffer at the top
// left, the keyboard and its flag byte, the mouse as a driver, the host clock. Until the first video mode set the
// terminal stays as the last program left it (the return-to-menu prompt is written over it through terminfo); from then
// on the layer is in full-screen mode. The terminal is given back as it was on every way out. It joins the terminal's
// three sides: the session (modes, signals, lock lights), the display and the input.
#pragma once

#include <memory>

#include "console/dos.h"
#include "console/pc.h"

namespace zed {

class TerminalPc : public Pc {
 public:
  // Takes the terminal on standard input and output; raises TerminalRefused (terminal/terminfo.h) when the
  // terminal type is unknown or cannot move the cursor, std::runtime_error when they are not a terminal.
  explicit TerminalPc(Dos dos);
  ~TerminalPc() override;

  void setVideoMode(int mode) override;
  std::string readKey() override;
  uint8_t keyFlags() override;
  void setKeyFlags(uint8_t value) override;
  bool mouseInstalled() override;
  void mouseCall(MouseFunction function, MouseRegisters& regs) override;
  ClockReading clock() override;
  Dos& dos() override;

  // Shows the last state of the buffer and gives the terminal back (screen, cursor, modes). Safe to call
  // more than once; the destructor calls it.
  void restore();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zed
