#include "batch/program_starter.h"

#include <cstring>

#include "basis/cp437.h"

namespace zed {

namespace {

// An argument as a program line gives it: in double quotes when it is empty or holds a blank or a quote,
// a quote inside as \" and the backslashes before a quote doubled.
std::string shownArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string shown = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    shown.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    shown += c;
  }
  shown.append(2 * backslashes, '\\');
  return shown + "\"";
}

}  // namespace

std::optional<int> HostProgramStarter::start(const ProgramLaunch& launch) {
  std::optional<Running> begun = begin(launch);
  return begun ? finish(*begun) : std::nullopt;
}

std::optional<ProgramStarter::Running> HostProgramStarter::begin(const ProgramLaunch& launch) {
  std::string error;
  int pid = startHostProgram(launch.hostProgram, launch.arguments, launch.hostDirectory, environment_, error,
                             launch.input, launch.output);
  if (pid < 0) {
    errors_ << "Cannot start " << launch.hostProgram << ": " << error << '\n' << std::flush;
    return std::nullopt;
  }
  return Running{pid, std::nullopt};
}

ProgramStarter::Running HostProgramStarter::beside(const std::function<int()>& work,
                                                   const std::vector<int>& notItsOwn) {
  errors_.flush();
  int pid = forkBeside(work, notItsOwn, [this] { errors_.flush(); });
  if (pid < 0) {
    errors_ << "Cannot start a command of the pipe: " << std::strerror(-pid) << '\n' << std::flush;
    return Running{-1, std::nullopt};
  }
  return Running{pid, std::nullopt};
}

std::optional<int> HostProgramStarter::finish(const Running& running) {
  if (running.process < 0) return running.exitCode;
  std::string error;
  return waitForHostProgram(running.process, error);
}

std::optional<int> DryRunStarter::start(const ProgramLaunch& launch) {
  const std::string& dir = launch.dosDirectory;
  out_ << "Drive " << dir.substr(0, 2) << "  directory " << cp437ToUtf8(dir) << '\n'
       << "Program line: " << cp437ToUtf8(launch.programLine) << '\n'
       << "Would start " << launch.hostProgram;
  for (size_t i = 1; i < launch.arguments.size(); ++i) out_ << ' ' << shownArgument(launch.arguments[i]);
  out_ << " in " << launch.hostDirectory << '\n' << std::flush;
  return 0;
}

}  // namespace zed
