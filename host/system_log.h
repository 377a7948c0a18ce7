// The system log: records through syslog(3) under the ident "zed" in the facility authpriv, where the
// records of who did what on a system go and only administrators read them.
#pragma once

#include <string>

namespace zed {

// The priorities zed writes at, as syslog(3) numbers them.
inline constexpr int kLogNotice = 5;
inline constexpr int kLogInfo = 6;

// Opens the log for this process (and closes it when it goes).
class SystemLog {
 public:
  SystemLog();
  ~SystemLog();
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;
  // One record, the message as it is (never a format).
  void write(int priority, const std::string& message);
};

}  // namespace zed
