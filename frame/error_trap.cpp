#include <string>

#include "frame/frame.h"

namespace zed {

namespace {

// A run-time error while a trap screen is shown or waited on ends here.
[[noreturn]] void abnormalTermination(Program& p, const RuntimeError& e) {
  Console& con = p.con;
  con.clearScreen();
  con.setColors(7, 0);
  con.writeText("Abnormal Termination", true);
  reportEnd(p, endReportFor(p, endscreen::kAbnormal, &e));
  try {
    con.endProgram(exitcode::kStop);
  } catch (const RuntimeError&) {
    throw ProgramEnd{exitcode::kStop};  // the files could not be closed: end all the same
  }
}

// An error early in start-up: the user may start over (space) or leave (ESC). Returns for a start-over.
void earlyErrorScreen(Program& p, const RuntimeError& e) {
  Console& con = p.con;
  con.dos().closeAll();
  con.clearScreen();
  con.writeText("Press space bar to return to menu, or press ESC to return to dos.", true);
  con.writeText(std::string(" ").append(std::to_string(e.number)).append(" "), true);
  for (;;) {
    std::string k = con.readKeyNoWait();
    if (k == key::kSpace) return;
    if (k == key::kEsc) {
      reportEnd(p, endReportFor(p, endscreen::kEarlyError, &e));
      con.endProgram(exitcode::kStop);
    }
  }
}

// Any error after start-up: cleared in the colours of the moment, then only ESC.
[[noreturn]] void menuFileErrorScreen(Program& p, const RuntimeError& e) {
  Console& con = p.con;
  con.clearScreen();
  con.setColors(7, 0);
  con.writeText("Menu file error.", true);
  con.writeText("Press ESC to quit to dos.", true);
  reportEnd(p, endReportFor(p, endscreen::kMenuFileError, &e));
  while (con.readKeyNoWait() != key::kEsc) {
  }
  con.endProgram(exitcode::kQuit);
}

// The one error trap. Returns when the program is to start over; otherwise ends it.
void errorTrap(Program& p, const RuntimeError& e) {
  try {
    if (p.trapStage == 1) {
      earlyErrorScreen(p, e);
      return;
    }
    menuFileErrorScreen(p, e);
  } catch (const RuntimeError& again) {
    abnormalTermination(p, again);
  }
}

}  // namespace

int runProgram(Pc& pc, const std::function<void(Program&)>& body) {
  Console con(pc);
  for (;;) {
    Program p(con);             // a start-over begins with every value at its start value
    pc.setHangUpHook(nullptr);  // a hook of an earlier start saw a record that is gone
    try {
      try {
        body(p);
        con.endProgram(exitcode::kStop);  // running off the end ends the program like END
      } catch (const RuntimeError& e) {
        errorTrap(p, e);
      } catch (const RestartProgram&) {
      }
    } catch (const ProgramEnd& end) {
      pc.setHangUpHook(nullptr);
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
  reportEnd(p, endReportFor(p, endscreen::kNotAMenuFile));
  con.waitKeyThenQuit();
}

}  // namespace zed
