/*
 * Turns the TOML text of the system's setting into a SystemSetting and answers from it who is
 * locked and which menu rules they get. readSystemSetting passes the file's text to
 * parseSystemSetting, whose helpers each fill a part of one setting and report the first fault
 * through a shared error string. resolveAccounts has to run before lockedFor and rulesFor, which
 * compare ids and pass over an account without one. identityOf builds the other side of that
 * comparison, with its groups sorted for the binary search.
 */
#include "launcher/system_setting.h"

#include <toml++/toml.h>
#include <algorithm>

#include "host/root_placed.h"
#include "menudata/toml_shield.h"

namespace zed {

namespace {

// One week, 604800 seconds. rulesOf compares the 64-bit value with it before the cast to int, so
// the cast cannot lose anything.
constexpr int kMostIdleSeconds = 7 * 24 * 3600;

bool isDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A text that is not all digits keeps an empty id for resolveAccounts to fill in; "1002" gets id
// 1002 here. Digits outside the range of an id set `error`, with `where` as its start, and return
// nullopt.
std::optional<AccountName> accountNameOf(const std::string& text, std::string& error, const std::string& where) {
  if (!isDigits(text)) return AccountName{text, std::nullopt};
  std::optional<uint32_t> id = accountId(text);
  if (!id) {
    error = where + ": " + text + " is no id (ids run from 0 to 4294967294)";
    return std::nullopt;
  }
  return AccountName{text, id};
}

// A user or group written as a name or a number (a string of digits is a number: names are not all digits).
std::optional<AccountName> accountNameOf(const toml::node& node, std::string& error, const std::string& where) {
  // The number is written back in decimal, so 1001, 0x3E9 and "1001" all give the same
  // AccountName.
  if (node.is_integer()) {
    const int64_t value = *node.value<int64_t>();
    // The 64-bit value is passed whole: narrowed to 32 bits first, 4294967296 would become 0,
    // root's group.
    std::optional<uint32_t> id = accountId(static_cast<long long>(value));
    if (!id) {
      error = where + ": " + std::to_string(value) + " is no id (ids run from 0 to 4294967294)";
      return std::nullopt;
    }
    return AccountName{std::to_string(value), id};
  }
  if (!node.is_string()) {
    error = where + " is to be a list of names or numbers";
    return std::nullopt;
  }
  return accountNameOf(unshieldedFromToml(*node.value<std::string>()), error, where);
}

// Appends to `out` as it goes, so after a bad element the earlier ones are already in it;
// parseSystemSetting then returns without its setting. An empty list adds nothing and is accepted.
bool namesOf(const toml::node& node, std::vector<AccountName>& out, std::string& error, const std::string& key) {
  const toml::array* list = node.as_array();
  if (!list) {
    error = key + " is to be a list of names or numbers";
    return false;
  }
  for (const toml::node& element : *list) {
    std::optional<AccountName> name = accountNameOf(element, error, key);
    if (!name) return false;
    out.push_back(*name);
  }
  return true;
}

// A menu file's host path: absolute, its name NAME.ZDL as the menu program is given it (1-8 letters in upper
// case, digits, - or _).
bool isMenuPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return false;
  const std::string name = path.substr(slash + 1);
  // 5 to 12 characters are a name of 1 to 8 and the 4 of .ZDL: DEFLTMNU.ZDL has 12,
  // TOOLONGNAME.ZDL has 15 and is refused. The length is tested first because size() - 4 would
  // wrap around on a name shorter than 4.
  if (name.size() < 5 || name.size() > 12 || name.substr(name.size() - 4) != ".ZDL") return false;
  return name.substr(0, name.size() - 4).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
         std::string::npos;
}

// `menu` and `idle_logout` of a table; `others` says whether other keys are the caller's.
bool rulesOf(const std::string& key, const toml::node& node, MenuRules& rules, std::string& error,
             const std::string& where) {
  if (key == "menu") {
    std::optional<std::string> menu = node.value<std::string>();
    if (menu) menu = unshieldedFromToml(*menu);
    if (!node.is_string() || !isMenuPath(*menu)) {
      error = where +
              "menu is to be the absolute path of a menu file NAME.ZDL (NAME: 1 to 8 capital letters, "
              "digits, - or _)";
      return false;
    }
    rules.menu = *menu;
    return true;
  }
  if (key == "idle_logout") {
    // value<int64_t>() also converts a whole float, so the type test is what refuses 900.0; it
    // also keeps the dereferences from an empty optional.
    if (!node.is_integer() || *node.value<int64_t>() < 0 || *node.value<int64_t>() > kMostIdleSeconds) {
      error = where + "idle_logout is to be a number of seconds from 0 (never) to " + std::to_string(kMostIdleSeconds);
      return false;
    }
    rules.idleLogoutSeconds = static_cast<int>(*node.value<int64_t>());
    return true;
  }
  error = "unknown key " + where + key;
  return false;
}

// The tables of [users] or [groups], in the order they are written (toml++ keeps a table's keys sorted).
bool tablesOf(const toml::node& node, const std::string& kind, std::vector<std::pair<AccountName, MenuRules>>& out,
              std::string& error) {
  const toml::table* tables = node.as_table();
  if (!tables) {
    error = kind + " is to be tables, [" + kind + ".NAME]";
    return false;
  }
  std::vector<std::pair<toml::source_position, std::pair<AccountName, MenuRules>>> found;
  for (auto&& [key, value] : *tables) {
    const std::string name(unshieldedFromToml(key.str()));
    const std::string where = kind + "." + name + ".";
    const toml::table* table = value.as_table();
    if (!table) {
      error = where.substr(0, where.size() - 1) + " is to be a table";
      return false;
    }
    std::optional<AccountName> account = accountNameOf(name, error, kind);
    if (!account) return false;
    MenuRules rules;
    for (auto&& [field, v] : *table)
      if (!rulesOf(std::string(field.str()), v, rules, error, where)) return false;
    found.push_back({key.source().begin, {*account, rules}});
  }
  // The column decides between tables on one line, as in users = {b = {}, a = {}}, where b stays
  // first.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.line != b.first.line ? a.first.line < b.first.line : a.first.column < b.first.column;
  });
  for (auto& f : found) out.push_back(std::move(f.second));
  return true;
}

