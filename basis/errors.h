// How control leaves an operation: a run-time error for the error trap, or the end of the program.
#pragma once

#include <string>

namespace zed {

// Classic DOS run-time error numbers.
namespace err {
constexpr int kIllegalFunctionCall = 5;
constexpr int kBadFileNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kBadFileName = 64;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace err

// A run-time error: it unwinds to the one error trap, never to the failing operation. An error of a host
// operation also carries the host's errno and the host path it concerned, so the launcher can be told.
struct RuntimeError {
  int number;
  int hostErrno = 0;
  std::string hostPath = {};
  std::string reason = {};  // the host's words where its errno alone does not tell (who held a lock, say)
};

// The program ends with this exit code.
struct ProgramEnd {
  int exitCode;
};

// The error trap starts the program over from its first step.
struct RestartProgram {};

// The machine itself stopped the program (a headless run whose key script is used up).
// Not a run-time error: the trap never sees it.
struct MachineStopped {};

}  // namespace zed
