// A pseudo-terminal for tests that drive the terminal display in the test's own process: the display
// writes to its terminal side, raw, of a size the test sets; the test reads what arrived from the other.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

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
    stop_ = true;
    if (reader_.joinable()) {
      const char wake = 0;  // ends the reader's wait at once
      if (::write(terminal_, &wake, 1) < 0) {
      }
      reader_.join();
    }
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
  // Sets the line speed the terminal side reports (cfsetospeed).
  void setSpeed(speed_t speed) {
    struct termios t;
    ::tcgetattr(terminal_, &t);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(terminal_, TCSANOW, &t);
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
  // Everything written so far, at once: a mark written after it says when it has all arrived. A thread
  // reads all the time, so that a display that writes more than the pty holds never waits for the test.
  std::string drain() {
    static const std::string kMark = "\x1b\x1b\x1b[drained]\x1b\x1b\x1b";
    if (!reader_.joinable()) {
      reader_ = std::thread([this] {
        char buffer[65536];
        struct pollfd p = {master_, POLLIN, 0};
        while (!stop_) {
          if (::poll(&p, 1, 20) <= 0) continue;
          const ssize_t n = ::read(master_, buffer, sizeof buffer);
          if (n <= 0) continue;
          std::lock_guard<std::mutex> lock(mutex_);
          read_.append(buffer, static_cast<size_t>(n));
          arrived_.notify_all();
        }
      });
    }
    if (::write(terminal_, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size())) return "";
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return read_.find(kMark) != std::string::npos; }))
      return "";
    const size_t at = read_.find(kMark);
    std::string bytes = read_.substr(0, at);
    read_.erase(0, at + kMark.size());
    return bytes;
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
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string read_;
};

}  // namespace zed::test
