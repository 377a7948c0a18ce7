// Processes on the host: starting a program and waiting for its end, the signals passed on to the programs
// running, a copy of this process for work beside them, and a wait for one key.
#pragma once

#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zed {

// The signals the launcher catches or ignores (the stop signals when the menu is locked). A started program
// gets these at their defaults and no signal blocked; every other signal keeps what the launcher got from
// its own parent (an ignored SIGPIPE, say), as a shell passes it on.
inline constexpr int kLauncherSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// Starts `program` directly (no shell) with `arguments` as its argument vector, in `directory` ("" keeps
// the current one), with `environment` ("NAME=value" entries; nullptr passes this process's own), attached
// to the terminal (standard input and output from `input` and `output` when they are not -1), and waits
// for it. A program stopped (Ctrl+Z) is continued once the launcher runs again: with no shell of the user's
// to resume it, it would stay stopped for ever. Returns its exit code, 128 + the signal number when a signal
// ended it, or nullopt when it could not be started (`error` then says why).
// startHostProgram starts it and gives its process id (-1 when it could not be started, `error` then says
// why); waitForHostProgram waits for its end and gives the exit code as runHostProgram does.
int startHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::vector<std::string>* environment, std::string& error,
                     int input = -1, int output = -1);
std::optional<int> waitForHostProgram(int process, std::string& error);
// The signal that ended `process` when it was the last one waitForHostProgram saw end, else 0: tells an exit
// code above 128 from a signal.
int signalThatEnded(int process);
// Replaces this process with `program` (its argument vector `arguments`), as a shell's exec does. Returns only
// when it cannot: 127 when there is no such program, else 126, with `error` saying why.
int becomeProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error);
// A program this process forked itself: the signals that end the launcher are passed on to it too until
// waitForHostProgram has seen its end.
void noteRunningProgram(int process);
std::optional<int> runHostProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& directory, const std::vector<std::string>* environment,
                                  std::string& error, int input = -1, int output = -1);

// Waits for one key on the terminal of standard input (its line mode off meanwhile); returns at once when
// standard input is no terminal.
void waitForAnyKey();

// Signals that end the launcher while programs run are passed on to them (every command of a pipe): the
// launcher's handler calls this with the signal number.
void forwardSignalToRunningProgram(int signal);

// What the system calls the signal `number` ("Terminated"), or nullopt when no signal has that number.
std::optional<std::string> signalDescription(int number);

// Runs `work` in a copy of this process with the descriptors `notItsOwn` closed; the copy calls `beforeExit`
// and ends with work's exit code (255 when it throws). Gives the copy's process id, which signals passed on
// reach until waitForHostProgram has seen its end, or minus the errno of a failed fork.
int forkBeside(const std::function<int()>& work, const std::vector<int>& notItsOwn,
               const std::function<void()>& beforeExit);

}  // namespace zed
