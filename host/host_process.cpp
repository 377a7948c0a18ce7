#include "host/host_process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zed {

namespace {

// The processes running now, for the launcher's signal handler to pass its signals on to: one program, or
// the commands of a pipe (one beyond the last slot still ends when the others do, by its pipe).
constexpr int kRunningSlots = 64;
volatile sig_atomic_t runningNow[kRunningSlots] = {};

void noteRunning(pid_t pid) {
  for (volatile sig_atomic_t& slot : runningNow)
    if (slot == 0) {
      slot = pid;
      return;
    }
}

void forgetRunning(pid_t pid) {
  for (volatile sig_atomic_t& slot : runningNow)
    if (slot == pid) slot = 0;
}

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

}  // namespace

void forwardSignalToRunningProgram(int signal) {
  for (volatile sig_atomic_t& slot : runningNow) {
    pid_t child = slot;
    if (child > 0) ::kill(child, signal);
  }
}

int startHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::vector<std::string>* environment, std::string& error,
                     int input, int output) {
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
    return -1;
  }
  noteRunning(pid);
  return pid;
}

void noteRunningProgram(int process) { noteRunning(process); }

namespace {
// The last program waited for and the signal that ended it (0: it exited).
int lastEnded = -1, lastEndSignal = 0;
}  // namespace

int signalThatEnded(int process) { return process == lastEnded ? lastEndSignal : 0; }

int becomeProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error) {
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  const int e = errno;
  error = std::strerror(e);
  return e == ENOENT ? 127 : 126;
}

std::optional<int> waitForHostProgram(int process, std::string& error) {
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(process, &status, WUNTRACED);
    if (waited == process && WIFSTOPPED(status)) ::kill(process, SIGCONT);
  } while ((waited < 0 && errno == EINTR) || (waited == process && WIFSTOPPED(status)));
  forgetRunning(process);
  if (waited < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  lastEnded = process;
  lastEndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

std::optional<int> runHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& directory, const std::vector<std::string>* environment,
                                  std::string& error, int input, int output) {
  int pid = startHostProgram(program, arguments, directory, environment, error, input, output);
  if (pid < 0) return std::nullopt;
  return waitForHostProgram(pid, error);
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

int forkBeside(const std::function<int()>& work, const std::vector<int>& notItsOwn,
               const std::function<void()>& beforeExit) {
  pid_t pid = ::fork();
  if (pid == 0) {
    for (volatile sig_atomic_t& slot : runningNow) slot = 0;  // the launcher's programs are not this copy's
    for (int fd : notItsOwn) ::close(fd);
    int code = 255;
    try {
      code = work();
    } catch (...) {
      // Nothing may unwind into the launcher's own frames, which this copy shares up to here.
    }
    if (beforeExit) beforeExit();
    ::_exit(code & 255);
  }
  if (pid < 0) return -errno;
  noteRunning(pid);
  return pid;
}

std::optional<std::string> signalDescription(int number) {
  if (number <= 0 || number >= NSIG) return std::nullopt;
  return std::string(::strsignal(number));
}

}  // namespace zed
