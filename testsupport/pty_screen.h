// A program in a pseudo-terminal with a model of the screen that terminal would show, fed with everything
// the program writes: for tests that look at what a program draws on a real terminal.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/pty_session.h"
#include "testsupport/screen_model.h"

namespace zed::bench {

class PtyScreen {
 public:
  PtyScreen(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& directory, int rows, int columns);

  // Reads until `done` holds for the screen, then for the rest of that update (until nothing has come for
  // `quiet`); raises std::runtime_error when the program ends first or `timeout` passes.
  void readUntil(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds timeout,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(20));

  const Screen& screen() const { return model_.screen(); }
  // Everything the program has written so far.
  const std::string& output() const { return output_; }
  PtySession& session() { return session_; }

 private:
  bool take(Clock::time_point deadline);

  PtySession session_;
  TerminalModel model_;
  std::string output_;
};

}  // namespace zed::bench
