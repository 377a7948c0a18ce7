/*
 * Takes a command line apart in separate left-to-right scans. splitPipeline cuts it at the pipes
 * and lifts out the redirections, leaving the quotes in each command's text. programAndTail parts
 * such a text into its first word and the tail, and splitCommandTail breaks the tail into
 * arguments, where backslashes before a quote gain a meaning. The functions share no state, so
 * quoting starts afresh in each.
 */
#include "batch/batch_command_line.h"

#include "basis/dos_text.h"

namespace zed {

namespace {

bool isBlank(char c) { return dostext::kCommandBlanks(c); }

std::string trimmed(const std::string& s) { return std::string(dostext::trim(s)); }

// The file name after a redirection sign at `pos`; `pos` moves past it. Empty when there is none.
std::string fileName(const std::string& line, size_t& pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  std::string name;
  if (pos < line.size() && line[pos] == '"') {
    size_t close = line.find('"', pos + 1);
    if (close == std::string::npos) close = line.size();
    name = line.substr(pos + 1, close - pos - 1);
    pos = close < line.size() ? close + 1 : close;
    return name;
  }
  while (pos < line.size() && !isBlank(line[pos]) && line[pos] != '<' && line[pos] != '>' && line[pos] != '|')
    name += line[pos++];
  return name;
}

}  // namespace

std::optional<std::vector<PipelineCommand>> splitPipeline(const std::string& line) {
  std::vector<PipelineCommand> commands(1);
  bool quoted = false;
  size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    PipelineCommand& command = commands.back();
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      command.text += c;
      ++pos;
      continue;
    }
    if (c == '|') {
      commands.emplace_back();
      ++pos;
      continue;
    }
    bool append = c == '>' && pos + 1 < line.size() && line[pos + 1] == '>';
    pos += append ? 2 : 1;
    std::string name = fileName(line, pos);
    // The name is also empty when the sign stands directly before a pipe, or before a pair of
    // quotes with nothing between.
    if (name.empty()) return std::nullopt;
    if (c == '<') {
      command.input = name;
    } else {
      command.output = name;
      command.append = append;
    }
  }
  for (PipelineCommand& command : commands) {
    command.text = trimmed(command.text);
    // A lone command may be empty, so a blank line or a bare "> F" passes; beside a pipe it may
    // not.
    if (command.text.empty() && commands.size() > 1) return std::nullopt;
  }
  return commands;
}

std::pair<std::string, std::string> programAndTail(const std::string& line) {
  size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  std::string name;
  bool quoted = false;
  while (pos < line.size() && (quoted || !isBlank(line[pos]))) {
    if (line[pos] == '"')
      quoted = !quoted;
    else
      name += line[pos];
    ++pos;
  }
  // The tail keeps its leading blank and its quotes, which splitCommandTail needs for grouping.
  return {name, line.substr(pos)};
}

std::vector<std::string> splitCommandTail(const std::string& tail) {
  std::vector<std::string> args;
  size_t pos = 0;
  while (true) {
    while (pos < tail.size() && isBlank(tail[pos])) ++pos;
    if (pos >= tail.size()) break;
    std::string arg;
    bool quoted = false;
    while (pos < tail.size() && (quoted || !isBlank(tail[pos]))) {
      size_t backslashes = 0;
      while (pos < tail.size() && tail[pos] == '\\') {
        ++backslashes;
        ++pos;
      }
      if (pos < tail.size() && tail[pos] == '"') {
        // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one makes the quote
        // literal.
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2)
          arg += '"';
        else
          quoted = !quoted;
        ++pos;
      } else {
        arg.append(backslashes, '\\');
        // The backslashes may have led up to a blank or the end, so the test is repeated here.
        if (pos < tail.size() && (quoted || !isBlank(tail[pos]))) arg += tail[pos++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace zed
