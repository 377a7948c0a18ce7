// DOS as the program sees it on this machine: the environment, the command tail, drives and current
// directories over host directories (the host DOS view), and byte-offset file access.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host_dos_view.h"
#include "host/host_file.h"

namespace zed {

// One failure point of the file layer, for tests: called before each host operation; may throw RuntimeError.
using FileFaultHook = std::function<void(const std::string& operation, const std::string& hostPath)>;

// The host path of a DOS file name; a run-time error for a name no file can have or a drive that is not there.
std::string hostFileOf(const HostDosView& view, const std::string& dosPath);

// The most a file read whole holds: far more than any launch batch, menu file or batch file a user writes.
inline constexpr size_t kWholeFileLimit = 1024 * 1024;

// A file read whole, as it was opened.
struct WholeFile {
  std::string hostPath;
  std::string bytes;
  struct stat status {};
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

  // From now on a file is read only when root placed it (host/root_placed.h), as a locked menu's are;
  // another is refused as a file without permission, a missing one as missing. Kept by a move.
  void readOnlyWhatRootPlaced() { rootPlacedOnly_ = true; }

  // Byte-offset files under the lowest free file number (1-15). Failures raise RuntimeError. A file opened for
  // reading is a menu file: one another user may have planted is refused as missing (the view notes it).
  int openForReading(const std::string& dosPath);
  int openForReadWrite(const std::string& dosPath);        // creates a missing file, never truncates
  std::string readAt(int handle, long offset, int count);  // past the end: NUL bytes
  void writeAt(int handle, long offset, const std::string& bytes);
  void close(int handle);
  void closeAll();

  bool fileExists(const std::string& dosPath) const { return view_.existingFile(dosPath).has_value(); }
  // The whole file, or nullopt when it does not exist. Errors other than absence raise RuntimeError; a file
  // over `limit` bytes raises the host's EFBIG, and is never read further.
  std::optional<std::string> readWholeFile(const std::string& dosPath, size_t limit = kWholeFileLimit);
  // The same for a file taken as a menu, a launch batch or a submenu's file, with the status of the file
  // read: one that another user may have planted is as if there were none (the view notes the line).
  std::optional<WholeFile> readTrustedFile(const std::string& dosPath, size_t limit = kWholeFileLimit);
  // Writes `bytes` in one piece to the pipe whose descriptor number the environment variable `variable`
  // holds: a channel of the launcher's own beside the exit code. Nothing happens when the variable names
  // no pipe, and nothing waits: a record that does not fit is dropped.
  void writeToLauncher(const std::string& variable, const std::string& bytes) const;

  // Called with "lock", "open", "create", "read", "write", "flush", "rename", "remove" or "close" and the
  // host path of the file concerned (for the file commit, the file being replaced, or the lock, journal or
  // directory) before that host operation.
  FileFaultHook faultHook;
  // Files written through this Dos or a file commit on it, for tests that check nothing else was written.
  const std::vector<std::string>& writtenHostPaths() const { return written_; }
  void noteWritten(const std::string& hostPath);

 private:
  void fault(const std::string& operation, const std::string& hostPath);
  bool rootPlacedOnly_ = false;
  std::optional<WholeFile> readWhole(const std::string& dosPath, size_t limit, bool trusted);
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
  std::vector<std::string> written_;
};

}  // namespace zed
