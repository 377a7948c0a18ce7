// Tests that need directories only root may write (the locked menu trusts nothing else), or their own view
// of /etc: a forked child in a mount namespace of its own, where such directories are empty tmpfs mounts
// that no one else sees and that go with the child.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "testsupport/child_process.h"

namespace zed {

// In this process: a mount namespace of its own, with an empty tmpfs (root's, mode 755) over `dir`; "" or
// why it cannot be made.
inline std::string privateTmpfsAt(const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "mode=755") != 0)
    return "no tmpfs on " + dir + ": " + std::strerror(errno);
  return "";
}

// Runs `body` in a forked child as root, with an empty tmpfs over `dir` (such as /mnt) in a mount namespace of
// its own. `body` returns what went wrong, "" when nothing did. The report: exit code 0 and "" when all went
// well; 77 and why when the namespace cannot be made (not root, no mount rights); 1 and what went wrong.
inline ChildReport inPrivateMount(const std::string& dir, const std::function<std::string()>& body) {
  if (::geteuid() != 0) return {77, "needs root: the files are to be owned by root and by other users"};
  int report[2];
  if (::pipe(report) != 0) return {1, "no pipe"};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string said = privateTmpfsAt(dir);
    int code = said.empty() ? 0 : 77;
    if (code == 0) {
      try {
        said = body();
      } catch (const std::exception& e) {
        said = std::string("threw: ") + e.what();
      }
      code = said.empty() ? 0 : 1;
    }
    if (::write(report[1], said.data(), said.size()) < 0) code = 1;
    ::_exit(code);
  }
  return awaitReport(child, report);
}

}  // namespace zed