bool isVariableName(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

bool environmentOf(const toml::node& node, SystemSetting& setting, std::string& error) {
  const toml::table* table = node.as_table();
  if (!table) {
    error = "environment is to be a table of NAME = \"value\"";
    return false;
  }
  for (auto&& [key, value] : *table) {
    const std::string name(unshieldedFromToml(key.str()));
    if (!isVariableName(name) || !value.is_string()) {
      error = "environment." + name + " is to be a variable name with a text value";
      return false;
    }
    // What zed tells the menu program is zed's own to set.
    if (name == "ZDCT" || name == "RTMS" || name.rfind("ZED_", 0) == 0) {
      error = "environment." + name + " is zed's own";
      return false;
    }
    const std::string text = unshieldedFromToml(*value.value<std::string>());
    // A TOML escape can put a NUL in a text, and an environment string ends at its first NUL, so
    // the rest would be lost.
    if (text.find('\0') != std::string::npos) {
      error = "environment." + name + " holds a NUL";
      return false;
    }
    setting.environment.emplace_back(name, text);
  }
  return true;
}

bool drivesOf(const toml::node& node, SystemSetting& setting, std::string& error) {
  const toml::table* table = node.as_table();
  if (!table) {
    error = "drives is to be a table of LETTER = \"/directory\"";
    return false;
  }
  for (auto&& [key, value] : *table) {
    std::string letter(unshieldedFromToml(key.str()));
    std::optional<std::string> dir = value.value<std::string>();
    if (dir) dir = unshieldedFromToml(*dir);
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z')) ||
        !value.is_string() || dir->empty() || (*dir)[0] != '/') {
      error = "drives." + letter + " is to be a drive letter with an absolute directory";
      return false;
    }
    // Clearing bit 0x20 makes an ASCII letter upper case: d, 0x64, becomes D, 0x44.
    setting.drives[static_cast<char>(letter[0] & ~0x20)] = *dir;
  }
  return true;
}

}  // namespace

