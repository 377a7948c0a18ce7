// Runs the built zd-sim binary for tests, as a user or a script would.
#pragma once

#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {

using ZdSimResult = ChildResult;

// Runs zd-sim with `args`, `keys` on standard input and `extraEnv` added to the environment.
inline ZdSimResult zdSim(const std::vector<std::string>& args, const std::string& keys = "",
                         const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> argv{std::string(ZED_BINARY_DIR) + "/app/zd-sim"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.input = keys;
  options.env = extraEnv;
  return runChild(argv, options);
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
