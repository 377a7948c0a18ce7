#include "host/early_menu.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/host_file.h"
#include "host/host_process.h"

extern char** environ;

namespace zed {

namespace {

// The child: waits for "S" and the environment's entries, each ended by a NUL, then runs the menu with
// them as its environment. Anything else (zed's end closed unsent) ends it at once, silently.
[[noreturn]] void childWaitsAndRuns(int channel, EarlyMenu::Main main, const std::vector<std::string>& arguments) {
  std::string message;
  readToEndAndClose(channel, message);
  if (message.empty() || message[0] != 'S') ::_exit(0);
  std::vector<std::string> entries;
  for (size_t at = 1; at < message.size();) {
    size_t end = message.find('\0', at);
    if (end == std::string::npos) end = message.size();
    entries.push_back(message.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> pointers;
  for (std::string& entry : entries) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  environ = pointers.data();
  std::exit(main(arguments));
}

bool sendAll(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

EarlyMenu::EarlyMenu(Main main, const std::vector<std::string>& arguments, const std::string& name,
                     const std::vector<int>& closeInChild)
    : arguments_(arguments) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ends[0]);
    for (int fd : closeInChild) ::close(fd);
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    childWaitsAndRuns(ends[1], main, arguments);
  }
  ::close(ends[1]);
  if (pid_ < 0)
    ::close(ends[0]);
  else
    channel_ = ends[0];
}

EarlyMenu::~EarlyMenu() { cancel(); }

std::optional<int> EarlyMenu::run(const std::vector<std::string>& environment, std::string& error) {
  std::string message = "S";
  for (const std::string& entry : environment) message += entry + '\0';
  // A child already gone (a signal) has its end reported by the wait.
  sendAll(channel_, message);
  ::close(channel_);
  channel_ = -1;
  noteRunningProgram(pid_);
  std::optional<int> code = waitForHostProgram(pid_, error);
  pid_ = -1;
  return code;
}

void EarlyMenu::cancel() {
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
  if (pid_ > 0)
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  pid_ = -1;
}

}  // namespace zed
