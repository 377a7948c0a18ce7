#include "launcher/program_starter.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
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

struct ChildStart {
  const char* program;
  char** argv;
  char** envp;
  const char* directory;  // nullptr: the current one
  int input, output;      // descriptors for standard input and output; -1 keeps the launcher's
  volatile int error;     // set by the child when it could not start the program
};

// vfork: the child shares this memory until it execs, so nothing is copied. Every signal stays blocked
// until the child has put the launcher's signals back to their defaults, so that no handler of the launcher
// runs in it. Not posix_spawn: glibc's child looks up and resets every signal whatever set it is given
// (about 120 sigaction calls), some 80 microseconds more for each program started.
pid_t startChild(ChildStart& c) {
  sigset_t all, none, before;
  sigfillset(&all);
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::vfork();
  if (pid == 0) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal : kLauncherSignals) ::sigaction(signal, &byDefault, nullptr);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    bool ready = (c.input < 0 || ::dup2(c.input, STDIN_FILENO) >= 0) &&
                 (c.output < 0 || ::dup2(c.output, STDOUT_FILENO) >= 0) && (!c.directory || ::chdir(c.directory) == 0);
    if (ready) ::execve(c.program, c.argv, c.envp);
    c.error = errno;
    ::_exit(127);
  }
  int saved = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return pid;
}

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

void forwardSignalToRunningProgram(int signal) {
  pid_t child = runningChild;
  if (child > 0) ::kill(child, signal);
}

std::optional<int> runHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& directory, const std::vector<std::string>* environment,
                                  std::string& error, int input, int output) {
  std::vector<std::string> args = arguments.empty() ? std::vector<std::string>{program} : arguments;
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp;
  if (environment) envp = pointers(*environment);
  ChildStart child{program.c_str(),
                   argv.data(),
                   environment ? envp.data() : environ,
                   directory.empty() ? nullptr : directory.c_str(),
                   input,
                   output,
                   0};
  pid_t pid = startChild(child);
  int spawnError = pid < 0 ? errno : child.error;
  if (pid > 0 && spawnError != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (spawnError != 0) {
    error = std::strerror(spawnError);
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

void waitForAnyKey() {
  termios before;
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &before) != 0) return;
  termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);  // a key typed before the message does not answer it
  char key[16];
  ::read(STDIN_FILENO, key, sizeof key);  // a signal (Ctrl+C) ends the wait as well
  ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
}

std::optional<int> HostProgramStarter::start(const ProgramLaunch& launch) {
  std::string error;
  auto code = runHostProgram(launch.hostProgram, launch.arguments, launch.hostDirectory, nullptr, error, launch.input,
                             launch.output);
  if (!code) errors_ << "Cannot start " << launch.hostProgram << ": " << error << '\n' << std::flush;
  return code;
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
