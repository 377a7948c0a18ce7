#include "terminal/terminal_type.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace zed {

namespace {

// Where Debian's ncurses finds descriptions when TERMINFO_DIRS does not say otherwise.
const char* const kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// Indexes among a description's string capabilities: cup, cnorm, sgr0, rmcup, kmous.
constexpr size_t kCursorAddress = 10;
constexpr size_t kCursorNormal = 16;
constexpr size_t kExitAttributeMode = 39;
constexpr size_t kExitCaMode = 40;
constexpr size_t kKeyMouse = 355;

std::string get(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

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
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (entry.empty())
      system();
    else
      dirs.push_back(entry);
    start = end + 1;
  }
  return dirs;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (bytes.size() > (1u << 20)) return std::nullopt;
  }
  return bytes;
}

// The string capabilities of a compiled description, by index: nullopt where absent or cancelled. nullopt
// as a whole when the bytes are no description.
std::optional<std::vector<std::optional<std::string>>> stringCapabilities(const std::string& d) {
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
  const int names = field[0], booleans = field[1], numbers = field[2], strings = field[3], tableSize = field[4];
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  if (at % 2) ++at;
  at += static_cast<size_t>(numbers) * (*magic == 01036 ? 4 : 2);
  const size_t table = at + static_cast<size_t>(strings) * 2;
  if (table > d.size()) return std::nullopt;
  std::vector<std::optional<std::string>> result(static_cast<size_t>(strings));
  for (int i = 0; i < strings; ++i) {
    auto offset = shortAt(at + 2 * static_cast<size_t>(i));
    if (!offset || *offset < 0 || *offset >= tableSize) continue;  // -1 absent, -2 cancelled
    const size_t start = table + static_cast<size_t>(*offset);
    const size_t end = d.find('\0', start);
    if (start >= d.size() || end == std::string::npos) continue;
    result[static_cast<size_t>(i)] = d.substr(start, end - start);
  }
  return result;
}

// The compiled description of the terminal type that TERM names, where ncurses would find it.
std::optional<std::vector<std::optional<std::string>>> findDescription(const std::map<std::string, std::string>& env) {
  std::string term = get(env, "TERM");
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return std::nullopt;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : searchDirectories(env))
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)})
      if (auto bytes = readFile(dir + "/" + sub + "/" + term))
        if (auto strings = stringCapabilities(*bytes)) return strings;
  return std::nullopt;
}

// A capability's text without its padding (`$<5>`), which only a terminal library would turn into delays.
std::string withoutPadding(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      size_t end = text.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

TerminalTypeProblem terminalTypeProblem(const std::map<std::string, std::string>& environment) {
  if (get(environment, "TERM").empty()) return TerminalTypeProblem::Unset;
  auto strings = findDescription(environment);
  if (!strings) return TerminalTypeProblem::Unknown;
  return strings->size() > kCursorAddress && (*strings)[kCursorAddress] ? TerminalTypeProblem::None
                                                                        : TerminalTypeProblem::NoCursorAddressing;
}

std::string terminalGiveBackBytes(const std::map<std::string, std::string>& environment) {
  auto strings = findDescription(environment);
  if (!strings) return "";
  auto text = [&](size_t index) { return index < strings->size() && (*strings)[index] ? *(*strings)[index] : ""; };
  std::string bytes = withoutPadding(text(kExitAttributeMode) + text(kCursorNormal) + text(kExitCaMode));
  // The mouse reports a full-screen program may have asked for, on terminals that send them.
  if (!text(kKeyMouse).empty()) bytes += "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
  return bytes;
}

std::string terminalTypeRefusal(TerminalTypeProblem problem, const std::string& term) {
  switch (problem) {
    case TerminalTypeProblem::None:
      return "";
    case TerminalTypeProblem::Unset:
      return "TERM is not set; set it to the type of the terminal in use";
    case TerminalTypeProblem::Unknown:
      return "unknown terminal type \"" + term +
             "\" (no terminal description of that name); set TERM to the type of "
             "the terminal in use";
    case TerminalTypeProblem::NoCursorAddressing:
      return "the terminal type \"" + term + "\" cannot move the cursor, and the menu needs a full-screen terminal";
  }
  return "";
}

}  // namespace zed
