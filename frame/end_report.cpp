/*
 * Carries the state in which the program ends across to the launcher as lines of text. A caller
 * fills an EndReport, for an error screen through endReportFor, and reportEnd encodes it and
 * writes it out; decodeEndReport is the reading side. Encoder and decoder share the key names and
 * the convention that an absent line means the field's default, so a key changed in one must
 * change in the other.
 */
#include "frame/end_report.h"

#include <cstring>

#include "basis/dos_text.h"
#include "frame/launcher.h"
#include "host/descriptor_io.h"

namespace zed {

namespace {

// A value stays on its line.
std::string oneLine(std::string value) {
  for (char& c : value)
    if (c == '\n' || c == '\r') c = ' ';
  return value;
}

// The host directories the PATH search probed, entry by entry as the search splits them.
std::vector<std::string> pathDirectories(Program& p) {
  std::vector<std::string> dirs;
  const std::string path = p.con.dos().getEnv("PATH").value_or("");
  // The separator is part of the file name, so each entry drops its own trailing backslash before
  // the two are joined.
  const std::string file = std::string("\\") + p.menuName + kMenuFileExtension;
  size_t start = 0;
  // The last entry has no semicolon after it, so the exit test follows the work: "C:\A;D:\B" gives
  // two passes, and an empty PATH still gives one, with an empty entry.
  while (true) {
    size_t end = path.find(';', start);
    std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string host = p.con.dos().view().hostPath(dostext::withoutTrailingBackslash(entry) + file);
    if (!host.empty()) dirs.push_back(parentOf(host));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return dirs;
}

}  // namespace

std::string encodeEndReport(const EndReport& r) {
  std::string text;
  auto add = [&text](const char* key, const std::string& value) {
    // Empty values write no line; the decoder then leaves the field empty.
    if (!value.empty()) text += std::string(key) + "=" + oneLine(value) + "\n";
  };
  add("screen", r.screen);
  add("menu-file", r.menuFile);
  for (const std::string& dir : r.looked) add("looked", dir);
  if (r.error) add("error", std::to_string(r.error));
  add("failed-file", r.failedFile);
  add("reason", r.reason);
  add("unsaved-menu-file", r.unsavedMenuFile);
  if (r.saved) add("saved", "yes");
  add("replaced-copy", r.replacedCopy);
  add("discarded-copy", r.discardedCopy);
  if (r.copyFailed) add("copy-failed", "yes");
  if (r.idleLogout > 0) add("idle-logout", std::to_string(r.idleLogout));
  return text;
}

std::optional<EndReport> decodeEndReport(const std::string& text) {
  EndReport r;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only the first equals sign splits the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Numbers are converted only when they are all digits and short, at most 99999 for the error
    // and 9999999 for the idle time, so std::stoi cannot throw on them. A repeated key overwrites
    // the earlier value, except "looked", which collects in order.
    if (key == "screen")
      r.screen = value;
    else if (key == "menu-file")
      r.menuFile = value;
    else if (key == "looked")
      r.looked.push_back(value);
    else if (key == "error" && !value.empty() && value.size() < 6 &&
             value.find_first_not_of("0123456789") == std::string::npos)
      r.error = std::stoi(value);
    else if (key == "failed-file")
      r.failedFile = value;
    else if (key == "reason")
      r.reason = value;
    else if (key == "unsaved-menu-file")
      r.unsavedMenuFile = value;
    else if (key == "saved")
      r.saved = value == "yes";
    else if (key == "replaced-copy")
      r.replacedCopy = value;
    else if (key == "discarded-copy")
      r.discardedCopy = value;
    else if (key == "copy-failed")
      r.copyFailed = value == "yes";
    else if (key == "idle-logout" && !value.empty() && value.size() < 8 &&
             value.find_first_not_of("0123456789") == std::string::npos)
      r.idleLogout = std::stoi(value);
  }
  // Details alone, such as an error number without a screen, do not make a report.
  if (r.screen.empty() && !r.saved && r.replacedCopy.empty() && r.discardedCopy.empty() && !r.copyFailed &&
      r.idleLogout == 0)
    return std::nullopt;
  return r;
}

EndReport endReportFor(Program& p, const char* screen, const RuntimeError* error) {
  EndReport r;
  r.screen = screen;
  const std::string name = p.menuName + kMenuFileExtension;
  // The search found no place for the file, so the bare name is reported with the directories
  // tried.
  if (r.screen == endscreen::kNotInPath) {
    r.menuFile = name;
    r.looked = pathDirectories(p);
  } else if (!p.menuName.empty()) {
    std::string dir = dostext::withoutTrailingBackslash(p.menuDir);
    std::string host = p.con.dos().view().hostPath(dir.empty() ? name : dir + "\\" + name);
    r.menuFile = host.empty() ? name : host;
  }
  if (error) {
    r.error = error->number;
    r.failedFile = error->hostPath;
    if (error->hostErrno) r.reason = std::strerror(error->hostErrno);
    // Comes after the errno text so that a reason carried by the error itself replaces it.
    if (!error->reason.empty()) r.reason = error->reason;
  }
  r.unsavedMenuFile = p.unsavedMenuFile;
  return r;
}

void reportEnd(Program& p, const EndReport& report) {
  std::string text = encodeEndReport(report);
  // The record fits one pipe write: a long PATH loses its last directories, never the rest.
  EndReport shorter = report;
  // The limit counts encoded bytes, so the text is rebuilt after each removal: a ten-byte
  // directory frees 18 bytes with its key, equals sign and newline.
  while (text.size() > 4000 && !shorter.looked.empty()) {
    shorter.looked.pop_back();
    text = encodeEndReport(shorter);
  }
  p.con.dos().writeToLauncher(kReportVariable, text);
}

}  // namespace zed
