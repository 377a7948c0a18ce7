// An idle menu ends the session: when the launcher gives the menu a number of seconds (kIdleLogoutVariable),
// the selection loop ends the program after so long without a key or a click, with the report that says so.
// For the last 30 seconds (all of them when there are fewer) the help line says so and counts down; a key
// or a click puts the help line back and starts the time again.
#pragma once

#include "frame/program.h"

namespace zed {

class IdleLogout {
 public:
  // The seconds the launcher gave, read from the environment; none (0) when it gave none or no number.
  explicit IdleLogout(Program& p);

  // One pass of the selection loop, `input` when it had a key or a click: draws or takes back the countdown,
  // and ends the program when the time is up.
  void pass(bool input);

  int seconds() const { return seconds_; }

 private:
  Program& p_;
  int seconds_ = 0;
  float since_ = 0;  // seconds since midnight at the last key or click
  int shown_ = -1;   // the count on the help line, -1 when it shows the help line
};

// The line of the countdown with `left` seconds to go.
std::string idleCountdownLine(int left);

}  // namespace zed
