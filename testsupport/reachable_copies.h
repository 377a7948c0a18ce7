// Copies of built programs for a test that runs them as another user. The build tree may lie where only its
// owner can look (a clone in root's 0700 home): the copies are in a scratch directory of their own that every
// user can enter, each program linked there or, where links cannot be made, copied with its mode.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace zed {

// True when every user may enter `dir` and each directory above it (the search bit for others).
inline bool reachableByAll(const std::filesystem::path& dir) {
  std::filesystem::path at = std::filesystem::absolute(dir);
  for (;;) {
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return false;
    if (at == at.root_path()) return true;
    at = at.parent_path();
  }
}

class ReachableCopies {
 public:
  // The programs, by their paths, made available as `dir() + "/" + their file name`.
  explicit ReachableCopies(const std::vector<std::string>& programs) {
    namespace fs = std::filesystem;
    if (!reachableByAll(scratch_.path().parent_path()))
      throw std::runtime_error("no scratch directory other users can reach: " + scratch_.path().parent_path().string() +
                               " (TMPDIR) is closed to them");
    fs::permissions(scratch_.path(), fs::perms(0755));
    for (const std::string& program : programs) {
      const fs::path to = scratch_.path() / fs::path(program).filename();
      std::error_code linked;
      fs::create_hard_link(program, to, linked);
      if (linked) fs::copy_file(program, to);
      fs::permissions(to, fs::status(program).permissions());
    }
  }

  std::string dir() const { return scratch_.str(); }
  std::string operator/(const std::string& name) const { return dir() + "/" + name; }

 private:
  ScratchDir scratch_;
};

}  // namespace zed
