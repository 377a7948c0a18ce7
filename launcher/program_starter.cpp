#include "launcher/program_starter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/cp437.h"

extern char** environ;

namespace zed {

namespace {

volatile sig_atomic_t runningChild = 0;

std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
  p.push_back(nullptr);
  return p;
}

}  // namespace

void forwardSignalToRunningProgram(int signal) {
  pid_t child = runningChild;
  if (child > 0) ::kill(child, signal);
}

std::optional<int> runHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& directory, const std::vector<std::string>* environment,
                                  std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The program starts with every signal at its default and none blocked, whatever the launcher does.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = arguments.empty() ? std::vector<std::string>{program} : arguments;
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp;
  if (environment) envp = pointers(*environment);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                       environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    error = std::strerror(rc);
    return std::nullopt;
  }
  runningChild = pid;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  runningChild = 0;
  if (waited < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

std::optional<int> HostProgramStarter::start(const ProgramLaunch& launch) {
  std::string error;
  auto code = runHostProgram(launch.hostProgram, launch.arguments, launch.hostDirectory, nullptr, error);
  if (!code) errors_ << "Cannot start " << launch.hostProgram << ": " << error << '\n' << std::flush;
  return code;
}

std::optional<int> DryRunStarter::start(const ProgramLaunch& launch) {
  const std::string& dir = launch.dosDirectory;
  out_ << "Drive " << dir.substr(0, 2) << "  directory " << cp437ToUtf8(dir) << '\n'
       << "Program line: " << cp437ToUtf8(launch.programLine) << '\n'
       << "Would start " << launch.hostProgram;
  for (size_t i = 1; i < launch.arguments.size(); ++i) out_ << ' ' << launch.arguments[i];
  out_ << " in " << launch.hostDirectory << '\n' << std::flush;
  return 0;
}

}  // namespace zed
