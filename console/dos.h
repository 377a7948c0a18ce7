// DOS as the program sees it on this machine: the environment, the command tail, drives and current
// directories over host directories (the host DOS view), and byte-offset file access.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/file_commit.h"

namespace zed {

// DOS paths on the host. Drive letters map to host directories; names are matched exactly first,
// then without regard to case; a name that matches nothing keeps its spelling.
class HostDosView {
 public:
  // `drives` maps upper-case letters to host directories; C: is "/" unless given.
  // `hostCwd` is the host working directory the current drive and directory start from.
  HostDosView(std::map<char, std::string> drives, const std::string& hostCwd);

  // Names and words on their way from DOS to the host, and back: DOS text is code page 437, host text
  // UTF-8. Every DOS name the view resolves passes through hostText; a host character that code page 437
  // lacks (or a byte that is no UTF-8) reads as "?" on the DOS side.
  static std::string hostText(const std::string& dosText);
  static std::string dosText(const std::string& hostText);

  // Drives named by ZED_DRIVE_C, ZED_DRIVE_D, ... in the host environment.
  static std::map<char, std::string> drivesFromHostEnvironment();

  // The host path a DOS path names (the file need not exist).
  std::string hostPath(const std::string& dosPath) const;
  // The host path of an existing regular file, with the .EXE/.COM rule; nullopt when there is none.
  std::optional<std::string> existingFile(const std::string& dosPath) const;
  bool directoryExists(const std::string& dosPath) const;

  char currentDrive() const { return currentDrive_; }
  // "C:\home\user", as the cd command prints it.
  std::string currentDirectoryText() const;
  std::string currentDirectoryText(char drive) const;
  // The host directory of the current drive's current directory.
  std::string currentHostDirectory() const;
  // False when the drive is not mapped or the directory does not exist.
  bool changeDrive(char drive);
  bool changeDirectory(const std::string& dosPath);

  // DOS name of a host directory: the drive whose directory is its longest leading part.
  std::string dosNameOf(const std::string& hostDir) const;
  // A host PATH in Unix form ("/usr/bin:/opt/m") in DOS form ("C:\usr\bin;C:\opt\m"); other values as they are.
  std::string dosPathList(const std::string& hostPathList) const;

  const std::map<char, std::string>& drives() const { return drives_; }

 private:
  struct Split {
    char drive;
    std::vector<std::string> names;  // host names from the drive's root
  };
  std::optional<Split> split(const std::string& dosPath) const;
  // The drive whose directory is the longest leading part of a host directory (C: when none is).
  Split driveOf(const std::string& hostDir) const;
  std::string resolveNames(const std::string& root, const std::vector<std::string>& names, bool lastMayBeProgram) const;

  std::map<char, std::string> drives_;
  std::map<char, std::vector<std::string>> currentDirs_;  // per drive, host names below the root
  char currentDrive_ = 'C';
};

// One failure point of the file layer, for tests: called before each host operation; may throw RuntimeError.
using FileFaultHook = std::function<void(const std::string& operation, const std::string& hostPath)>;

// A file's complete new contents, for replaceFiles.
struct FileImage {
  std::string dosPath;
  std::string bytes;
};

// The DOS run-time error number for a failed host operation on `hostPath` (errno `hostErrno`): a missing
// file is 53 when its directory exists, else 76.
int dosErrorNumber(int hostErrno, const std::string& hostPath);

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
  // Replaces several files as one (console/file_commit.h): under a lock against other writers, with the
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
  // Keeps copies of files below the state directory (console/file_commit.h, keepCopies): in `subdirectory`,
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
