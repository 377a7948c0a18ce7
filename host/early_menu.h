// The menu program's first start in a child forked from zed before zed has done anything else: no second
// program is loaded, and nothing of zed's own state (its signal handlers, the terminal description its check
// read, the environment it makes for the menu, its buffers) is in the child. The child waits until it is
// sent its environment, or told not to start.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zed {

class EarlyMenu {
 public:
  // The menu program's entry point: the words after its name; its exit code.
  using Main = int (*)(const std::vector<std::string>& arguments);

  // Forks the child that will run `main` with `arguments` under the process name `name`, with the descriptors
  // `closeInChild` closed. When the fork fails there is no child (waiting() is false).
  EarlyMenu(Main main, const std::vector<std::string>& arguments, const std::string& name,
            const std::vector<int>& closeInChild);
  // A child never told to start is told not to, and waited for.
  ~EarlyMenu();
  EarlyMenu(const EarlyMenu&) = delete;
  EarlyMenu& operator=(const EarlyMenu&) = delete;

  // The arguments the child runs the menu with.
  const std::vector<std::string>& arguments() const { return arguments_; }

  // Whether there is a child waiting to be started.
  bool waiting() const { return pid_ > 0 && channel_ >= 0; }

  // Starts the child's menu with `environment` ("NAME=value" entries) and waits for its end; its exit code,
  // 128 + the signal number when a signal ended it, or nullopt when it cannot be waited for (`error` says why).
  std::optional<int> run(const std::vector<std::string>& environment, std::string& error);

  // Tells the child not to start and waits for it.
  void cancel();

 private:
  std::vector<std::string> arguments_;
  pid_t pid_ = -1;
  int channel_ = -1;  // zed's end of the socket the child reads its environment from
};

}  // namespace zed
