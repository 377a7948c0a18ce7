// A program run in a pseudo-terminal of a given size, with what it writes read back in timed pieces.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zed::bench {

using Clock = std::chrono::steady_clock;

struct Output {
  Clock::time_point at;
  std::string bytes;
};

class PtySession {
 public:
  // Starts `argv` (argv[0] found on PATH when it has no slash) in `directory` with exactly `environment`
  // on a new pseudo-terminal of rows x columns; raises std::runtime_error when it cannot.
  PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory, int rows, int columns);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  // When the child, already forked and in its directory, called execve (the last try along PATH); the start
  // when it never got so far.
  Clock::time_point execed() const;

  // The next piece of output that arrives before `deadline`; nullopt at the deadline or once the
  // program has closed the terminal.
  std::optional<Output> read(Clock::time_point deadline);
  bool closed() const { return closed_; }
  void send(const std::string& bytes);

  // Waits up to `timeout` for the program to end, then ends it (SIGTERM, then SIGKILL); its exit status.
  int finish(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  int status_ = 0;
  Clock::time_point started_;
  volatile long long* execNs_ = nullptr;  // shared with the child: CLOCK_MONOTONIC at its execve, in ns
};

}  // namespace zed::bench
