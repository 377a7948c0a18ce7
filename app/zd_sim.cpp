// zd-sim: runs the menu program headless on the virtual PC, driven by a key script, and prints the final
// screen as text. Exit status: the program's exit code; 124 when the script was used up while the program
// still waited; 2 for a bad command line or key script (the program is not started); 125 when the run
// itself failed.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "basis/cp437.h"
#include "basis/dos_text.h"
#include "basis/errors.h"
#include "console/key_script.h"
#include "console/virtual_pc.h"

namespace {

// The command line becomes an Options value, which main turns into a virtual PC; the menu program
// then runs on it to an exit status. Everything that can be wrong with the input is raised as a
// UsageError or std::invalid_argument before the program starts, so status 2 means that main's
// first try block gave up. Only the second try block runs the program. Messages go to standard
// error, while the help, screen and attributes go to standard output.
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

// An absent keysFile leaves setup.keyScript empty, so the program runs with no keys. The file is
// only named here; main reads it once the whole command line has been accepted and help was not
// asked for.
struct Options {
  zed::VirtualPcSetup setup;
  std::optional<std::string> keysFile;
  bool screen = false;
  bool attrs = false;
  bool help = false;
};

// Thrown with the message alone, it prints the usage text too. Key script failures pass false,
// since the options themselves were well formed.
struct UsageError {
  std::string message;
  bool showUsage = true;  // a mistake in the command line itself
};

// An empty string, a sign or a blank is refused, so std::stoi never sees text it would reject or
// read only in part.
bool isDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The month must already be known to be 1-12, as it indexes the table. February 2000 has 29 days
// because 2000 divides by 400; February 1900 has 28.
int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "MM-DD-YYYY HH:MM:SS", years 1900-9999.
zed::ClockReading parseClock(const std::string& text) {
  const std::string shape = "00-00-0000 00:00:00";
  // The length is settled first and ends the loop at once when wrong, so text[i] stays in range. A
  // 0 in the shape stands for any digit; other characters must match exactly.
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
  // The month tests come before daysInMonth, and the short circuit keeps a month such as 13 away
  // from its table. Four digits already cap the year at 9999.
  if (c.year < 1900 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month) ||
      c.hour > 23 || c.minute > 59 || c.second > 59)
    throw UsageError{"--clock: no such date and time in 1900-9999: \"" + text + "\""};
  return c;
}

// Numbering from 256 keeps these ids apart from the single characters getopt_long returns, such as
// 'h' and ':', and lets refusal tell a long option from a short one.
enum OptionId { kDrive = 256, kCd, kEnv, kClock, kFlags, kNoMouse, kKeys, kScreen, kAttrs, kHelpOption };

// The entry of nulls ends the table for getopt_long. Loops over the table meet it too, so they
// test o.name before using it.
constexpr option kLongOptions[] = {
    {"drive", required_argument, nullptr, kDrive},
    {"cd", required_argument, nullptr, kCd},
    {"env", required_argument, nullptr, kEnv},
    {"clock", required_argument, nullptr, kClock},
    {"flags", required_argument, nullptr, kFlags},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"keys", required_argument, nullptr, kKeys},
    {"screen", no_argument, nullptr, kScreen},
    {"attrs", no_argument, nullptr, kAttrs},
    {"help", no_argument, nullptr, kHelpOption},
    {nullptr, 0, nullptr, 0},
};

std::string optionName(int id) {
  for (const option& o : kLongOptions)
    if (o.name && o.val == id) return std::string("--") + o.name;
  return std::string("-") + static_cast<char>(id);
}

// What getopt_long refused in `word`: a long option that takes no value, one that names no option or more
// than one (an abbreviation), or an unknown short option.
std::string refusal(const std::string& word, int optionId) {
  if (optionId >= kDrive) return optionName(optionId) + " takes no value";
  // For an unknown or ambiguous long option getopt leaves the id 0, and only then does the word
  // itself matter. An unknown short option arrives as its own letter.
  if (optionId != 0 || word.compare(0, 2, "--") != 0)
    return "unknown option -" + std::string(1, static_cast<char>(optionId));
  // With no '=' the length is huge and substr stops at the end of the word; "--ke=x" gives "ke".
  std::string name = word.substr(2, word.find('=') - 2);
  std::string matches;
  for (const option& o : kLongOptions)
    if (o.name && std::string_view(o.name).substr(0, name.size()) == name) matches += std::string(" --") + o.name;
  // Each match is added with a blank before it, so a blank after position 0 means at least two.
  // "--c" collects " --cd --clock" and is ambiguous. An empty name would match every option, hence
  // the first test.
  if (!name.empty() && matches.find(' ', 1) != std::string::npos)
    return "ambiguous option " + word + " (" + matches.substr(1) + ")";
  return "unknown option " + word;
}

