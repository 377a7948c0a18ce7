// What the kernel tells of a running process: its processor time, its peak resident memory, its children.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zed::bench {

struct ProcessStat {
  std::string name;  // the command name, as in /proc/<pid>/comm
  pid_t parent = 0;
  double cpuSeconds = 0;  // user + system time
};

// Reads the text of /proc/<pid>/stat; nullopt when the process is gone or the text is not understood.
std::optional<ProcessStat> parseProcessStat(const std::string& statText, long ticksPerSecond);
std::optional<ProcessStat> processStat(pid_t pid);

// The time on a processor from the first field of /proc/<pid>/schedstat (nanoseconds), which the
// scheduler keeps exactly, where /proc/<pid>/stat counts in clock ticks.
std::optional<double> parseRunSeconds(const std::string& schedstatText);
std::optional<double> runSeconds(pid_t pid);

// VmHWM of /proc/<pid>/status in kilobytes, from its text.
std::optional<long> parsePeakResidentKb(const std::string& statusText);
std::optional<long> peakResidentKb(pid_t pid);

// How often the process has been switched out (voluntary_ctxt_switches + nonvoluntary_ctxt_switches of
// /proc/<pid>/status): each wake-up of a sleeping process ends in one.
std::optional<long> parseContextSwitches(const std::string& statusText);
std::optional<long> contextSwitches(pid_t pid);

// A running child of `parent` with the command name `name`.
std::optional<pid_t> findChild(pid_t parent, const std::string& name);

}  // namespace zed::bench
