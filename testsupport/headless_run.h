// Running a program body on a virtual PC and reading its screen back, for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "testsupport/screen_text.h"

namespace zed {

struct HeadlessRun {
  int exitCode = -1;
  bool stopped = false;  // the key script was used up while the program still waited
  std::unique_ptr<VirtualPc> pc;

  // Row `row` as raw bytes, trailing blanks removed.
  std::string line(int row) const {
    std::string s = test::screenBytes(*pc, row);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

// `prepare` runs on the new PC before the program starts (faults, screen contents left by an earlier program).
inline HeadlessRun runHeadless(const VirtualPcSetup& setup, const std::function<void(Program&)>& body,
                               const std::function<void(VirtualPc&)>& prepare = {}) {
  HeadlessRun run;
  run.pc = makeVirtualPc(setup);
  if (prepare) prepare(*run.pc);
  try {
    run.exitCode = runProgram(*run.pc, body);
  } catch (const MachineStopped&) {
    run.stopped = true;
  }
  return run;
}

}  // namespace zed
