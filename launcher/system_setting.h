// The system's own setting for zed, a TOML file root placed (by default /etc/zed/zed.toml): which users'
// menus are locked, which menu each locked user gets, what their items' environment holds, when an idle
// menu ends the session, and whether what is run is logged.
//
//   locked = false                       # true: every user's menu is locked
//   locked_users = ["op", 1001]          # user names or uids
//   locked_groups = ["operators"]        # group names or gids
//   log = false                          # true: every user's items are logged (a locked user's always are)
//   menu = "/etc/zed/menus/DEFLTMNU.ZDL" # a locked user's menu
//   idle_logout = 900                    # seconds without a key on the menu before the session ends; 0: never
//   [environment]                        # for a locked user's items, over the login's basics
//   PATH = "/usr/local/bin:/usr/bin:/bin"
//   [drives]                             # a locked user's drives (else C: is /)
//   C = "/"
//   [users.op]                           # menu and idle_logout for one user ...
//   [groups.operators]                   # ... or the members of a group: the user's table first, then the
//                                        # groups' in the order written, then the top level
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/accounts.h"

namespace zed {

#ifndef ZED_SYSTEM_SETTING
#define ZED_SYSTEM_SETTING "/etc/zed/zed.toml"
#endif
inline constexpr char kSystemSettingPath[] = ZED_SYSTEM_SETTING;

// A user or group as the setting names it: `id` is known once the name is resolved (or it was a number).
struct AccountName {
  std::string written;  // as written: a name, or the number
  std::optional<uint32_t> id;
  bool operator==(const AccountName& o) const { return written == o.written && id == o.id; }
};

// What a user's, a group's or the top-level table says of the menu; unset fields are taken from the next.
struct MenuRules {
  std::optional<std::string> menu;       // host path of the menu file NAME.ZDL
  std::optional<int> idleLogoutSeconds;  // 0: never
};

struct SystemSetting {
  bool lockEveryone = false;
  std::vector<AccountName> lockedUsers;
  std::vector<AccountName> lockedGroups;
  bool logEveryone = false;
  MenuRules rules;
  std::vector<std::pair<AccountName, MenuRules>> userRules;   // in the order written
  std::vector<std::pair<AccountName, MenuRules>> groupRules;  // in the order written
  std::vector<std::pair<std::string, std::string>> environment;
  std::map<char, std::string> drives;
};

struct SystemSettingResult {
  std::optional<SystemSetting> setting;  // nullopt: there is none (or it is not to be trusted)
  std::string error;                     // why the file is not used; empty when it is or there is none
};

// The setting in `text`; `error` says what is wrong (an unknown key, a value of the wrong type or range).
SystemSettingResult parseSystemSetting(const std::string& text);

// The file at `path` when root placed it (host/root_placed.h): none when it does not exist; otherwise
// `error` names the file and why it is not used.
SystemSettingResult readSystemSetting(const std::string& path);

// Where users and groups are looked up: the system's name services, or a test's table.
struct AccountDirectory {
  std::function<Found<Account>(const std::string&)> userNamed;
  std::function<Found<Account>(uid_t)> userWithId;
  std::function<Found<gid_t>(const std::string&)> groupNamed;
  std::function<Found<std::string>(gid_t)> groupWithId;
};
AccountDirectory systemAccounts();

// Gives every user and group the setting names its id, and checks that each number is someone's: "" or
// what resolves to no one (the setting is then not used, and zed does not start).
std::string resolveAccounts(SystemSetting& setting, const AccountDirectory& accounts);

// Who runs zed, as the setting names users and groups.
struct Identity {
  uid_t uid = 0;
  std::optional<Account> account;  // none when the uid has no account
  std::vector<gid_t> groups;       // the process's groups and the account's
};

// The identity of `uid` with the process's own groups `processGroups`; `error` when it cannot be looked up.
Identity identityOf(uid_t uid, const std::vector<gid_t>& processGroups, const AccountDirectory& accounts,
                    const std::function<std::vector<gid_t>(const Account&)>& groupsOfAccount, std::string& error);

// Whether `setting` (resolved) locks the menu of `who`.
bool lockedFor(const SystemSetting& setting, const Identity& who);

// The rules for `who`: each field from the user's table, else the first group's of the groups written
// that `who` is in, else the top level's.
MenuRules rulesFor(const SystemSetting& setting, const Identity& who);

}  // namespace zed
