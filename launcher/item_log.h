// The record of what ran and of what was refused: each item's start and end in the system log (syslog(3),
// ident "zed", facility authpriv, where the records of who did what on a system go and only administrators
// read them), and each refusal of a locked menu. Never an item's output.
//
// A record is fields KEY="VALUE" separated by blanks, each value quoted with \" and \\ for a quote and a
// backslash, and \xNN for each byte of a control character (C0, DEL, C1) or of what is not UTF-8, so that a
// record is one line with one reading. The short fields and the status come first and the long ones after,
// each long one cut to kMostFieldBytes, so that a system log that cuts long lines keeps what matters.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_runner.h"
#include "host/system_log.h"

namespace zed {

using LogFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr size_t kMostFieldBytes = 300;

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One record at a syslog priority (kLogInfo ...).
  virtual void write(int priority, const std::string& message) = 0;
};

// The system log through syslog(3).
class SyslogSink : public LogSink {
 public:
  void write(int priority, const std::string& message) override;

 private:
  SystemLog log_;
};

// The record of `fields`, in their order; a long value (past kMostFieldBytes) is cut at a character and its
// key is listed in a field cut="KEY ..." placed before the first long field.
std::string logRecord(const LogFields& fields);

// The fields of a record as logRecord writes it, values unescaped; nullopt for text that is not one.
std::optional<LogFields> parseLogRecord(const std::string& record);

// A value as a record holds it, quoted and escaped.
std::string logValue(const std::string& text);

// What the records of one chosen item share.
struct ItemRecord {
  std::string user;  // the account's name, "" without one
  unsigned uid = 0;
  std::string menuFile;  // the host path of the menu file
  std::string title;     // the item's title, UTF-8
};

// Starts each program through `inner` and records its start and end in `sink`; the programs of a pipe
// too, each side by side with the others as `inner` runs them.
class LoggingStarter : public ProgramStarter {
 public:
  LoggingStarter(ProgramStarter& inner, LogSink& sink, ItemRecord record)
      : inner_(inner), sink_(sink), record_(std::move(record)) {}
  std::optional<int> start(const ProgramLaunch& launch) override;
  std::optional<Running> begin(const ProgramLaunch& launch) override;
  Running beside(const std::function<int()>& work, const std::vector<int>& notItsOwn) override;
  std::optional<int> finish(const Running& running) override;

 private:
  struct Started {
    int process;
    LogFields item;  // what the records say of it, after the status
    std::chrono::steady_clock::time_point at;
  };
  LogFields describe(const ProgramLaunch& launch) const;
  void recordEnd(const Started& started, std::optional<int> code, int signal);

  ProgramStarter& inner_;
  LogSink& sink_;
  ItemRecord record_;
  std::vector<Started> running_;  // begun and not yet finished
};

// A refusal of a locked menu, with the user it concerns: event="refused" and why.
// `file`, when not empty, is the file or directory refused, with its owner and mode (octal).
void logRefusal(LogSink& sink, const std::string& user, unsigned uid, const std::string& why,
                const std::string& file = "", unsigned owner = 0, unsigned mode = 0);

// The title of item `exitCode` (11-50) in the menu file `bytes`, UTF-8; "" when there is none.
std::string itemTitle(const std::string& menuFileBytes, int exitCode);

}  // namespace zed
