// The system's own setting for zed, a TOML file only root may change (by default /etc/zed/zed.toml): which
// users' menus are locked and whether what they run is logged.
//
//   locked = false                 # true: every user's menu is locked
//   locked_users = ["operator"]    # names or numbers (uid)
//   locked_groups = ["operators"]  # names or numbers (gid)
//   log = false                    # true: every user's items are logged (a locked user's always are)
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zed {

#ifndef ZED_SYSTEM_SETTING
#define ZED_SYSTEM_SETTING "/etc/zed/zed.toml"
#endif
inline constexpr char kSystemSettingPath[] = ZED_SYSTEM_SETTING;

struct SystemSetting {
  bool lockEveryone = false;
  std::set<std::string> lockedUsers;
  std::set<std::string> lockedGroups;
  bool logEveryone = false;
};

struct SystemSettingResult {
  std::optional<SystemSetting> setting;  // nullopt: there is no system setting (or it is not to be trusted)
  std::string error;                     // why the file is not used; empty when it is or there is none
};

// The setting in `text`; `error` says what is wrong (an unknown key, a value of the wrong type).
SystemSettingResult parseSystemSetting(const std::string& text);

// The file at `path`: none when it does not exist. It is used only when it is a regular file (not a link)
// owned by root that no one else may write, in a directory owned by root that no one else may write, and
// readable; otherwise `error` names the file and why.
SystemSettingResult readSystemSetting(const std::string& path);

// Who runs zed, as the setting names users and groups.
struct Identity {
  uid_t uid = 0;
  std::string user;           // the account's name, empty when it has none
  std::vector<gid_t> groups;  // the process's groups and the account's
  std::vector<std::string> groupNames;
};

// Whether `setting` locks the menu of `who`.
bool lockedFor(const SystemSetting& setting, const Identity& who);

// The account's name and groups from the texts of /etc/passwd and /etc/group, with the process's own
// groups `processGroups`.
Identity identityFrom(uid_t uid, const std::vector<gid_t>& processGroups, const std::string& passwdText,
                      const std::string& groupText);

// This process's identity, from /etc/passwd and /etc/group.
Identity currentIdentity();

}  // namespace zed
