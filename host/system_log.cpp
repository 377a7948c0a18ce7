/*
 * Passes records to syslog; `openlog` and `closelog` act on the whole process, so every
 * `SystemLog` shares one connection.
 */
#include "host/system_log.h"

#include <syslog.h>

namespace zed {

// `write` hands priorities on unconverted, so differing numbers must stop the build.
static_assert(kLogNotice == LOG_NOTICE && kLogInfo == LOG_INFO);

SystemLog::SystemLog() { ::openlog("zed", LOG_PID, LOG_AUTHPRIV); }
SystemLog::~SystemLog() { ::closelog(); }
void SystemLog::write(int priority, const std::string& message) { ::syslog(priority, "%s", message.c_str()); }

}  // namespace zed
