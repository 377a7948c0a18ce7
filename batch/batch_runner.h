// The launch batch runner: runs DOS batch files (the launch batch a save writes, and simple batch files a
// user writes) with DOS meaning over the host DOS view. Programs are started through a ProgramStarter, so
// a dry run or a test never starts anything.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_command_line.h"
#include "console/dos.h"

namespace zed {

// One program a batch line starts.
struct ProgramLaunch {
  std::string programLine;             // the line as the batch holds it, after parameter expansion
  std::string hostProgram;             // host path of the program file
  std::vector<std::string> arguments;  // argument vector: [0] the name as written, then the words (UTF-8)
  std::string hostDirectory;           // the DOS current directory as a host directory
  std::string dosDirectory;            // the same in DOS form, "C:\home\user"
  int input = -1;                      // host descriptors for standard input and output (a redirection or
  int output = -1;                     // a pipe); -1: the launcher's own
};

// A menu that an item of the launch batch opens in place of a program: its file name is NAME.ZDL, a menu
// file in the item's directory.
struct MenuRequest {
  std::string name;          // NAME as the program line gives it, without ".ZDL"
  std::string dosDirectory;  // the item's directory, "C:\home\user\menus"
  std::string hostFile;      // the menu file on the host
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Runs the program to its end and returns its exit code (0-255), or nullopt when it could not be
  // started (the starter has said why).
  virtual std::optional<int> start(const ProgramLaunch& launch) = 0;

  // The commands of a pipe run side by side: each is begun, then all are finished. `Running` is one begun:
  // a process to wait for, or the exit code of one already run to its end. The defaults run each to its end
  // in turn, which suits a starter that starts nothing; one that wraps another passes all three on, or the
  // first command of a pipe that writes more than a pipe holds would wait for ever.
  struct Running {
    int process = -1;
    std::optional<int> exitCode;
  };
  // Starts the program without waiting for its end; nullopt when it could not be started (the starter has
  // said why). By default it runs to its end here.
  virtual std::optional<Running> begin(const ProgramLaunch& launch) {
    std::optional<int> code = start(launch);
    return code ? std::optional<Running>(Running{-1, code}) : std::nullopt;
  }
  // Runs `work` (a command of the launcher's own, with its exit code) beside the programs of a pipe; the
  // descriptors `notItsOwn` are the pipe's others, which `work` must not hold open. By default it runs here,
  // to its end.
  virtual Running beside(const std::function<int()>& work, const std::vector<int>& notItsOwn) {
    (void)notItsOwn;
    return Running{-1, work()};
  }
  // Waits for what was begun; its exit code, or nullopt when it cannot be known.
  virtual std::optional<int> finish(const Running& running) { return running.exitCode; }
};

// Messages of the runner, as DOS words them.
inline constexpr char kBadCommand[] = "Bad command or file name";
inline constexpr char kLabelNotFound[] = "Label not found";
inline constexpr char kAccessDenied[] = "Access denied";
inline constexpr char kInvalidDrive[] = "Invalid drive";
inline constexpr char kInvalidDirectory[] = "Invalid directory";
inline constexpr char kSyntaxError[] = "Syntax error";
inline constexpr char kBatchFileMissing[] = "Batch file missing";
inline constexpr char kNestingTooDeep[] = "Batch files nested too deeply";
inline constexpr char kFileNotFound[] = "File not found";
inline constexpr char kFileCreationError[] = "File creation error";
inline constexpr char kPressAnyKey[] = "Press any key to return to the menu.";

class BatchRunner {
 public:
  // `dos` gives the drives, the current drive and directories (changed by the batch) and the environment
  // (PATH in DOS form). Batch output, in code page 437, is written to `out` as UTF-8.
  BatchRunner(Dos& dos, ProgramStarter& starter, std::ostream& out);

  // Runs the batch file `dosPath` with `parameters` (%1 ...) while the DOS errorlevel is `errorLevel`;
  // returns the errorlevel it leaves behind.
  int runFile(const std::string& dosPath, const std::vector<std::string>& parameters, int errorLevel);

  // The menu's launch batch: as runFile, but when the drive line or the CD line of the chosen item's block
  // fails, the block's program is not run: the DOS message, a line naming the DOS path and the host
  // directory it stands for (or the variable that maps the drive), the wait for a key, and the end.
  int runLaunchBatch(const std::string& dosPath, int errorLevel);

