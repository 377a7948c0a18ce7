/*
 * Builds and parses one-line log records, and wraps a program starter so that each start and end
 * leaves one. LoggingStarter::begin writes the "started" record and keeps in running_ what the end
 * record will need; finish looks that entry up by process number, writes the "ended" record and
 * drops it. Every record is put together by logRecord, which cuts long values and then quotes them
 * through logValue. parseLogRecord undoes the quoting, but what was cut is gone.
 */
#include "launcher/item_log.h"

#include <chrono>
#include <cstdio>

#include "basis/cp437.h"
#include "batch/program_starter.h"
#include "frame/launcher.h"
#include "host/host_process.h"
#include "menudata/menu.h"

namespace zed {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The length of the UTF-8 character at `at`, or 0 when none begins there (a stray or overlong byte, a
// surrogate, past U+10FFFF, cut short).
size_t utf8Length(const std::string& s, size_t at) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
  // byte such as 0x85 matches no case and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char k = static_cast<unsigned char>(s[at + i]);
    if ((k >> 6) != 2) return 0;
    cp = (cp << 6) | (k & 0x3F);
  }
  // The smallest code point that needs n bytes, which refuses overlong forms: C0 AF decodes to
  // 0x2F, below the 0x80 that two bytes must reach.
  static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Needs the nonzero n that utf8Length gave for this position; with n of 2 the second byte is known
// to be there.
bool isControl(const std::string& s, size_t at, size_t n) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  if (n == 1) return c < 0x20 || c == 0x7F;
  return n == 2 && c == 0xC2 && static_cast<unsigned char>(s[at + 1]) < 0xA0;  // C1: U+0080-U+009F
}

// The first `most` bytes of `text` or fewer, ending where a character ends.
std::string cut(const std::string& text, size_t most) {
  size_t at = 0;
  while (at < text.size()) {
    size_t n = utf8Length(text, at);
    // A byte that begins no character counts as one, so the loop moves on through text that is not
    // UTF-8. With `most` at 300, a two-byte character at offset 299 is left out whole and 299
    // bytes remain.
    if (n == 0) n = 1;
    if (at + n > most) break;
    at += n;
  }
  return text.substr(0, at);
}

// Takes upper-case digits only, the form logValue writes; -1 for anything else, so parseLogRecord
// refuses \x0a though it reads \x0A.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SyslogSink::write(int priority, const std::string& message) { log_.write(priority, message); }

std::string logValue(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    size_t n = utf8Length(text, at);
    if (n == 0 || isControl(text, at, n)) {
      // A stray byte has n of 0 and is escaped alone, while a C1 control has both its bytes
      // escaped: C2 85 becomes \xC2\x85.
      for (size_t i = 0; i < std::max<size_t>(n, 1); ++i) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[at + i]));
        out += escape;
      }
      at += std::max<size_t>(n, 1);
      continue;
    }
    if (text[at] == '"' || text[at] == '\\') out += '\\';
    out.append(text, at, n);
    at += n;
  }
  return out + "\"";
}

std::string logRecord(const LogFields& fields) {
  std::string cutKeys, record;
  // A pass of its own, because the list of cut keys is written before the first long field and so
  // must be complete by then. Sizes are taken before escaping, which can make four characters of
  // one byte.
  for (const auto& [key, value] : fields)
    if (value.size() > kMostFieldBytes) cutKeys += (cutKeys.empty() ? "" : " ") + key;
  for (const auto& [key, value] : fields) {
    if (!cutKeys.empty() && value.size() > kMostFieldBytes) {
      record += (record.empty() ? "" : " ") + std::string("cut=") + logValue(cutKeys);
      // Emptying the list keeps the cut field from being written again before the next long value.
      cutKeys.clear();
    }
    record += (record.empty() ? "" : " ") + key + "=" + logValue(cut(value, kMostFieldBytes));
  }
  return record;
}

// Stops at the first departure from the form and returns nothing of what it had read by then. An
// empty record is not an error: it gives an empty list. A repeated key is kept as a further field,
// in its place.
std::optional<LogFields> parseLogRecord(const std::string& record) {
  LogFields fields;
  size_t at = 0;
  while (at < record.size()) {
    const size_t eq = record.find('=', at);
    // Refuses a missing or empty key and an unquoted value; the size test comes before the look at
    // the byte after '='.
    if (eq == std::string::npos || eq == at || eq + 1 >= record.size() || record[eq + 1] != '"') return std::nullopt;
    const std::string key = record.substr(at, eq - at);
    if (key.find_first_of(" \"\\") != std::string::npos) return std::nullopt;
    std::string value;
    size_t i = eq + 2;
    for (;; ++i) {
      if (i >= record.size()) return std::nullopt;
      const char c = record[i];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (i + 1 >= record.size()) return std::nullopt;
      const char e = record[++i];
      if (e == '"' || e == '\\') {
        value += e;
      } else if (e == 'x' && i + 2 < record.size() && hexValue(record[i + 1]) >= 0 && hexValue(record[i + 2]) >= 0) {
        value += static_cast<char>(hexValue(record[i + 1]) * 16 + hexValue(record[i + 2]));
        // Leaves i on the second hex digit; the loop's own ++i then steps past it.
        i += 2;
      } else {
        return std::nullopt;
      }
    }
    fields.emplace_back(key, value);
    at = i + 1;
    if (at < record.size()) {
      if (record[at] != ' ') return std::nullopt;
      ++at;
    }
  }
  return fields;
}

