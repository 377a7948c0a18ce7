// The record of what ran: each item's start and end in the system log (syslog(3), ident "zed", facility
// authpriv, where the records of who did what on a system go and only administrators read them), with the
// user, the menu file, the item's title, its directory and program line, and at the end its exit status
// and how long it ran. Never the item's output.
#pragma once

#include <time.h>

#include <string>
#include <vector>

#include "batch/batch_runner.h"

namespace zed {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One record at a syslog priority (LOG_INFO ...).
  virtual void write(int priority, const std::string& message) = 0;
};

// The system log through syslog(3).
class SyslogSink : public LogSink {
 public:
  SyslogSink();
  ~SyslogSink() override;
  void write(int priority, const std::string& message) override;
};

// What the records of one chosen item share.
struct ItemRecord {
  std::string user;      // "alice (uid 1001)"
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
    std::string item;  // what the records say of it
    timespec at;
  };
  std::string describe(const ProgramLaunch& launch) const;
  void recordEnd(const std::string& item, const timespec& at, std::optional<int> code);

  ProgramStarter& inner_;
  LogSink& sink_;
  ItemRecord record_;
  std::vector<Started> running_;  // begun and not yet finished
};

// A text for a record: control characters (a title or program line could hold any) as \xNN, so that one
// record is one line.
std::string logText(const std::string& text);

// "name (uid N)" for this process, the name from /etc/passwd.
std::string userOfThisRun();

// The title of item `exitCode` (11-50) in the menu file at `hostMenuFile`, UTF-8; "" when it cannot be read.
std::string itemTitle(const std::string& hostMenuFile, int exitCode);

}  // namespace zed
