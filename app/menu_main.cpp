#include "app/menu_main.h"

#include <unistd.h>

#include <climits>
#include <exception>
#include <map>

#include "app/program.h"
#include "console/dos.h"
#include "frame/launcher.h"
#include "terminal/terminal_pc.h"
#include "terminal/terminfo.h"

extern char** environ;

namespace zed {

namespace {

// A line on standard error in one write (the program carries no iostreams).
void complain(const std::string& what) {
  const std::string line = "zd-menu: " + what + "\n";
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
  }  // nothing more can be done
}

Dos dosOfThisProcess(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& word : arguments) tail += (tail.empty() ? "" : " ") + word;
  std::map<std::string, std::string> environment;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0) environment.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  std::string cwd(PATH_MAX, '\0');
  if (!::getcwd(cwd.data(), cwd.size())) cwd = "/";
  // A locked menu (zed says so) reads only what root placed, checked here again on what this process opens.
  const bool locked = environment.count(kLockedVariable) && environment[kLockedVariable] == "1";
  Dos dos(HostDosView(HostDosView::drivesFromHostEnvironment(), cwd.c_str()), std::move(environment), tail);
  if (locked) dos.readOnlyWhatRootPlaced();
  return dos;
}

}  // namespace

int runMenuOnTerminal(const std::vector<std::string>& arguments) {
  Dos dos = dosOfThisProcess(arguments);
  std::string failure;
  int code = 0;
  try {
    TerminalPc pc(std::move(dos));
    code = runMenuProgram(pc);
  } catch (const TerminalRefused& e) {
    // A terminal that cannot show the menu: nothing was drawn, and the launcher stops with this code.
    complain(e.what());
    return 2;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "stopped by an unexpected error";
  }
  // The terminal has been given back by now (TerminalPc's destructor).
  if (!failure.empty()) {
    complain(failure);
    return 0;  // abnormal termination: the launcher stops
  }
  return code;
}

}  // namespace zed
