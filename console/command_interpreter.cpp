#include "console/command_interpreter.h"

#include <string_view>

#include "console/console.h"

namespace zed {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

// The first word of `s` (up to a blank), and `s` moved past it.
std::string_view takeWord(std::string_view& s) {
  size_t end = 0;
  while (end < s.size() && !isBlank(s[end])) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool isKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// `afterIf`: the command of an IF EXIST whose file exists, where ECHO is understood too.
void run(Console& console, std::string_view line, bool afterIf) {
  line = skipBlanks(line);
  std::string_view rest = line;
  std::string_view word = takeWord(rest);

  if (isKeyword(word, "IF") && !afterIf) {
    rest = skipBlanks(rest);
    if (isKeyword(takeWord(rest), "EXIST")) {
      rest = skipBlanks(rest);
      std::string path(takeWord(rest));
      std::string_view command = skipBlanks(rest);
      if (!path.empty() && !command.empty()) {
        if (console.dos().fileExists(path)) run(console, command, true);
        return;
      }
    }
  }
  if (isKeyword(word, "ECHO") && afterIf) {
    // The text after the one separator following ECHO, as it stands.
    std::string_view text = rest.empty() ? rest : rest.substr(1);
    if (skipBlanks(text).empty()) console.writeText("ECHO is on", true);
    else console.writeText(text, true);
    return;
  }
  if (isKeyword(word, "CD") && skipBlanks(rest).empty()) {
    console.writeText(console.dos().view().currentDirectoryText(), true);
    return;
  }
  if (word.empty()) return;  // an empty command line does nothing
  console.writeText("Bad command or file name", true);
}

}  // namespace

void interpretCommand(Console& console, const std::string& commandLine) { run(console, commandLine, false); }

}  // namespace zed
