// Runs the built zd-sim binary for tests, as a user or a script would.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace zed {

struct ZdSimResult {
  int status = -1;
  std::string out, err;
};

// Runs zd-sim with `args`, `keys` on standard input and `extraEnv` added to the environment.
inline ZdSimResult zdSim(const std::vector<std::string>& args, const std::string& keys = "",
                         const std::vector<std::string>& extraEnv = {}) {
  static const std::string binary = std::string(ZED_BINARY_DIR) + "/app/zd-sim";
  ScratchDir io;
  io.write("in", keys);
  const std::string in = io.str() + "/in", out = io.str() + "/out", err = io.str() + "/err";
  pid_t child = ::fork();
  if (child == 0) {
    for (const std::string& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
    int fdIn = ::open(in.c_str(), O_RDONLY);
    int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(200);
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdErr, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(201);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  ZdSimResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = io.read("out");
  r.err = io.read("err");
  return r;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    v.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return v;
}

}  // namespace zed