  // Checked before each line; when it says true the batch ends (Ctrl+C).
  std::function<bool()> interrupted;
  // Waits for a key after an item was not started; unset: no wait (the dry run, which pauses anyway).
  std::function<void()> waitForKey;
  // Redirections are reported instead of opened, so that nothing is written.
  bool dryRun = false;
  // A program line of the launch batch that names a menu file (NAME.ZDL) in the current directory opens
  // that menu: the batch ends there. Returns why the menu cannot be opened (the item is then refused as
  // one whose directory is missing), or nullopt. Unset: such a line is a program line like any other.
  std::function<std::optional<std::string>(const MenuRequest&)> openMenu;
  // Judges the launch batch as read (its DOS path, and its host path, bytes and status), before any line of
  // it runs: why it is not run, or nullopt. A refused batch runs no item: the line that says why, and the
  // wait for a key. Unset: every launch batch that can be read runs.
  std::function<std::optional<std::string>(const std::string& dosPath, const WholeFile& file)> checkLaunchBatch;

 private:
  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> parameters;  // [0] the batch's own name
    size_t next = 0;
    bool launch = false;       // the menu's launch batch itself
    bool inItemBlock = false;  // after an item's label (Y11-Y30) in it
  };
  struct Found {
    std::string dosPath;
    std::string hostPath;
    bool batch;
  };
  // What a line leaves to do: go on with the next line, end this batch, go on in the batch in `chained_`,
  // or (IF) run the command handed back.
  enum class Flow { Next, End, Chain, Command };
  struct InternalCommand;

  // `launch`: the menu's launch batch, which is never another user's planted file and must pass
  // checkLaunchBatch; one that does neither, or is too large, runs no item.
  std::optional<Batch> load(const std::string& dosPath, const std::vector<std::string>& parameters, bool launch);
  void runNested(Batch batch, int depth);
  int run(std::optional<Batch> batch, int errorLevel);
  Flow runLine(Batch& batch, const std::string& line, int depth);
  struct Stream;
  bool openRedirections(const PipelineCommand& command, Stream& in, Stream& out);
  Flow runRedirected(Batch& batch, const PipelineCommand& command, int depth);
  Flow runPipeline(Batch& batch, const std::vector<PipelineCommand>& commands, int depth);
  std::optional<ProgramStarter::Running> beginCommand(Batch& batch, const std::string& text, int depth,
                                                      const std::vector<int>& others);
  Flow runCommand(Batch& batch, std::string line, int depth);
  static const InternalCommand* internalCommand(const std::string& line);
  // The internal commands, one function each; `argument` is the line after the command's name.
  Flow remark(Batch& batch, std::string& argument, int depth);
  Flow echo(Batch& batch, std::string& argument, int depth);
  Flow goTo(Batch& batch, std::string& argument, int depth);
  Flow call(Batch& batch, std::string& argument, int depth);
  Flow chdir(Batch& batch, std::string& argument, int depth);
  Flow ifCommand(Batch& batch, std::string& argument, int depth);
  Flow changeDrive(Batch& batch, char drive);
  Flow runProgram(const std::string& line, bool call, int depth);
  Flow runBatchFile(const Found& found, const std::string& name, const std::string& tail, bool call, int depth);
  ProgramLaunch launchOf(const std::string& line, const Found& found, const std::string& name,
                         const std::string& tail) const;
  std::optional<Flow> openMenuNamed(const std::string& name);
  bool changeDirectory(const std::string& argument);
  Flow refuseItem(const std::string& why);
  std::string directoryTrouble(const std::string& argument) const;
  std::string driveTrouble(char drive) const;
  std::optional<Found> findProgram(const std::string& name, std::string* denied = nullptr);
  void tellNotFound(const std::string& denied);
  std::string expand(const std::string& line, const Batch& batch) const;
  // A command's output (to its redirection while one is in force), and the runner's messages, which
  // always go to the terminal; both take DOS text.
  void say(const std::string& text);
  void tell(const std::string& text);
  void tellHost(const std::string& utf8);

  Dos& dos_;
  ProgramStarter& starter_;
  std::ostream& out_;
  int errorLevel_ = 0;
  bool echo_ = true;
  bool stop_ = false;
  std::optional<Batch> chained_;
  int input_ = -1, output_ = -1;  // the redirection of the command running now
  std::string loadTrouble_;       // why the last batch file that could not be loaded could not
  bool launchRefused_ = false;    // the launch batch was passed over, refused or too large to read
  std::string launchBatchHost_;   // the host file of the launch batch being run, if one is
};

// Splits a line into its words at blanks and tabs.
std::vector<std::string> splitWords(const std::string& line);

}  // namespace zed
