#include "host/host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "basis/errors.h"

namespace zed {

void raise(int error, const std::string& path) { throw RuntimeError{dosErrorNumber(error, path), error, path}; }

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string currentDirectory() {
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  return error ? "" : dir;
}

int makeDirectories(const std::string& dir, std::string& failed) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    struct stat st;
    int error = 0;
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
    } else if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
    }
    if (error) {
      failed = part;
      return error;
    }
    if (slash == std::string::npos) return 0;
  }
}

std::string changeableByOthers(const struct stat& st, uid_t trusted, bool stickyProtects) {
  if (st.st_uid != 0 && st.st_uid != trusted)
    return "is owned by uid " + std::to_string(st.st_uid) +
           (trusted == 0 ? ", not by root" : ", neither by you nor by root");
  if (stickyProtects && (st.st_mode & S_ISVTX)) return "";
  if (st.st_mode & S_IWOTH) return "can be written by every user";
  if (st.st_mode & S_IWGRP) return "can be written by its group";
  return "";
}

int dosErrorNumber(int error, const std::string& path) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return err::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case ENOENT:
      return isDirectory(parentOf(path)) ? err::kFileNotFound : err::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return err::kPathNotFound;
    case EISDIR:
      return err::kPathFileAccessError;
    case EIO:
      return err::kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileName;
    case EMFILE:
    case ENFILE:
      return err::kIllegalFunctionCall;
    default:
      return err::kPathFileAccessError;
  }
}

}  // namespace zed
