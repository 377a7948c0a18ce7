/*
 * Collects the names ending in .TXT in the notes directory, reads each one under strict conditions
 * and turns the hang-up reports among them into error lines. A file that was read is removed
 * whether or not it gave a line, so it is not looked at again; one that was refused stays where it
 * is.
 */
#include "launcher/hang_up_note.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "frame/end_report.h"
#include "host/host_file.h"
#include "launcher/error_line.h"

namespace zed {

namespace {

// A note is one short end report.
constexpr off_t kLongestNote = 16 * 1024;

bool endsWith(const std::string& s, const std::string& tail) {
  // The strict comparison refuses a name that is nothing but the tail, and keeps the subtraction
  // from wrapping.
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<std::string> readNote(const std::string& path) {
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer on
  // a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // The checks are made on the open descriptor, so they hold for the very file that is read next.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLongestNote) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  if (readToEndAndClose(fd, text) != 0) return std::nullopt;
  return text;
}

}  // namespace

std::vector<std::string> takeHangUpNotes(const std::string& stateDirectory) {
  const std::string dir = stateDirectory + "/notes";
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d))
      if (endsWith(entry->d_name, ".TXT")) names.push_back(entry->d_name);
    ::closedir(d);
  }
  // readdir gives names in no set order; sorting makes the order of the lines repeatable.
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    std::optional<std::string> text = readNote(path);
    if (!text) continue;
    std::optional<EndReport> note = decodeEndReport(*text);
    if (note && note->screen == endscreen::kHungUp && !note->unsavedMenuFile.empty()) lines.push_back(errorLine(*note));
    ::unlink(path.c_str());
  }
  return lines;
}

}  // namespace zed
