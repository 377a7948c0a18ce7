/*
 * Decides from an environment map whether the terminal named by TERM can show a full-screen menu,
 * and words the refusal when it cannot. terminalTypeProblem builds a list of terminfo directories
 * and reads candidate files until one parses as a compiled description; that description's cup
 * entry settles the answer. terminalTypeRefusal turns the result into text for the user. Nothing
 * is kept between calls, so the answer depends only on the map and the files on disk.
 */
#include "console/terminal_type.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace zed {

namespace {

// Where Debian's ncurses finds descriptions when TERMINFO_DIRS does not say otherwise.
const char* const kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// The index of cup (cursor_address) among a description's string capabilities.
constexpr int kCursorAddress = 10;

std::string get(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

// The order is the priority, since the caller stops at the first valid description.
std::vector<std::string> searchDirectories(const std::map<std::string, std::string>& env) {
  std::vector<std::string> dirs;
  if (std::string t = get(env, "TERMINFO"); !t.empty()) dirs.push_back(t);
  if (std::string home = get(env, "HOME"); !home.empty()) dirs.push_back(home + "/.terminfo");
  auto system = [&] { dirs.insert(dirs.end(), std::begin(kSystemDirectories), std::end(kSystemDirectories)); };
  auto it = env.find("TERMINFO_DIRS");
  if (it == env.end()) {
    system();
    return dirs;
  }
  // An empty entry stands for the system's directories.
  std::string list = it->second;
  size_t start = 0;
  // With <= a final empty entry still counts: for "a:" the second pass starts at 2, the size, and
  // adds the system's directories. A list that is set but empty does the same.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (entry.empty()) system();
    else dirs.push_back(entry);
    start = end + 1;
  }
  return dirs;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  // The last, partial read fails yet leaves a count, so testing gcount as well keeps the tail of
  // the file.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (bytes.size() > (1u << 20)) return std::nullopt;
  }
  return bytes;
}

// The compiled description's cursor addressing: true or false, nullopt when it is no description.
std::optional<bool> hasCursorAddressing(const std::string& d) {
  // Low byte first, and the cast to int16_t keeps the sign: FF FF reads as -1, which the offset
  // test below relies on.
  auto shortAt = [&](size_t at) -> std::optional<int> {
    if (at + 2 > d.size()) return std::nullopt;
    return static_cast<int16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
  };
  auto magic = shortAt(0);
  if (!magic || (*magic != 0432 && *magic != 01036)) return std::nullopt;
  int field[5];
  for (int i = 0; i < 5; ++i) {
    auto v = shortAt(2 + 2 * static_cast<size_t>(i));
    if (!v || *v < 0) return std::nullopt;
    field[i] = *v;
  }
  const int names = field[0], booleans = field[1], numbers = field[2], strings = field[3];
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  // Numbers start on an even offset. With 21 bytes of names and 1 boolean, 12 + 21 + 1 = 34 needs
  // no padding; one 2-byte number puts the strings at 36 and cup at 56.
  if (at % 2) ++at;
  at += static_cast<size_t>(numbers) * (*magic == 01036 ? 4 : 2);
  if (at + static_cast<size_t>(strings) * 2 > d.size()) return std::nullopt;
  if (strings <= kCursorAddress) return false;
  auto offset = shortAt(at + 2 * kCursorAddress);
  return offset && *offset >= 0;  // -1 absent, -2 cancelled
}

}  // namespace

TerminalTypeProblem terminalTypeProblem(const std::map<std::string, std::string>& environment) {
  std::string term = get(environment, "TERM");
  if (term.empty()) return TerminalTypeProblem::Unset;
  // The name becomes part of a path, so one that could lead out of the searched directories is
  // refused before a file is opened.
  if (term.find('/') != std::string::npos || term[0] == '.') return TerminalTypeProblem::Unknown;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : searchDirectories(environment)) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      auto bytes = readFile(dir + "/" + sub + "/" + term);
      if (!bytes) continue;
      auto cup = hasCursorAddressing(*bytes);
      // A file that is no description does not end the search; a valid one does, even if it lacks
      // cup.
      if (!cup) continue;
      return *cup ? TerminalTypeProblem::None : TerminalTypeProblem::NoCursorAddressing;
    }
  }
  return TerminalTypeProblem::Unknown;
}

std::string terminalTypeRefusal(TerminalTypeProblem problem, const std::string& term) {
  switch (problem) {
    case TerminalTypeProblem::None:
      return "";
    case TerminalTypeProblem::Unset:
      return "TERM is not set; set it to the type of the terminal in use";
    case TerminalTypeProblem::Unknown:
      return "unknown terminal type \"" + term + "\" (no terminal description of that name); set TERM to the type of "
             "the terminal in use";
    case TerminalTypeProblem::NoCursorAddressing:
      return "the terminal type \"" + term + "\" cannot move the cursor, and the menu needs a full-screen terminal";
  }
  return "";
}

}  // namespace zed
