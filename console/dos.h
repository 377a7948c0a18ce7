// DOS as the program sees it on this machine: the environment, the command tail, drives and current
// directories over host directories (the host DOS view), and byte-offset file access.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/file_commit.h"
#include "host/host_dos_view.h"
#include "host/host_file.h"

namespace zed {

// One failure point of the file layer, for tests: called before each host operation; may throw RuntimeError.
using FileFaultHook = std::function<void(const std::string& operation, const std::string& hostPath)>;

// A file's complete new contents, for replaceFiles.
struct FileImage {
  std::string dosPath;
  std::string bytes;
};

class Dos {
 public:
  Dos(HostDosView view, std::map<std::string, std::string> environment, std::string commandTail);
  // Open files belong to one Dos: it moves but does not copy, and closes them when it goes.
  Dos(Dos&&) noexcept;
  Dos& operator=(Dos&&) noexcept;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;
  ~Dos();

  // The environment as the program sees it: PATH in DOS form.
  std::optional<std::string> getEnv(const std::string& name) const;
  const std::string& commandTail() const { return commandTail_; }
  HostDosView& view() { return view_; }
  const HostDosView& view() const { return view_; }

  // Byte-offset files under the lowest free file number (1-15). Failures raise RuntimeError.
  int openForReading(const std::string& dosPath);
  int openForReadWrite(const std::string& dosPath);        // creates a missing file, never truncates
  std::string readAt(int handle, long offset, int count);  // past the end: NUL bytes
  void writeAt(int handle, long offset, const std::string& bytes);
  void close(int handle);
  void closeAll();

  bool fileExists(const std::string& dosPath) const { return view_.existingFile(dosPath).has_value(); }
  // The whole file, or nullopt when it does not exist. Errors other than absence raise RuntimeError.
  std::optional<std::string> readWholeFile(const std::string& dosPath);
  // Replaces several files as one (host/file_commit.h): under a lock against other writers, with the
  // bytes `compose` makes from their current ones; each new file is written in full beside the old one,
  // then all are renamed over the old ones (over a symbolic link's target). Where the directory refuses a
  // new file but the old file may be written, the file is written in place. A file the user may not write
  // is refused before anything is written. A failure leaves every old file as it was and raises
  // RuntimeError; a kill at any point leaves the files for recoverFiles to make whole.
  void replaceFiles(const std::vector<std::string>& dosPaths, const ComposeFiles& compose);
  void replaceFiles(const std::vector<FileImage>& images);
  // Finishes or undoes a replace of these files that a killed process left, before they are used; does
  // nothing when none was left.
  void recoverFiles(const std::vector<std::string>& dosPaths);

  // Writes `bytes` in one piece to the pipe whose descriptor number the environment variable `variable`
  // holds: a channel of the launcher's own beside the exit code. Nothing happens when the variable names
  // no pipe, and nothing waits: a record that does not fit is dropped.
  void writeToLauncher(const std::string& variable, const std::string& bytes) const;

  // The user's state directory for zed: $XDG_STATE_HOME/zed, or ~/.local/state/zed; nullopt when the
  // environment names neither.
  std::optional<std::string> stateDirectory() const;
  // Keeps copies of files below the state directory (host/file_commit.h, keepCopies): in `subdirectory`,
  // as the DOS name `stem` plus each extension, never over an earlier copy. Each copy's host path, empty
  // for one that could not be written (all of them when there is no state directory).
  std::vector<std::string> keepCopies(const std::string& subdirectory, const std::string& stem,
                                      const std::vector<std::pair<std::string, std::string>>& extensionsAndBytes);

  // Called with "lock", "open", "create", "read", "write", "flush", "rename", "remove" or "close" and the
  // host path of the file concerned (for replaceFiles, the file being replaced, or the lock, journal or
  // directory) before that host operation.
  FileFaultHook faultHook;
  // How long replaceFiles waits for another writer of the same files before it gives up (error 70).
  std::chrono::milliseconds lockWait{5000};
  // Files written through this Dos, for tests that check nothing else was written.
  const std::vector<std::string>& writtenHostPaths() const { return written_; }

 private:
  void fault(const std::string& operation, const std::string& hostPath);
  CommitSetting commitSetting();
  HostDosView view_;
  std::map<std::string, std::string> environment_;
  std::string commandTail_;
  std::map<int, int> files_;          // file number -> host descriptor
  std::map<int, std::string> paths_;  // file number -> host path
  std::map<int, bool> readOnly_;      // file number -> opened for reading only
  // What was last read from the host of a file opened for reading: `bytes` from `start`, and whether the
  // file ends after them.
  struct ReadBuffer {
    long start = 0;
    std::string bytes;
    bool toEnd = false, filled = false;
  };
  std::map<int, ReadBuffer> buffers_;  // file number -> its buffer
  size_t hostRead(int handle, long offset, char* out, size_t size, bool once = false);
  void noteWritten(const std::string& hostPath);
  std::vector<std::string> written_;
};

}  // namespace zed
