#include "launcher/item_log.h"

#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "basis/cp437.h"
#include "frame/launcher.h"
#include "launcher/system_setting.h"
#include "menudata/menu.h"

namespace zed {

namespace {

double secondsSince(const timespec& start) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

std::string statusText(std::optional<int> code) {
  if (!code) return "could not be started";
  if (*code > 128 && *code < 128 + 65) return "ended by signal " + std::to_string(*code - 128);
  return "exit status " + std::to_string(*code);
}

}  // namespace

SyslogSink::SyslogSink() { ::openlog("zed", LOG_PID, LOG_AUTHPRIV); }
SyslogSink::~SyslogSink() { ::closelog(); }
void SyslogSink::write(int priority, const std::string& message) { ::syslog(priority, "%s", message.c_str()); }

std::string logText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string LoggingStarter::describe(const ProgramLaunch& launch) const {
  return "user " + logText(record_.user) + " menu " + logText(record_.menuFile) + " item \"" + logText(record_.title) +
         "\" directory " + logText(launch.hostDirectory) + " program line \"" +
         logText(cp437ToUtf8(launch.programLine)) + "\"";
}

void LoggingStarter::recordEnd(const std::string& item, const timespec& at, std::optional<int> code) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", secondsSince(at));
  sink_.write(LOG_INFO, "ended: " + item + ": " + statusText(code) + " after " + seconds + " s");
}

std::optional<int> LoggingStarter::start(const ProgramLaunch& launch) {
  std::optional<Running> begun = begin(launch);
  return begun ? finish(*begun) : std::nullopt;
}

std::optional<ProgramStarter::Running> LoggingStarter::begin(const ProgramLaunch& launch) {
  Started started{-1, describe(launch), {}};
  sink_.write(LOG_INFO, "started: " + started.item);
  ::clock_gettime(CLOCK_MONOTONIC, &started.at);
  std::optional<Running> begun = inner_.begin(launch);
  if (!begun || begun->process < 0) {  // not started, or already run to its end
    recordEnd(started.item, started.at, begun ? begun->exitCode : std::nullopt);
    return begun;
  }
  started.process = begun->process;
  running_.push_back(std::move(started));
  return begun;
}

// The launcher's own command of a pipe: the programs it starts are recorded where it runs.
ProgramStarter::Running LoggingStarter::beside(const std::function<int()>& work, const std::vector<int>& notItsOwn) {
  return inner_.beside(work, notItsOwn);
}

std::optional<int> LoggingStarter::finish(const Running& running) {
  std::optional<int> code = inner_.finish(running);
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->process != running.process) continue;
    recordEnd(it->item, it->at, code);
    running_.erase(it);
    break;
  }
  return code;
}

std::string userOfThisRun() {
  Identity who = currentIdentity();
  std::string uid = "uid " + std::to_string(who.uid);
  return who.user.empty() ? uid : who.user + " (" + uid + ")";
}

std::string itemTitle(const std::string& hostMenuFile, int exitCode) {
  std::ifstream in(hostMenuFile, std::ios::binary);
  std::optional<Menu> menu = decodeMenuFile(std::string(std::istreambuf_iterator<char>(in), {}));
  const int number = exitCode - (exitCode >= exitcode::kFirstPausedItem ? 30 : 10);
  if (!menu || number < 1 || number > 20) return "";
  std::string title = menu->item((number - 1) / 2 + 1, (number - 1) % 2 + 1).title;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return cp437ToUtf8(title);
}

}  // namespace zed
