/*
 * Turns DOS paths into host paths and host directories back into DOS names, working on text and
 * looking at the host's directories only to pick spellings and test files. A DOS path is first
 * split into a drive and a list of UTF-8 names, with the drive's current directory put in front
 * when it is relative; the names are then matched one by one down from the drive's root. The
 * constructor fixes the drives, and the change methods move the current drive and directories.
 * Look-ups are const yet may add to the shared list of passed-over lines.
 */
#include "host/host_dos_view.h"
#include "basis/dos_text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "basis/cp437.h"
#include "host/shared_directory_trust.h"

// POSIX leaves this declaration to the program; it stands outside the namespace so that it means
// the C library's variable.
extern char** environ;

namespace zed {

namespace fs = std::filesystem;

namespace {

using dostext::sameIgnoringCase;
using dostext::upper;

// `s` is a name ending in `tail` with something before it: ".EXE" alone names no program.
bool endsWithIgnoringCase(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && dostext::endsWithIgnoringCase(s, tail);
}

// An absolute host directory without "." or "..", and without a final "/" (but "/"). Symbolic links
// are kept as written, so a directory is named as the user wrote it.
std::string normalDirectory(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir), ec);
  // The absolute form can fail when the working directory cannot be read; the text is then taken
  // from the root.
  if (ec) p = fs::path("/") / dir;
  // Normalizing "/a/b/.." leaves "/a/", so the loop below is still needed; driveOf compares roots
  // as text and relies on there being no final slash.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "/" : s;
}

std::string join(const std::string& root, const std::string& name) {
  return root == "/" ? "/" + name : root + "/" + name;
}

// Does not follow a link, so one with a missing target still counts as a name in use.
bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  // Follows links, and takes an execute bit for owner, group or others, not whether this user may
  // run the file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// The names in `dir` equal to `name` without regard to case, in byte order.
std::vector<std::string> namesIgnoringCase(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be read looks like one without a match, so callers keep the name as
  // typed.
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && sameIgnoringCase(n, name)) found.push_back(n);
  }
  ::closedir(d);
  // readdir gives names in no set order; sorting makes the choice among spellings repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// The host name `name` stands for in `dir`, by the spelling rule of shared directories; else itself. Each
// other spelling there that another user may have planted is told to `passedOver`.
std::string matchName(const std::string& dir, const std::string& name,
                      const std::function<void(const std::string& line)>& passedOver = {}) {
  struct stat st;
  // Only in a private directory does the exact name settle the matter at once. Elsewhere the exact
  // name is just one of the spellings that chooseSpelling weighs.
  if (lexists(join(dir, name)) && ::stat(dir.c_str(), &st) == 0 && sharingOf(st) == Sharing::kPrivate) return name;
  std::vector<std::string> found = namesIgnoringCase(dir, name);
  if (found.empty()) return name;
  std::string chosen = chooseSpelling(dir, name, found);
  if (passedOver)
    for (const std::string& other : found)
      if (other != chosen)
        if (std::string why = plantedFileAt(join(dir, other)); !why.empty())
          passedOver(join(dir, other) + " was passed over: " + why);
  return chosen;
}

}  // namespace

HostDosView::HostDosView(std::map<char, std::string> drives, const std::string& hostCwd) {
  // Given both 'D' and 'd', the lower-case entry wins, since the map visits it later and both end
  // up under 'D'.
  for (auto& [letter, dir] : drives) {
    char l = upper(letter);
    if (l >= 'A' && l <= 'Z' && !dir.empty()) drives_[l] = normalDirectory(dir);
  }
  if (!drives_.count('C')) drives_['C'] = std::string(1, '/');
  // Every host directory has a DOS name of its own: where no drive is the host's root, the last free letter
  // is, so that a directory outside the drives (on PATH, or where zed starts) is never named as another.
  if (std::none_of(drives_.begin(), drives_.end(), [](const auto& d) { return d.second == "/"; }))
    for (char l = 'Z'; l > 'C'; --l)
      if (!drives_.count(l)) {
        drives_[l] = std::string(1, '/');
        break;
      }
  // Must follow the last change to drives_: split and currentHostDirectory look up a mapped drive
  // here with at(), which throws when the entry is missing.
  for (auto& [letter, dir] : drives_) currentDirs_[letter] = {};

  // The host working directory as a drive and the host names below its root.
  Split cwd = driveOf(hostCwd.empty() ? "/" : hostCwd);
  currentDrive_ = cwd.drive;
  currentDirs_[currentDrive_] = cwd.names;
}

