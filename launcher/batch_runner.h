// The launch batch runner: runs DOS batch files (the launch batch a save writes, and simple batch files a
// user writes) with DOS meaning over the host DOS view. Programs are started through a ProgramStarter, so
// a dry run or a test never starts anything.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/dos.h"

namespace zed {

// One program a batch line starts.
struct ProgramLaunch {
  std::string programLine;             // the line as the batch holds it, after parameter expansion
  std::string hostProgram;             // host path of the program file
  std::vector<std::string> arguments;  // argument vector: [0] the name as written, then the words (UTF-8)
  std::string hostDirectory;           // the DOS current directory as a host directory
  std::string dosDirectory;            // the same in DOS form, "C:\home\user"
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Runs the program to its end and returns its exit code (0-255), or nullopt when it could not be
  // started (the starter has said why).
  virtual std::optional<int> start(const ProgramLaunch& launch) = 0;
};

// Messages of the runner, as DOS words them.
inline constexpr char kBadCommand[] = "Bad command or file name";
inline constexpr char kLabelNotFound[] = "Label not found";
inline constexpr char kInvalidDrive[] = "Invalid drive";
inline constexpr char kInvalidDirectory[] = "Invalid directory";
inline constexpr char kSyntaxError[] = "Syntax error";
inline constexpr char kBatchFileMissing[] = "Batch file missing";
inline constexpr char kNestingTooDeep[] = "Batch files nested too deeply";

class BatchRunner {
 public:
  // `dos` gives the drives, the current drive and directories (changed by the batch) and the environment
  // (PATH in DOS form). Batch output, in code page 437, is written to `out` as UTF-8.
  BatchRunner(Dos& dos, ProgramStarter& starter, std::ostream& out);

  // Runs the batch file `dosPath` with `parameters` (%1 ...) while the DOS errorlevel is `errorLevel`;
  // returns the errorlevel it leaves behind.
  int runFile(const std::string& dosPath, const std::vector<std::string>& parameters, int errorLevel);

  // Checked before each line; when it says true the batch ends (Ctrl+C).
  std::function<bool()> interrupted;

 private:
  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> parameters;  // [0] the batch's own name
    size_t next = 0;
  };
  struct Found {
    std::string dosPath;
    std::string hostPath;
    bool batch;
  };
  enum class Flow { Next, End, Chain };

  std::optional<Batch> load(const std::string& dosPath, const std::vector<std::string>& parameters);
  void runNested(Batch batch, int depth);
  Flow runLine(Batch& batch, const std::string& line, int depth);
  Flow runProgram(const std::string& line, bool call, int depth);
  void changeDirectory(const std::string& argument);
  std::optional<Found> findProgram(const std::string& name) const;
  std::string expand(const std::string& line, const Batch& batch) const;
  void say(const std::string& text);

  Dos& dos_;
  ProgramStarter& starter_;
  std::ostream& out_;
  int errorLevel_ = 0;
  bool echo_ = true;
  bool stop_ = false;
  std::optional<Batch> chained_;
};

// Splits a program line into its words at blanks and tabs.
std::vector<std::string> splitWords(const std::string& line);

}  // namespace zed