// These fields can be long, so both records put them last. The program line is held in CP437 and
// is converted here, since logValue would otherwise escape its accented letters as bytes that are
// not UTF-8.
LogFields LoggingStarter::describe(const ProgramLaunch& launch) const {
  return {{"item", record_.title},
          {"menu", record_.menuFile},
          {"directory", launch.hostDirectory},
          {"program", cp437ToUtf8(launch.programLine)}};
}

namespace {

LogFields whoFields(const std::string& event, const std::string& user, unsigned uid) {
  return {{"event", event}, {"user", user}, {"uid", std::to_string(uid)}};
}

}  // namespace

// No code means the program never started, and a nonzero signal takes precedence over the code. A
// program that itself exits with 130 has signal 0 and is recorded as an exit.
void LoggingStarter::recordEnd(const Started& started, std::optional<int> code, int signal) {
  LogFields fields = whoFields("ended", record_.user, record_.uid);
  if (!code) {
    fields.emplace_back("status", "not started");
  } else if (signal) {
    fields.emplace_back("status", "signal");
    fields.emplace_back("signal", std::to_string(signal));
  } else {
    fields.emplace_back("status", "exit");
    fields.emplace_back("code", std::to_string(*code));
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", secondsSince(started.at));
  fields.emplace_back("seconds", seconds);
  fields.insert(fields.end(), started.item.begin(), started.item.end());
  sink_.write(kLogInfo, logRecord(fields));
}

// Goes through this class's own begin and finish, so both records are written there. When nothing
// began, begin has already recorded the end.
std::optional<int> LoggingStarter::start(const ProgramLaunch& launch) {
  std::optional<Running> begun = begin(launch);
  return begun ? finish(*begun) : std::nullopt;
}

std::optional<ProgramStarter::Running> LoggingStarter::begin(const ProgramLaunch& launch) {
  Started started{-1, describe(launch), {}};
  LogFields fields = whoFields("started", record_.user, record_.uid);
  fields.insert(fields.end(), started.item.begin(), started.item.end());
  // Written before the program is tried, so a failed start also leaves a pair of records.
  sink_.write(kLogInfo, logRecord(fields));
  // Read after the record is written, so the seconds leave out the time the sink took.
  started.at = std::chrono::steady_clock::now();
  std::optional<Running> begun = inner_.begin(launch);
  if (!begun || begun->process < 0) {  // not started, or already run to its end
    recordEnd(started, begun ? begun->exitCode : std::nullopt, 0);
    return begun;
  }
  started.process = begun->process;
  // Only programs with a process number of 0 or more are kept here; the others had their end
  // recorded above.
  running_.push_back(std::move(started));
  return begun;
}

// The launcher's own command of a pipe: the programs it starts are recorded where it runs.
ProgramStarter::Running LoggingStarter::beside(const std::function<int()>& work, const std::vector<int>& notItsOwn) {
  return inner_.beside(work, notItsOwn);
}

std::optional<int> LoggingStarter::finish(const Running& running) {
  std::optional<int> code = inner_.finish(running);
  const int signal = code ? signalThatEnded(running.process) : 0;
  // A run that had already ended in begin has no entry here, so finishing it writes no second end
  // record. The erase makes `it` invalid, hence the break at once.
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->process != running.process) continue;
    recordEnd(*it, code, signal);
    running_.erase(it);
    break;
  }
  return code;
}

// With an empty `file` the owner and mode are left out too, as they would describe nothing. The
// reason goes last, after the short fields.
void logRefusal(LogSink& sink, const std::string& user, unsigned uid, const std::string& why, const std::string& file,
                unsigned owner, unsigned mode) {
  LogFields fields = whoFields("refused", user, uid);
  if (!file.empty()) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    fields.emplace_back("owner", std::to_string(owner));
    fields.emplace_back("mode", octal);
    fields.emplace_back("file", file);
  }
  fields.emplace_back("why", why);
  sink.write(kLogNotice, logRecord(fields));
}

std::string itemTitle(const std::string& menuFileBytes, int exitCode) {
  std::optional<Menu> menu = decodeMenuFile(menuFileBytes);
  // Paused items have codes 20 higher, so either subtraction gives a number from 1 to 20, counted
  // two to a row: 12 gives 2, which is item(1, 2), and 49 gives 19, which is item(10, 1).
  const int number = exitCode - (exitCode >= exitcode::kFirstPausedItem ? 30 : 10);
  if (!menu || number < 1 || number > 20) return "";
  std::string title = menu->item((number - 1) / 2 + 1, (number - 1) % 2 + 1).title;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return cp437ToUtf8(title);
}

}  // namespace zed