std::string HostDosView::hostText(const std::string& dosText) { return cp437ToUtf8(dosText); }

std::string HostDosView::dosText(const std::string& hostText) {
  std::string out;
  size_t pos = 0;
  while (pos < hostText.size()) {
    std::optional<char32_t> ch = nextUtf8(hostText, pos);
    std::optional<uint8_t> code = ch ? unicodeToCp437(*ch) : std::nullopt;
    if (!ch) ++pos;  // a byte that is no UTF-8
    // Codes below 32 also become "?", so control characters never reach DOS text. Each host
    // character gives one byte, and a name with "?" in it cannot be turned back.
    out += code && *code >= 32 ? static_cast<char>(*code) : '?';
  }
  return out;
}

std::map<char, std::string> HostDosView::drivesFromHostEnvironment() {
  std::map<char, std::string> drives;
  const std::string prefix = "ZED_DRIVE_";
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    // The "=" must come exactly one character after the prefix: at index 11 in "ZED_DRIVE_D=/x",
    // but at 12 in "ZED_DRIVE_DD=/x", which is skipped. An entry without "=" fails the same test.
    if (eq != prefix.size() + 1 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    char letter = upper(entry[prefix.size()]);
    if (letter >= 'A' && letter <= 'Z' && eq + 1 < entry.size()) drives[letter] = entry.substr(eq + 1);
  }
  return drives;
}

std::optional<HostDosView::Split> HostDosView::split(const std::string& dosPath) const {
  // The host calls take C strings and would stop at the NUL, testing another, shorter path.
  if (dosPath.find('\0') != std::string::npos) return std::nullopt;
  Split s{currentDrive_, {}};
  size_t pos = 0;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    s.drive = upper(dosPath[0]);
    pos = 2;
  }
  if (!drives_.count(s.drive)) return std::nullopt;
  bool absolute = pos < dosPath.size() && (dosPath[pos] == '\\' || dosPath[pos] == '/');
  // These names are already host text, so they must not go through hostText again.
  if (!absolute) s.names = currentDirs_.at(s.drive);
  while (pos <= dosPath.size()) {
    size_t end = dosPath.find_first_of("\\/", pos);
    if (end == std::string::npos) end = dosPath.size();
    std::string name = dosPath.substr(pos, end - pos);
    if (name == "..") {
      // Parents are dropped as text before the host is asked, so ".." after a linked directory
      // leads back to where the link stands, not to its target's parent.
      if (!s.names.empty()) s.names.pop_back();
    } else if (!name.empty() && name != ".") {
      s.names.push_back(hostText(name));
    }
    pos = end + 1;
  }
  return s;
}

std::string HostDosView::resolveNames(const std::string& root, const std::vector<std::string>& names,
                                      bool lastMayBeProgram) const {
  std::string path = root;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Each choice is final: once "exact" has become "EXACT", a file found only in "Exact" is not
    // looked for.
    std::string host = matchName(path, name, [this](const std::string& line) { notePassedOver(line); });
    bool last = i + 1 == names.size();
    // The ending is dropped only when no entry has the full name, so "tool.exe" wins over "tool".
    if (last && lastMayBeProgram && !lexists(join(path, host)) &&
        (endsWithIgnoringCase(name, ".EXE") || endsWithIgnoringCase(name, ".COM"))) {
      // A program file: the host executable of the same name without the DOS ending.
      std::string stem = name.substr(0, name.size() - 4);
      if (isExecutableFile(join(path, stem))) {
        host = stem;
      } else {
        // Spellings that are not executable are skipped; if none fits, the name keeps its ending
        // and existingFile finds nothing.
        for (const std::string& candidate : namesIgnoringCase(path, stem)) {
          if (isExecutableFile(join(path, candidate))) {
            host = candidate;
            break;
          }
        }
      }
    }
    path = join(path, host);
  }
  return path;
}

std::string HostDosView::hostPath(const std::string& dosPath) const {
  auto s = split(dosPath);
  // An empty result means an unmapped drive or a NUL in the path.
  if (!s) return {};
  return resolveNames(drives_.at(s->drive), s->names, false);
}

std::optional<std::string> HostDosView::existingFile(const std::string& dosPath, Planted planted) const {
  auto s = split(dosPath);
  if (!s || s->names.empty()) return std::nullopt;
  std::string path = resolveNames(drives_.at(s->drive), s->names, true);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Asked after the regular-file test, so directories and missing files leave no note.
  if (planted == Planted::kPassedOver && passOver(path)) return std::nullopt;
  return path;
}

