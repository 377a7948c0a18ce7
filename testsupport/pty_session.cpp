/*
 * Starts a program on a new pseudo-terminal, passes bytes both ways and collects its wait status.
 * The constructor prepares arguments and candidate paths, then forks; the child leaves its exec
 * time in a shared page that the parent reads later. Reads work on a non-blocking descriptor with
 * a deadline, and ending the program uses them too, so the descriptor has to stay open until the
 * child is reaped.
 */
#include "testsupport/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace zed::bench {

namespace {

// The pointers lead into `strings`, which must outlive them unchanged; the closing null is the end
// mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::string& directory, int rows, int columns) {
  if (argv.empty()) throw std::runtime_error("nothing to run");
  // Everything the child needs is made before the fork: it only changes directory and execs.
  std::vector<std::string> args = argv, env = environment;
  std::vector<char*> argp = pointers(args), envp = pointers(env);
  std::string path;
  if (argv[0].find('/') == std::string::npos) {
    // The search uses the PATH the child will get, not the one of this process; the last such
    // entry counts.
    for (const std::string& e : environment)
      if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
  }
  std::vector<std::string> candidates;
  if (argv[0].find('/') != std::string::npos) {
    candidates.push_back(argv[0]);
  } else {
    size_t start = 0;
    // `<=` lets an empty last entry count as the current directory: "/bin:" gives "/bin/x", then
    // "./x".
    while (start <= path.size()) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      std::string dir = path.substr(start, end - start);
      candidates.push_back((dir.empty() ? "." : dir) + "/" + argv[0]);
      start = end + 1;
    }
  }

  // The child notes the time just before its execve here, so that what the fork costs the benchmark is
  // not counted against the program.
  void* shared = ::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::runtime_error(std::string("mmap: ") + std::strerror(errno));
  execNs_ = static_cast<volatile long long*>(shared);
  *execNs_ = 0;
  volatile long long* execNs = execNs_;

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    if (::chdir(directory.c_str()) != 0) _exit(126);
    // execve returns only when it fails, so the loop then tries the next candidate. Each try
    // overwrites the time, which leaves that of the one that succeeded.
    for (const std::string& c : candidates) {
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      *execNs = now.tv_sec * 1000000000LL + now.tv_nsec;
      ::execve(c.c_str(), argp.data(), envp.data());
    }
    _exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // With no time to wait, a program still running is signalled at once.
  finish(std::chrono::milliseconds(0));
  if (master_ >= 0) ::close(master_);
  ::munmap(const_cast<long long*>(execNs_), sizeof(long long));
}

Clock::time_point PtySession::execed() const {
  const long long ns = *execNs_;
  // Still zero when the child has not reached its first execve; the time before the fork stands
  // in.
  if (ns == 0) return started_;
  // steady_clock is CLOCK_MONOTONIC.
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

// Bytes already waiting are returned even when the deadline has passed, since the read comes
// first. An empty result means either deadline or end; `closed_` tells which.
std::optional<Output> PtySession::read(Clock::time_point deadline) {
  while (!closed_) {
    char buffer[65536];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) return Output{Clock::now(), std::string(buffer, static_cast<size_t>(n))};
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      closed_ = true;  // EIO: the last holder of the terminal's other side has gone
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    struct pollfd p = {master_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
  }
  return std::nullopt;
}

void PtySession::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Returns the status as waitpid gives it, not the exit code: on Linux, exit code 3 comes back as
// 768. Later calls return the same value.
int PtySession::finish(std::chrono::milliseconds timeout) {
  if (reaped_ || pid_ <= 0) return status_;
  auto deadline = Clock::now() + timeout;
  auto reap = [&] {
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) reaped_ = true;
    return reaped_;
  };
  while (!reap()) {
    if (Clock::now() >= deadline) break;
    // A program blocked on a full terminal could not exit; what is read here is dropped.
    read(Clock::now() + std::chrono::milliseconds(10));  // keep the terminal drained while it ends
  }
  // Each signal gets up to 100 checks 10 ms apart, about a second, before the next step.
  for (int sig : {SIGTERM, SIGKILL}) {
    if (reaped_) break;
    ::kill(pid_, sig);
    for (int i = 0; i < 100 && !reap(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!reaped_) ::waitpid(pid_, &status_, 0), reaped_ = true;
  return status_;
}

}  // namespace zed::bench
