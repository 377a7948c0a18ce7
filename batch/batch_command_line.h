// Reading a batch or program line as the DOS command interpreter and the DOS C run-time read it: the
// commands of a pipeline with their redirections, the program name, and the arguments of a command tail.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zed {

struct PipelineCommand {
  std::string text;                   // the command without its redirections
  std::optional<std::string> input;   // "< FILE": the last one given
  std::optional<std::string> output;  // "> FILE" or ">> FILE": the last one given
  bool append = false;                // the output was given with ">>"
};

// The commands of `line` between the "|" signs, each with its "<", ">" and ">>". These characters count
// only outside double quotes; the quotes stay in the text. A file name is the next word after the sign
// (in double quotes when it holds blanks, which are then removed). nullopt for a sign without a file
// name, or an empty command beside a "|": a syntax error.
std::optional<std::vector<PipelineCommand>> splitPipeline(const std::string& line);

// The program name (the first word; double quotes group and are removed) and the tail after it.
std::pair<std::string, std::string> programAndTail(const std::string& line);

// The arguments of a command tail as the DOS C run-time splits it: at blanks and tabs outside double
// quotes; the quotes group and are removed; 2n backslashes before a quote give n backslashes and the
// quote groups, 2n + 1 give n and a quote; any other backslash is itself.
std::vector<std::string> splitCommandTail(const std::string& tail);

}  // namespace zed