bool HostDosView::passOver(const std::string& hostPath) const {
  std::string why = plantedFileAt(hostPath);
  if (why.empty()) return false;
  notePassedOver(hostPath + " was passed over: " + why);
  return true;
}

void HostDosView::notePassedOver(const std::string& line) const {
  // Keeps the order of first sight; repeated look-ups of one file add nothing.
  if (std::find(passedOver_.begin(), passedOver_.end(), line) == passedOver_.end()) passedOver_.push_back(line);
}

bool HostDosView::directoryExists(const std::string& dosPath) const {
  auto s = split(dosPath);
  if (!s) return false;
  std::string path = resolveNames(drives_.at(s->drive), s->names, false);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostDosView::currentDirectoryText() const { return currentDirectoryText(currentDrive_); }

std::string HostDosView::currentDirectoryText(char drive) const {
  drive = upper(drive);
  std::string text = std::string(1, drive) + ":\\";
  auto it = currentDirs_.find(drive);
  // An unmapped drive reads as its bare root, such as "Q:\".
  if (it == currentDirs_.end()) return text;
  for (size_t i = 0; i < it->second.size(); ++i) {
    if (i) text += '\\';
    text += dosText(it->second[i]);
  }
  return text;
}

std::string HostDosView::currentHostDirectory() const {
  std::string path = drives_.at(currentDrive_);
  // No matching is needed, as the stored names came from the host directory or from
  // changeDirectory in host spelling.
  for (const std::string& name : currentDirs_.at(currentDrive_)) path = join(path, name);
  return path;
}

bool HostDosView::changeDrive(char drive) {
  drive = upper(drive);
  if (!drives_.count(drive)) return false;
  struct stat st;
  if (::stat(drives_.at(drive).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  currentDrive_ = drive;
  return true;
}

bool HostDosView::changeDirectory(const std::string& dosPath) {
  auto s = split(dosPath);
  if (!s) return false;
  // Each name in its host spelling, so the current directory reads back as the host has it.
  std::string path = drives_.at(s->drive);
  std::vector<std::string> names;
  for (const std::string& name : s->names) {
    std::string host = matchName(path, name);
    path = join(path, host);
    names.push_back(host);
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Stored only after the directory is found, so a failed change leaves the old one. The path's
  // drive is updated, which need not be the current drive.
  currentDirs_[s->drive] = names;
  return true;
}

HostDosView::Split HostDosView::driveOf(const std::string& hostDir) const {
  std::string dir = normalDirectory(hostDir);
  char best = 0;
  size_t bestLength = 0;
  for (auto& [letter, root] : drives_) {
    // A root must end at a name boundary: "/s/Menus" leads "/s/Menus/Games" but not "/s/Menus2",
    // where the next character is "2".
    bool leading = root == "/" || dir == root ||
                   (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 && dir[root.size()] == '/');
    // The strict comparison gives the first letter when two drives share one directory.
    if (leading && (best == 0 || root.size() > bestLength)) {
      best = letter;
      bestLength = root.size();
    }
  }
  Split s{best == 0 ? 'C' : best, {}};
  if (best == 0) return s;
  // For root "/s/Menus" the rest of "/s/Menus/Games" is "/Games"; the loop skips the empty piece
  // before the slash.
  std::string rest = drives_.at(best) == "/" ? dir.substr(1) : dir.substr(bestLength);
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) s.names.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return s;
}

std::string HostDosView::dosNameOf(const std::string& hostDir) const {
  Split s = driveOf(hostDir);
  std::string text = std::string(1, s.drive) + ":\\";
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (i) text += '\\';
    text += dosText(s.names[i]);
  }
  return text;
}

std::string HostDosView::dosPathList(const std::string& hostPathList) const {
  // Unix form: no ";" and every entry an absolute host directory (or empty).
  if (hostPathList.empty() || hostPathList.find(';') != std::string::npos) return hostPathList;
  std::vector<std::string> entries;
  size_t start = 0;
  while (true) {
    size_t end = hostPathList.find(':', start);
    std::string entry = hostPathList.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One entry that is not absolute returns the whole list unchanged: "C:\MENU" splits at the
    // colon into "C" and "\MENU", and "C" already fails.
    if (!entry.empty() && entry[0] != '/') return hostPathList;
    entries.push_back(entry);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ';';
    // Empty entries keep their place: "/a::/b" becomes "C:\a;;C:\b" when C: is the root.
    if (!entries[i].empty()) out += dosNameOf(entries[i]);
  }
  return out;
}

}  // namespace zed
