/*
 * Pulls a program's terminal output in piece by piece, giving each piece to both the screen model
 * and the byte record, so the two cover the same output. A wait tests the screen before it reads,
 * so a condition that already holds needs no new output.
 */
#include "testsupport/pty_screen.h"

#include <stdexcept>

namespace zed::bench {

PtyScreen::PtyScreen(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                     const std::string& directory, int rows, int columns)
    : session_(argv, environment, directory, rows, columns), model_(rows, columns) {}

bool PtyScreen::take(Clock::time_point deadline) {
  auto piece = session_.read(deadline);
  if (!piece) return false;
  model_.feed(piece->bytes);
  output_ += piece->bytes;
  return true;
}

void PtyScreen::readUntil(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds quiet) {
  const auto deadline = Clock::now() + timeout;
  while (!done(model_.screen())) {
    if (!take(deadline)) {
      throw std::runtime_error(session_.closed() ? "the program ended before the screen was complete"
                                                 : "the screen was not complete in time");
    }
  }
  // Each piece starts the quiet period anew: at 20 ms, pieces 15 ms apart are all taken in.
  while (take(Clock::now() + quiet)) {
  }
}

}  // namespace zed::bench
