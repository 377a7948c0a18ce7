// zed-bench-item: the menu item the benchmark runs for its relaunch figures. It clears the screen and
// leaves its mark there, so that the menu's next screen is drawn anew and the benchmark knows the item
// ran, and writes "START END\n" (CLOCK_MONOTONIC in nanoseconds, at its start and just before it ends)
// into the file ZED_BENCH_ITEM_LOG names. With --show FILE it is the floor of a first screen instead: it
// writes FILE to the terminal in one write and waits for a key. Kept to system calls, so that it starts as
// fast as a program can.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/session_probe.h"

namespace {

long long now() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// FILE in one write, then the first key ends it.
int show(const char* file) {
  int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (::write(STDOUT_FILENO, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
  char key;
  return ::read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--show") return show(argv[2]);
  const long long start = now();
  const std::string screen = std::string("\x1b[H\x1b[2J") + zed::bench::kItemMark + "\r\n";
  if (::write(STDOUT_FILENO, screen.data(), screen.size()) < 0) return 1;
  const char* log = std::getenv(zed::bench::kItemLogVariable);
  if (!log) return 0;
  int fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  const std::string line = std::to_string(start) + " " + std::to_string(now()) + "\n";
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && written ? 0 : 1;
}
