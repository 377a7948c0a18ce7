#include <string>

#include "frame/frame.h"

namespace zed {

namespace {

// A run-time error while a trap screen is shown or waited on ends here.
[[noreturn]] void abnormalTermination(Console& con) {
  con.clearScreen();
  con.setColors(7, 0);
  con.writeText("Abnormal Termination", true);
  try {
    con.endProgram(exitcode::kStop);
  } catch (const RuntimeError&) {
    throw ProgramEnd{exitcode::kStop};  // the files could not be closed: end all the same
  }
}

// An error early in start-up: the user may start over (space) or leave (ESC). Returns for a start-over.
void earlyErrorScreen(Console& con, int number) {
  con.dos().closeAll();
  con.clearScreen();
  con.writeText("Press space bar to return to menu, or press ESC to return to dos.", true);
  con.writeText(" " + std::to_string(number) + " ", true);
  for (;;) {
    std::string k = con.readKeyNoWait();
    if (k == key::kSpace) return;
    if (k == key::kEsc) con.endProgram(exitcode::kStop);
  }
}

// Any error after start-up: cleared in the colours of the moment, then only ESC.
[[noreturn]] void menuFileErrorScreen(Console& con) {
  con.clearScreen();
  con.setColors(7, 0);
  con.writeText("Menu file error.", true);
  con.writeText("Press ESC to quit to dos.", true);
  while (con.readKeyNoWait() != key::kEsc) {
  }
  con.endProgram(exitcode::kQuit);
}

// The one error trap. Returns when the program is to start over; otherwise ends it.
void errorTrap(Program& p, int number) {
  try {
    if (p.trapStage == 1) {
      earlyErrorScreen(p.con, number);
      return;
    }
    menuFileErrorScreen(p.con);
  } catch (const RuntimeError&) {
    abnormalTermination(p.con);
  }
}

}  // namespace

int runProgram(Pc& pc, const std::function<void(Program&)>& body) {
  Console con(pc);
  for (;;) {
    Program p(con);  // a start-over begins with every value at its start value
    try {
      try {
        body(p);
        con.endProgram(exitcode::kStop);  // running off the end ends the program like END
      } catch (const RuntimeError& e) {
        errorTrap(p, e.number);
      } catch (const RestartProgram&) {
      }
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
  }
}

void openFailureScreen(Program& p) {
  Console& con = p.con;
  con.setColors(7, 0);
  con.clearScreen();
  con.writeText("ERROR. Unable to open menu file. Make sure the menu's data files", true);
  con.writeText("are in the path, or are pointed to from the command line.", true);
  con.writeText("", true);
  con.writeText("Press the any key to continue.", true);
  con.waitKeyThenQuit();
}

}  // namespace zed
