// A pseudo-terminal for tests that drive the terminal display in the test's own process: the display
// writes to its terminal side, raw, of a size the test sets; the test reads what arrived from the other.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace zed::test {

class DisplayPty {
 public:
  DisplayPty(int rows, int columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0) throw std::runtime_error("no pty terminal side");
    struct termios t;
    ::tcgetattr(terminal_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(terminal_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    resize(rows, columns);
  }
  ~DisplayPty() {
    ::close(terminal_);
    ::close(master_);
  }
  DisplayPty(const DisplayPty&) = delete;
  DisplayPty& operator=(const DisplayPty&) = delete;

  // The descriptor the display writes to.
  int terminal() const { return terminal_; }
  void resize(int rows, int columns) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(terminal_, TIOCSWINSZ, &ws);
  }
  // Makes writes to the terminal side return at once when the pty is full, as a program may leave it.
  void nonBlocking() { ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK); }
  // Writes to the terminal side until the pty takes no more (nonBlocking first); the pty makes room a
  // little after a write, so until a while later it still takes nothing.
  void fill() {
    const std::string junk(4096, 'j');
    for (bool took = true; took;) {
      took = false;
      while (::write(terminal_, junk.data(), junk.size()) > 0) took = true;
      ::poll(nullptr, 0, 30);
    }
  }
  // Everything written so far: the pty hands bytes on a little later, so this reads until none came for
  // `quietMs`.
  std::string take(int quietMs = 20) {
    std::string bytes;
    char buffer[65536];
    struct pollfd p = {master_, POLLIN, 0};
    while (::poll(&p, 1, quietMs) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1, terminal_ = -1;
};

}  // namespace zed::test
