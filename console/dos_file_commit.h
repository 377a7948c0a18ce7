// The file commit (host/file_commit.h) on DOS names: the files a save replaces as one, the recovery of a
// killed save before the files are read, and the copies kept in the user's state directory.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/dos.h"
#include "host/file_commit.h"

namespace zed {

// A file's complete new contents, for DosFileCommit::replace.
struct FileImage {
  std::string dosPath;
  std::string bytes;
};

class DosFileCommit {
 public:
  // Works on `dos`'s drives and environment; its fault hook sees every host step, and each file written
  // is noted as written through it.
  explicit DosFileCommit(Dos& dos);

  // Replaces several files as one, under a lock against other writers, with the bytes `compose` makes from
  // their current ones; each new file is written in full beside the old one, then all are renamed over the
  // old ones (over a symbolic link's target). Where the directory refuses a new file but the old file may
  // be written, the file is written in place. A file the user may not write is refused before anything is
  // written. A failure leaves every old file as it was and raises RuntimeError; a kill at any point leaves
  // the files for recover to make whole.
  void replace(const std::vector<std::string>& dosPaths, const ComposeFiles& compose);
  void replace(const std::vector<FileImage>& images);
  // Finishes or undoes a replace of these files that a killed process left, before they are used; does
  // nothing when none was left. Returns a line for each file found and left alone.
  std::vector<std::string> recover(const std::vector<std::string>& dosPaths);

  // The user's state directory for zed: $XDG_STATE_HOME/zed, or ~/.local/state/zed; nullopt when the
  // environment names neither.
  std::optional<std::string> stateDirectory() const;
  // Keeps copies of files below the state directory (host/file_commit.h, keepCopies): in `subdirectory`,
  // as the DOS name `stem` plus each extension, never over an earlier copy. Each copy's host path, empty
  // for one that could not be written (all of them when there is no state directory).
  std::vector<std::string> keepCopies(const std::string& subdirectory, const std::string& stem,
                                      const std::vector<std::pair<std::string, std::string>>& extensionsAndBytes);

  // How long replace waits for another writer of the same files before it gives up (error 70).
  std::chrono::milliseconds lockWait{5000};

 private:
  CommitSetting setting() const;
  std::vector<std::string> hostPaths(const std::vector<std::string>& dosPaths) const;
  Dos& dos_;
};

}  // namespace zed
