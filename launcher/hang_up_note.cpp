/*
 * Turns the end reports in a notes directory into error lines, one for each hung-up session that
 * kept unsaved edits, and deletes each report it could read.
 */
#include "launcher/hang_up_note.h"

#include <algorithm>

#include "frame/end_report.h"
#include "host/host_file.h"
#include "launcher/error_line.h"

namespace zed {

namespace {

// A note is one short end report.
constexpr size_t kLongestNote = 16 * 1024;

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<std::string> takeHangUpNotes(const std::string& stateDirectory) {
  const std::string dir = stateDirectory + "/notes";
  std::vector<std::string> names;
  for (const std::string& name : namesInDirectory(dir))
    if (endsWith(name, ".TXT")) names.push_back(name);
  // File names sort by bytes, so the lines come out oldest first only while the names sort by age.
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    std::optional<std::string> text = readSmallRegularFile(path, kLongestNote);
    if (!text) continue;
    std::optional<EndReport> note = decodeEndReport(*text);
    if (note && note->screen == endscreen::kHungUp && !note->unsavedMenuFile.empty()) lines.push_back(errorLine(*note));
    // Reached also for a note that does not decode or tells of another ending, so it is not read
    // again next time.
    removeFile(path);
  }
  return lines;
}

}  // namespace zed