SystemSettingResult parseSystemSetting(const std::string& text) {
  SystemSettingResult result;
  int line = 0;
  // shieldedForToml rewrites the text before toml++ sees it, so names and values kept from the
  // parse go through unshieldedFromToml; on failure it gives the line in `line`.
  std::optional<std::string> shield = shieldedForToml(text, line);
  if (!shield) {
    result.error = "line " + std::to_string(line) + ": a private-use character zed cannot read";
    return result;
  }
  toml::parse_result parsed = toml::parse(*shield);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    result.error =
        "line " + std::to_string(e.source().begin.line) + ": not TOML: " + unshieldedFromToml(e.description());
    return result;
  }
  SystemSetting setting;
  std::string& error = result.error;
  // toml++ hands out the keys sorted, so of several faults the one reported is the first by key,
  // not by line.
  for (auto&& [key, node] : parsed.table()) {
    const std::string name(unshieldedFromToml(key.str()));
    bool fits = true;
    if (name == "locked" || name == "log") {
      fits = node.is_boolean();
      if (fits) (name == "locked" ? setting.lockEveryone : setting.logEveryone) = *node.value<bool>();
      if (!fits) error = name + " is to be true or false";
    } else if (name == "locked_users" || name == "locked_groups") {
      fits = namesOf(node, name == "locked_users" ? setting.lockedUsers : setting.lockedGroups, error, name);
    } else if (name == "users" || name == "groups") {
      fits = tablesOf(node, name, name == "users" ? setting.userRules : setting.groupRules, error);
    } else if (name == "environment") {
      fits = environmentOf(node, setting, error);
    } else if (name == "drives") {
      fits = drivesOf(node, setting, error);
    } else {
      fits = rulesOf(name, node, setting.rules, error, "");
    }
    if (!fits) return result;
  }
  // The setting is handed over only here, after every key fitted, so a result with an error has no
  // setting. An empty text gets here too and gives the defaults.
  result.setting = setting;
  return result;
}

SystemSettingResult readSystemSetting(const std::string& path) {
  SystemSettingResult result;
  std::string why;
  bool missing = false;
  std::optional<std::string> text = readRootPlaced(path, why, &missing, 1 << 20);
  if (!text) {
    // A missing file leaves both the setting and the error empty, which is how a caller tells it
    // from a file that is refused.
    if (!missing) result.error = why;
    return result;
  }
  result = parseSystemSetting(*text);
  if (!result.error.empty()) result.error = path + ": " + result.error;
  return result;
}

AccountDirectory systemAccounts() {
  return AccountDirectory{
      [](const std::string& name) { return accountNamed(name); }, [](uid_t uid) { return accountWithId(uid); },
      [](const std::string& name) { return groupNamed(name); }, [](gid_t gid) { return groupNameOf(gid); }};
}

