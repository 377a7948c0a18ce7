// A real terminal for tests: a tmux server of its own with one pane, driven by send-keys and read by
// capture-pane. Every tmux command is started directly, never through a shell.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"

namespace zed {

// Runs a tmux command and returns what it wrote to standard output; never inside the tmux of whoever runs
// the tests.
inline std::string tmuxCommand(const std::vector<std::string>& args, int* status = nullptr) {
  ChildOptions options;
  options.dropPrefix = {"TMUX"};
  ChildResult r = runChild(args, options);
  if (status) *status = r.status;
  return r.out;
}

inline bool tmuxAvailable() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/tmux";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class TmuxSession {
 public:
  // Starts `command` (run by tmux's default shell, as a user would type it) in a pane of the given size
  // with TERM `term` and the `env` entries "NAME=value".
  TmuxSession(int width, int height, const std::string& command, const std::vector<std::string>& env,
              const std::string& term = "screen") {
    static std::atomic<int> counter{0};
    socket_ = "zedtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::vector<std::string> args{"tmux",
                                  "-L",
                                  socket_,
                                  "-f",
                                  "/dev/null",
                                  "new-session",
                                  "-d",
                                  "-x",
                                  std::to_string(width),
                                  "-y",
                                  std::to_string(height),
                                  "-e",
                                  "TERM=" + term,
                                  "-e",
                                  "LANG=C.UTF-8",
                                  "-e",
                                  "LC_ALL=C.UTF-8"};
    for (const std::string& e : env) {
      args.push_back("-e");
      args.push_back(e);
    }
    args.push_back(command);
    tmuxCommand(args, &startStatus_);
  }
  ~TmuxSession() { tmux({"kill-server"}); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return startStatus_ == 0; }
  std::string tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return tmuxCommand(args);
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "0"}); }
  std::vector<std::string> rows() {
    std::vector<std::string> r;
    std::string s = screen();
    size_t start = 0, end;
    while ((end = s.find('\n', start)) != std::string::npos) {
      r.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return r;
  }
  // A tmux format for the pane, such as "#{alternate_on}".
  std::string show(const std::string& format) {
    std::string s = tmux({"display-message", "-p", "-t", "0", format});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void keys(const std::vector<std::string>& names) {
    for (const std::string& k : names) {
      tmux({"send-keys", "-t", "0", k});
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  }
  void type(const std::string& text) { tmux({"send-keys", "-t", "0", "-l", text}); }
  // Raw bytes to the program, as the terminal would send them.
  void bytes(const std::vector<int>& values) {
    std::vector<std::string> args{"send-keys", "-t", "0", "-H"};
    char hex[4];
    for (int v : values) {
      std::snprintf(hex, sizeof hex, "%02x", v & 0xff);
      args.push_back(hex);
    }
    tmux(args);
  }
  void resize(int width, int height) {
    tmux({"resize-window", "-t", "0", "-x", std::to_string(width), "-y", std::to_string(height)});
  }
  // Waits up to `seconds` until `ready` holds for the screen; false when it never did.
  bool waitFor(const std::function<bool(const std::string&)>& ready, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      if (ready(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready(screen());
  }
  bool waitForText(const std::string& text, double seconds = 10) {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
  }

 private:
  std::string socket_;
  int startStatus_ = -1;
};

}  // namespace zed
