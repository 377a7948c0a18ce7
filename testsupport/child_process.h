// Starting programs from tests, in one way: posix_spawnp with the standard input from a given text and the
// standard output and error kept in memory files (so that nothing blocks, however much a program writes, and
// a program that leaves a daemon behind holding them is still waited for only by its own end).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace zed {

// The system's own program `name`, from /usr/bin or /bin (a merged /usr has both).
inline std::string systemTool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "/usr/bin/" + name;
}

struct ChildOptions {
  std::string input;                    // the standard input
  std::vector<std::string> env;         // "NAME=value" entries added to the environment, replacing any of that name
  std::vector<std::string> dropPrefix;  // environment variables whose names start so are left out
};

struct ChildResult {
  int status = -1;  // the exit code; 128 + the signal's number for a program that a signal ended; 127 when none started
  std::string out, err;
};

// A program started with posix_spawnp (`args[0]` found along PATH unless it names a path). The destructor
// kills it and waits for it when it still runs.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args, const ChildOptions& options = {}) {
    int in = memoryFile(options.input);
    out_ = memoryFile("");
    err_ = memoryFile("");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(options);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (args.empty() || posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in);
  }
  ~ChildProcess() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(out_);
    ::close(err_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the end: the status as in ChildResult.
  int wait() {
    if (status_ >= 0) return status_;
    if (pid_ <= 0) return status_ = 127;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0)
      if (errno != EINTR) return status_ = 127;
    return status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  // What it wrote so far.
  std::string out() const { return contents(out_); }
  std::string err() const { return contents(err_); }

 private:
  static int memoryFile(const std::string& text) {
    int fd = ::memfd_create("zed-test", 0);
    for (size_t done = 0; fd >= 0 && done < text.size();) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
  }
  static std::string contents(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd, buf, sizeof buf, at)) > 0; at += n) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  static std::vector<std::string> environment(const ChildOptions& options) {
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e, name = nameOf(entry);
      bool keep = true;
      for (const std::string& p : options.dropPrefix) keep = keep && name.rfind(p, 0) != 0;
      for (const std::string& added : options.env) keep = keep && nameOf(added) != name;
      if (keep) env.push_back(entry);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    return env;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  int out_ = -1, err_ = -1;
};

// Runs a program to its end.
inline ChildResult runChild(const std::vector<std::string>& args, const ChildOptions& options = {}) {
  ChildProcess child(args, options);
  ChildResult r;
  r.status = child.wait();
  r.out = child.out();
  r.err = child.err();
  return r;
}

// Forked children that may kill themselves, run without root's privileges, or run where the system refuses
// hard links (as FAT and some network file systems do).
struct ForkSetup {
  bool unprivileged = false;     // as user and group 65534 when the tests run as root
  bool refuseHardLinks = false;  // link() and linkat() fail with EPERM
  uid_t user = 0;                // as this user, and the group of the same number, without other groups
};

struct ForkEnd {
  int exitCode = -1;  // -1 when it did not exit
  int signal = 0;     // the signal that ended it, or 0
};

// Makes every later link() and linkat() of this process fail with EPERM; false when the system cannot.
inline bool refuseHardLinks() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __NR_link
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 2, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
  // The proof that it holds: a link that would otherwise be made.
  const std::string probe = "/proc/self/exe";
  return ::linkat(AT_FDCWD, probe.c_str(), AT_FDCWD, "/nonexistent-link-probe", 0) != 0 && errno == EPERM;
}

// Starts `body` in a forked child process (without exec: for tests that must change the process, such as
// its user); its return value (0-255) is the exit code. A child that cannot set up as asked, or whose body
// throws, exits with 255.
inline pid_t startForked(const ForkSetup& setup, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (setup.refuseHardLinks && !refuseHardLinks()) ::_exit(255);
    if (setup.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    if (setup.user && (::setgroups(0, nullptr) != 0 || ::setresgid(setup.user, setup.user, setup.user) != 0 ||
                       ::setresuid(setup.user, setup.user, setup.user) != 0))
      ::_exit(255);
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return child;
}

inline ForkEnd waitForked(pid_t child) {
  int status = 0;
  ForkEnd end;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return end;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

inline ForkEnd runForked(const ForkSetup& setup, const std::function<int()>& body) {
  return waitForked(startForked(setup, body));
}

// What a forked child reported through the pipe `report` (its write end is closed here; the child writes
// to it and exits), and how it ended: its exit code, or -1 when a signal ended it.
struct ChildReport {
  int exitCode = -1;
  std::string text;
};

inline ChildReport awaitReport(pid_t child, int report[2]) {
  ::close(report[1]);
  ChildReport end;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) end.text.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  return end;
}

// Runs `f` in a child process of its own: what `f` returns (0-255), or 128 + the number of the signal that
// ended it.
inline int runInChild(const std::function<int()>& f) {
  ForkEnd end = runForked({}, f);
  return end.signal ? 128 + end.signal : end.exitCode;
}

// Runs `f` where file permissions hold (in a child process, without root's privileges): what `f` returns.
inline int withoutPrivileges(const std::function<int()>& f) { return runForked({true, false}, f).exitCode; }

}  // namespace zed
