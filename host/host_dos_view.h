// The host DOS view: DOS drives, paths and current directories over host directories.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zed {

// DOS paths on the host. Drive letters map to host directories; names are matched without regard to case,
// the spelling taken by the rule of shared directories (the exact one first where only the owner may write
// the directory); a name that matches nothing keeps its spelling.
class HostDosView {
 public:
  // `drives` maps upper-case letters to host directories; C: is "/" unless given, and where no drive is "/",
  // the last free letter (Z: unless it is given) is.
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
  // Whether a look-up takes a file that another user may have planted (host/shared_directory_trust.h):
  // never for a menu, a launch batch or a submenu; a program's search judges it itself.
  enum class Planted { kPassedOver, kTaken };
  // The host path of an existing regular file, with the .EXE/.COM rule; nullopt when there is none (or
  // only one that is passed over, which is noted).
  std::optional<std::string> existingFile(const std::string& dosPath, Planted planted = Planted::kPassedOver) const;
  // Whether the file `hostPath` is one a menu, a launch batch or a submenu never is; when it is, a line
  // that says so is noted.
  bool passOver(const std::string& hostPath) const;
  // The lines about files passed over since the view was made, each once.
  const std::vector<std::string>& passedOver() const { return passedOver_; }
  void notePassedOver(const std::string& line) const;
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
  // The drive whose directory is the longest leading part of a host directory (C: when none is, which only
  // happens when all 26 letters name other directories).
  Split driveOf(const std::string& hostDir) const;
  std::string resolveNames(const std::string& root, const std::vector<std::string>& names, bool lastMayBeProgram) const;

  std::map<char, std::string> drives_;
  std::map<char, std::vector<std::string>> currentDirs_;  // per drive, host names below the root
  char currentDrive_ = 'C';
  mutable std::vector<std::string> passedOver_;
};

}  // namespace zed
