/*
 * Reads figures about running processes from /proc. Each query by pid loads one text file and
 * passes it to a parser that does no input of its own, so the parsers can be tried on fixed
 * strings. A file that can't be opened and a field that is missing or no number both come back as
 * nullopt, never as zero. The child search lists the numbered directories and asks for the stat of
 * each. Nothing is kept between calls.
 */
#include "bench/process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zed::bench {

namespace {

// Files in /proc report a size of 0, so the text is read to its end and not by length. If the
// process goes away after the open, the text may be empty, which the parsers refuse.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::optional<ProcessStat> parseProcessStat(const std::string& text, long ticksPerSecond) {
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses, so it ends at the last ')'.
  size_t open = text.find('('), close = text.rfind(')');
  // The tick rate is checked here because it is the divisor below.
  if (open == std::string::npos || close == std::string::npos || close < open || ticksPerSecond <= 0)
    return std::nullopt;
  ProcessStat s;
  s.name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  long long parent = 0, skip = 0, utime = 0, stime = 0;
  fields >> state >> parent;
  for (int i = 0; i < 9; ++i) fields >> skip;  // pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
  fields >> utime >> stime;
  // A stream that has failed once stays failed, so this one test covers all the reads above, for
  // short text as well as for words where numbers belong.
  if (!fields) return std::nullopt;
  s.parent = static_cast<pid_t>(parent);
  s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(ticksPerSecond);
  return s;
}

std::optional<ProcessStat> processStat(pid_t pid) {
  auto text = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  return parseProcessStat(*text, ::sysconf(_SC_CLK_TCK));
}

std::optional<double> parseRunSeconds(const std::string& text) {
  std::istringstream fields(text);
  unsigned long long ns = 0;
  // Only the first number is used; 1500000000 gives 1.5 seconds.
  if (!(fields >> ns)) return std::nullopt;
  return static_cast<double>(ns) / 1e9;
}

std::optional<double> runSeconds(pid_t pid) {
  auto text = readFile("/proc/" + std::to_string(pid) + "/schedstat");
  if (!text) return std::nullopt;
  return parseRunSeconds(*text);
}

// The number after "name:" on its line of a /proc/<pid>/status text.
std::optional<long> statusField(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The name must stand at the start of the line: "voluntary_ctxt_switches:" is also the tail of
    // "nonvoluntary_ctxt_switches:".
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    long n = 0;
    // Extraction skips the tab and blanks before the number and stops ahead of a unit such as
    // "kB".
    if (value >> n) return n;
  }
  return std::nullopt;
}

std::optional<long> parsePeakResidentKb(const std::string& text) { return statusField(text, "VmHWM"); }

std::optional<long> parseContextSwitches(const std::string& text) {
  auto voluntary = statusField(text, "voluntary_ctxt_switches");
  auto forced = statusField(text, "nonvoluntary_ctxt_switches");
  // With one counter missing there is no result, as half a sum would look like a real count.
  if (!voluntary || !forced) return std::nullopt;
  return *voluntary + *forced;
}

std::optional<long> contextSwitches(pid_t pid) {
  auto text = readFile("/proc/" + std::to_string(pid) + "/status");
  if (!text) return std::nullopt;
  return parseContextSwitches(*text);
}

std::optional<long> peakResidentKb(pid_t pid) {
  auto text = readFile("/proc/" + std::to_string(pid) + "/status");
  if (!text) return std::nullopt;
  return parsePeakResidentKb(*text);
}

// The kernel keeps at most 15 characters of a command name, so a longer `name` never matches. With
// several matches the first one listed is returned.
std::optional<pid_t> findChild(pid_t parent, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string base = entry.path().filename().string();
    if (base.empty() || base.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(base));
    auto s = processStat(pid);
    // A process can end between the listing and this read; its stat is then empty and the search
    // goes on.
    if (s && s->parent == parent && s->name == name) return pid;
  }
  return std::nullopt;
}

}  // namespace zed::bench
