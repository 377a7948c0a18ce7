// Any bytes as the system setting, and as the values of a log record: the setting's reader never fails
// otherwise than by refusing, and what it accepts resolves and decides without fault; a record made of any
// values reads back as the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/item_log.h"
#include "launcher/system_setting.h"

using namespace zed;

namespace {

// Everyone named is someone, with an id of their own; "nobody" is no one.
AccountDirectory fakeAccounts() {
  auto account = [](const std::string& name) {
    Found<Account> f;
    if (name != "nobody") f.value = Account{static_cast<uid_t>(name.size() + 1000), 100, name, "/home", "/bin/sh"};
    return f;
  };
  return {account,
          [](uid_t uid) {
            return Found<Account>{Account{uid, 100, "u", "/", "/bin/sh"}, ""};
          },
          [](const std::string& name) {
            return Found<gid_t>{static_cast<gid_t>(name.size() + 2000), ""};
          },
          [](gid_t) {
            return Found<std::string>{std::string("g"), ""};
          }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SystemSettingResult r = parseSystemSetting(text);
  if (r.setting && resolveAccounts(*r.setting, fakeAccounts()).empty()) {
    std::string error;
    Identity who = identityOf(
        1003, {100, 2009}, fakeAccounts(), [](const Account& a) { return std::vector<gid_t>{a.gid}; }, error);
    lockedFor(*r.setting, who);
    MenuRules rules = rulesFor(*r.setting, who);
    if (rules.idleLogoutSeconds && *rules.idleLogoutSeconds < 0) abort();
  }
  const LogFields fields{{"event", "started"}, {"item", text.substr(0, size / 2)}, {"program", text.substr(size / 2)}};
  std::optional<LogFields> back = parseLogRecord(logRecord(fields));
  if (!back || back->size() != fields.size()) abort();
  for (size_t i = 0; i < fields.size(); ++i)
    if ((*back)[i].first != fields[i].first ||
        (fields[i].second.size() <= kMostFieldBytes && (*back)[i].second != fields[i].second))
      abort();
  return 0;
}
