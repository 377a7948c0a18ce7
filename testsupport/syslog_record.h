// Reading what zed wrote to the system log, for the tests of the log of what ran.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zed {

// "1.250 s": the seconds an item ran, with three decimals.
inline bool isDuration(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == 0 || dot == std::string::npos || text.size() != dot + 6 || text.compare(dot + 4, 2, " s") != 0)
    return false;
  const std::string digits = text.substr(0, dot) + text.substr(dot + 1, 3);
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// The message of a syslog record from zed in authpriv at info or notice ("<86>", "<85>": the facility 10
// times 8 plus the priority 6 or 5), after "zed[PID]: "; nullopt for any other record. `pid` 0: any process.
inline std::optional<std::string> zedMessage(const std::string& record, pid_t pid = 0) {
  if (record.rfind("<86>", 0) != 0 && record.rfind("<85>", 0) != 0) return std::nullopt;
  const size_t ident = record.find(" zed[");
  const size_t close = ident == std::string::npos ? ident : record.find("]: ", ident);
  if (close == std::string::npos) return std::nullopt;
  const std::string number = record.substr(ident + 5, close - ident - 5);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (pid != 0 && number != std::to_string(pid)) return std::nullopt;
  return record.substr(close + 3);
}

}  // namespace zed
