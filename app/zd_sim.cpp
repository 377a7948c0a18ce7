// zd-sim: runs the menu program headless on the virtual PC, driven by a key script, and prints the final
// screen as text. Exit status: the program's exit code; 124 when the script was used up while the program
// still waited; 2 for a bad command line or key script (the program is not started); 125 when the run
// itself failed.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/errors.h"
#include "console/key_script.h"
#include "console/virtual_pc.h"

namespace {

const char kUsage[] =
    "usage: zd-sim [--drive X=DIR]... [--cd DOSDIR] [--env NAME=VALUE]... [--clock \"MM-DD-YYYY HH:MM:SS\"]\n"
    "              [--flags N] [--no-mouse] [--keys FILE|-] [--screen] [--attrs] [--] [COMMAND TAIL WORDS...]\n";

const char kHelp[] =
    "Runs the menu program on a virtual PC and shows its screen as text.\n"
    "\n"
    "  --drive X=DIR      map DOS drive X: to host directory DIR (C: is / unless given)\n"
    "  --cd DOSDIR        current drive and directory, e.g. C:\\MENUS (default: the working directory)\n"
    "  --env NAME=VALUE   an environment variable; the program sees only these (and COMSPEC)\n"
    "  --clock \"MM-DD-YYYY HH:MM:SS\"  start of the virtual clock (default 01-01-2000 00:00:00)\n"
    "  --flags N          initial keyboard flag byte, 0-255 (default 0)\n"
    "  --no-mouse         run with no mouse driver installed\n"
    "  --keys FILE|-      the key script, from a file or standard input (default: no keys)\n"
    "  --screen           print the final screen: 25 lines of 80 characters\n"
    "  --attrs            print the final attributes: 25 lines of 80 hex bytes\n"
    "  --help             show this text\n"
    "\n"
    "The words after the options, joined with single blanks, are the command tail.\n"
    "Exit status: the program's exit code; 124 when the key script was used up while the program still\n"
    "waited (\"still running\"); 2 for a bad option or key script.\n";

struct Options {
  zed::VirtualPcSetup setup;
  std::optional<std::string> keysFile;
  bool screen = false;
  bool attrs = false;
  bool help = false;
};

struct UsageError {
  std::string message;
  bool showUsage = true;  // a mistake in the command line itself
};

bool isDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "MM-DD-YYYY HH:MM:SS", years 1900-9999.
zed::ClockReading parseClock(const std::string& text) {
  const std::string shape = "00-00-0000 00:00:00";
  bool ok = text.size() == shape.size();
  for (size_t i = 0; ok && i < shape.size(); ++i)
    ok = shape[i] == '0' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
  if (!ok) throw UsageError{"--clock takes \"MM-DD-YYYY HH:MM:SS\", not \"" + text + "\""};
  auto field = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  zed::ClockReading c;
  c.month = field(0, 2);
  c.day = field(3, 2);
  c.year = field(6, 4);
  c.hour = field(11, 2);
  c.minute = field(14, 2);
  c.second = field(17, 2);
  if (c.year < 1900 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month) ||
      c.hour > 23 || c.minute > 59 || c.second > 59)
    throw UsageError{"--clock: no such date and time in 1900-9999: \"" + text + "\""};
  return c;
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> tail;
  size_t i = 0;
  auto value = [&](const std::string& option, std::optional<std::string>& inline_) {
    if (inline_) return *inline_;
    if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-' || arg == "-") break;  // the command tail begins
    std::optional<std::string> inlineValue;
    size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    bool flag = arg == "--no-mouse" || arg == "--screen" || arg == "--attrs" || arg == "--help" || arg == "-h";
    if (flag && inlineValue) throw UsageError{arg + " takes no value"};
    if (arg == "--drive") {
      std::string v = value(arg, inlineValue);
      char letter = v.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
      if (v.size() < 3 || v[1] != '=' || letter < 'A' || letter > 'Z')
        throw UsageError{"--drive takes X=DIR with a drive letter X, not \"" + v + "\""};
      std::string dir = v.substr(2);
      struct stat st;
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw UsageError{"--drive " + std::string(1, letter) + ": no such directory \"" + dir + "\""};
      o.setup.drives[letter] = dir;
    } else if (arg == "--cd") {
      o.setup.currentDirectory = value(arg, inlineValue);
      if (o.setup.currentDirectory.empty()) throw UsageError{"--cd needs a directory"};
    } else if (arg == "--env") {
      std::string v = value(arg, inlineValue);
      size_t at = v.find('=');
      if (at == std::string::npos || at == 0) throw UsageError{"--env takes NAME=VALUE, not \"" + v + "\""};
      o.setup.environment[v.substr(0, at)] = v.substr(at + 1);
    } else if (arg == "--clock") {
      o.setup.clock = parseClock(value(arg, inlineValue));
    } else if (arg == "--flags") {
      std::string v = value(arg, inlineValue);
      if (!isDigits(v) || v.size() > 3 || std::stoi(v) > 255)
        throw UsageError{"--flags takes a number 0-255, not \"" + v + "\""};
      o.setup.flags = static_cast<uint8_t>(std::stoi(v));
    } else if (arg == "--no-mouse") {
      o.setup.mouse = false;
    } else if (arg == "--keys") {
      o.keysFile = value(arg, inlineValue);
      if (o.keysFile->empty()) throw UsageError{"--keys needs a file name or -"};
    } else if (arg == "--screen") {
      o.screen = true;
    } else if (arg == "--attrs") {
      o.attrs = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else {
      throw UsageError{"unknown option " + args[i]};
    }
  }
  for (; i < args.size(); ++i) tail.push_back(args[i]);
  for (size_t k = 0; k < tail.size(); ++k) o.setup.commandTail += (k ? " " : "") + tail[k];
  return o;
}

// The key script text; "-" is standard input.
std::string readKeyScript(const std::string& file) {
  if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  struct stat st;
  if (::stat(file.c_str(), &st) != 0)
    throw UsageError{"cannot read key script \"" + file + "\": " + std::strerror(errno), false};
  if (S_ISDIR(st.st_mode)) throw UsageError{"cannot read key script \"" + file + "\": it is a directory", false};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError{"cannot read key script \"" + file + "\": " + std::strerror(errno), false};
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) throw UsageError{"cannot read key script \"" + file + "\"", false};
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::unique_ptr<zed::VirtualPc> pc;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (options.keysFile) {
      options.setup.keyScript = readKeyScript(*options.keysFile);
      zed::KeyScriptError error;
      if (!zed::parseKeyScript(options.setup.keyScript, &error))
        throw UsageError{"key script " + (*options.keysFile == "-" ? std::string("(standard input)") : *options.keysFile) +
                         " line " + std::to_string(error.line) + ": " + error.message,
                         false};
    }
    pc = zed::makeVirtualPc(options.setup);
  } catch (const UsageError& e) {
    std::cerr << "zd-sim: " << e.message << "\n" << (e.showUsage ? kUsage : "");
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "zd-sim: " << e.what() << "\n";
    return 2;
  }

  int status;
  try {
    status = zed::runMenuProgram(*pc);
  } catch (const zed::MachineStopped&) {
    std::cerr << "still running\n";
    status = 124;
  } catch (const std::exception& e) {
    std::cerr << "zd-sim: the run failed: " << e.what() << "\n";
    status = 125;
  } catch (...) {
    std::cerr << "zd-sim: the run failed\n";
    status = 125;
  }
  if (options.screen) std::cout << pc->screenText();
  if (options.attrs) std::cout << pc->attributeText();
  std::cout.flush();
  return status;
}
