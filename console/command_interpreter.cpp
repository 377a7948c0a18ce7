#include "console/command_interpreter.h"

#include <string_view>

#include "basis/dos_text.h"
#include "console/console.h"

namespace zed {

namespace {

using dostext::takeWord;

std::string_view skipBlanks(std::string_view s) { return dostext::trimLeft(s); }

// A command word: the keyword in any case.
bool isKeyword(std::string_view word, std::string_view keyword) { return dostext::sameIgnoringCase(word, keyword); }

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
    if (skipBlanks(text).empty())
      console.writeText("ECHO is on", true);
    else
      console.writeText(text, true);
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