// Fills in ids in place and stops at the first failure, so the accounts before it already have
// theirs. An account that has an id is looked up only to see that it exists.
std::string resolveAccounts(SystemSetting& setting, const AccountDirectory& accounts) {
  auto user = [&](AccountName& a, const std::string& where) -> std::string {
    if (a.id) {
      Found<Account> found = accounts.userWithId(*a.id);
      // The error is read before the value: a lookup that failed is not an answer that there is no
      // such user.
      if (!found.error.empty()) return found.error;
      return found.value ? "" : where + " names uid " + a.written + ", which is no user of this system";
    }
    Found<Account> found = accounts.userNamed(a.written);
    if (!found.error.empty()) return found.error;
    if (!found.value) return where + " names \"" + a.written + "\", who is no user of this system";
    a.id = found.value->uid;
    return "";
  };
  auto group = [&](AccountName& a, const std::string& where) -> std::string {
    if (a.id) {
      Found<std::string> found = accounts.groupWithId(*a.id);
      if (!found.error.empty()) return found.error;
      return found.value ? "" : where + " names gid " + a.written + ", which is no group of this system";
    }
    Found<gid_t> found = accounts.groupNamed(a.written);
    if (!found.error.empty()) return found.error;
    if (!found.value) return where + " names \"" + a.written + "\", which is no group of this system";
    a.id = *found.value;
    return "";
  };
  for (AccountName& a : setting.lockedUsers)
    if (std::string e = user(a, "locked_users"); !e.empty()) return e;
  for (AccountName& a : setting.lockedGroups)
    if (std::string e = group(a, "locked_groups"); !e.empty()) return e;
  for (auto& [a, rules] : setting.userRules)
    if (std::string e = user(a, "[users." + a.written + "]"); !e.empty()) return e;
  for (auto& [a, rules] : setting.groupRules)
    if (std::string e = group(a, "[groups." + a.written + "]"); !e.empty()) return e;
  return "";
}

// An empty `error` with no account means the uid belongs to no one; such a user can still match
// through the process's groups. A failed lookup returns an Identity too, so the caller has to look
// at `error`.
Identity identityOf(uid_t uid, const std::vector<gid_t>& processGroups, const AccountDirectory& accounts,
                    const std::function<std::vector<gid_t>(const Account&)>& groupsOfAccount, std::string& error) {
  Identity who;
  who.uid = uid;
  who.groups = processGroups;
  Found<Account> found = accounts.userWithId(uid);
  error = found.error;
  who.account = found.value;
  if (who.account) {
    std::vector<gid_t> more = groupsOfAccount(*who.account);
    who.groups.insert(who.groups.end(), more.begin(), more.end());
  }
  // inGroups searches by halves and unique drops only neighbours, so both need the order. Process
  // groups {1001} and account groups {1001, 2000, 2001} become {1001, 2000, 2001}.
  std::sort(who.groups.begin(), who.groups.end());
  who.groups.erase(std::unique(who.groups.begin(), who.groups.end()), who.groups.end());
  return who;
}

namespace {

// Needs who.groups in ascending order, as identityOf leaves it. A group without an id matches no
// one.
bool inGroups(const Identity& who, const AccountName& group) {
  return group.id && std::binary_search(who.groups.begin(), who.groups.end(), static_cast<gid_t>(*group.id));
}

}  // namespace

// One match is enough. A user's or group's rules table does not lock: [users.ann] alone leaves
// ann's menu unlocked.
bool lockedFor(const SystemSetting& setting, const Identity& who) {
  if (setting.lockEveryone) return true;
  for (const AccountName& u : setting.lockedUsers)
    if (u.id && *u.id == who.uid) return true;
  for (const AccountName& g : setting.lockedGroups)
    if (inGroups(who, g)) return true;
  return false;
}

MenuRules rulesFor(const SystemSetting& setting, const Identity& who) {
  MenuRules rules;
  // Fills only fields still unset, so the order of the calls is the order of precedence. An idle
  // time of 0 counts as set: a user's 0 is not replaced by a top-level 900.
  auto take = [&](const MenuRules& r) {
    if (!rules.menu) rules.menu = r.menu;
    if (!rules.idleLogoutSeconds) rules.idleLogoutSeconds = r.idleLogoutSeconds;
  };
  for (const auto& [u, r] : setting.userRules)
    if (u.id && *u.id == who.uid) take(r);
  for (const auto& [g, r] : setting.groupRules)
    if (inGroups(who, g)) take(r);
  take(setting.rules);
  return rules;
}

}  // namespace zed
