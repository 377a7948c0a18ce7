// The run-time error an operation raises, for tests of the platform layer.
#pragma once

#include <functional>

#include "basis/errors.h"

namespace zed {

// The number of the run-time error `f` raises; 0 when it raises none.
inline int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace zed