// Options up to the first word that is none (or "--"); the words after them are the command tail.
Options parseOptions(int argc, char** argv) {
  Options o;
  ::opterr = 0;
  ::optind = 1;
  int id;
  // "+": the options end at the first other word, as the command tail ("/Z") begins there; ":": a missing
  // value is told apart from an unknown option.
  while ((id = getopt_long(argc, argv, "+:h", kLongOptions, nullptr)) != -1) {
    // Options without a value leave optarg null, from which a std::string must not be built.
    const std::string v = ::optarg ? ::optarg : "";
    switch (id) {
      case kDrive: {
        char letter = v.empty() ? 0 : zed::dostext::upper(v[0]);
        // The length test comes first so that v[1] exists, and it also demands at least one
        // character of directory. A small letter is accepted: "c=/tmp" maps C.
        if (v.size() < 3 || v[1] != '=' || letter < 'A' || letter > 'Z')
          throw UsageError{"--drive takes X=DIR with a drive letter X, not \"" + v + "\""};
        std::string dir = v.substr(2);
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          throw UsageError{"--drive " + std::string(1, letter) + ": no such directory \"" + dir + "\""};
        o.setup.drives[letter] = dir;
        break;
      }
      case kCd: {
        // Typed in the terminal's UTF-8, the DOS directory is code page 437 to the program.
        std::optional<std::string> dos = zed::utf8ToCp437(v);
        o.setup.currentDirectory = dos ? *dos : v;
        if (v.empty()) throw UsageError{"--cd needs a directory"};
        break;
      }
      case kEnv: {
        // Only the first '=' divides, so "A=b=c" sets A to "b=c". "A=" sets an empty value, and a
        // repeated name replaces the earlier one.
        size_t at = v.find('=');
        if (at == std::string::npos || at == 0) throw UsageError{"--env takes NAME=VALUE, not \"" + v + "\""};
        o.setup.environment[v.substr(0, at)] = v.substr(at + 1);
        break;
      }
      case kClock:
        o.setup.clock = parseClock(v);
        break;
      case kFlags:
        // Three digits at most reach std::stoi, so it cannot overflow; "300" is then refused by
        // value and "0255" by length.
        if (!isDigits(v) || v.size() > 3 || std::stoi(v) > 255)
          throw UsageError{"--flags takes a number 0-255, not \"" + v + "\""};
        o.setup.flags = static_cast<uint8_t>(std::stoi(v));
        break;
      case kNoMouse:
        o.setup.mouse = false;
        break;
      case kKeys:
        o.keysFile = v;
        if (v.empty()) throw UsageError{"--keys needs a file name or -"};
        break;
      case kScreen:
        o.screen = true;
        break;
      case kAttrs:
        o.attrs = true;
        break;
      case 'h':
      case kHelpOption:
        o.help = true;
        break;
      case ':':
        // This happens only when the option is the last word. In "--flags --screen" the second
        // word is taken as the value and refused as a number.
        throw UsageError{optionName(::optopt) + " needs a value"};
      default:
        throw UsageError{refusal(argv[::optind - 1], ::optopt)};
    }
  }
  for (int i = ::optind; i < argc; ++i) {
    if (i > ::optind) o.setup.commandTail += ' ';
    o.setup.commandTail += argv[i];
  }
  return o;
}

// The key script text; "-" is standard input.
std::string readKeyScript(const std::string& file) {
  const std::string shown = file == "-" ? std::string("(standard input)") : "\"" + file + "\"";
  auto failure = [&shown](const std::string& why) {
    return UsageError{"cannot read key script " + shown + ": " + why, false};
  };
  int fd = STDIN_FILENO;
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failure(std::strerror(errno));
    struct stat st;
    // Opening a directory for reading succeeds, so it has to be caught here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      throw failure("it is a directory");
    }
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error number is saved first because close may change it.
      int e = errno;
      if (fd != STDIN_FILENO) ::close(fd);
      throw failure(std::strerror(e));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Declared outside both try blocks, as the screen is still printed from it after the run, even
  // one that stopped or failed.
  std::unique_ptr<zed::VirtualPc> pc;
  try {
    options = parseOptions(argc, argv);
    if (options.help) {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (options.keysFile) {
      options.setup.keyScript = readKeyScript(*options.keysFile);
      zed::KeyScriptError error;
      // Parsed here for the line number and message of a mistake; the machine itself is given the
      // text.
      if (!zed::parseKeyScript(options.setup.keyScript, &error))
        throw UsageError{"key script " +
                             (*options.keysFile == "-" ? std::string("(standard input)") : *options.keysFile) +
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
    // Without a handler of its own, this stop would fall to the general ones below and end as 125.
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
