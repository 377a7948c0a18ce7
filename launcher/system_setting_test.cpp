/*
 * Checks the setting from text to answer: what parseSystemSetting accepts and how it words a
 * refusal, what readSystemSetting asks of the file, how resolveAccounts gives ids, and whom
 * lockedFor and rulesFor pick. Tables of cases, each with its expected result, run in loops. The
 * file test changes owners and modes under a private mount and can be skipped. The account tests
 * use a table, Accounts, through the same AccountDirectory the program fills from the system, and
 * resolve a parsed setting before asking it about users and groups.
 */
#include "launcher/system_setting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "testsupport/mount_namespace.h"

namespace zed {

namespace {

TEST(SystemSetting, TheKeysAndWhatIsWrongWithThem) {
  SystemSettingResult r = parseSystemSetting(
      "locked = false\nlocked_users = [\"op\", 1001, \"1002\"]\nlocked_groups = [\"operators\"]\nlog = true\n"
      "menu = \"/etc/zed/menus/DEFLTMNU.ZDL\"\nidle_logout = 900\n"
      "[environment]\nPATH = \"/opt/tasks/bin:/usr/bin:/bin\"\n[drives]\nC = \"/\"\nd = \"/srv\"\n"
      "[users.op]\nidle_logout = 60\n[groups.operators]\nmenu = \"/etc/zed/menus/OPS.ZDL\"\n");
  ASSERT_TRUE(r.setting) << r.error;
  const SystemSetting& s = *r.setting;
  EXPECT_FALSE(s.lockEveryone);
  EXPECT_TRUE(s.logEveryone);
  // A number and a string of digits have their ids from the parser; a name has none until
  // resolveAccounts runs.
  EXPECT_EQ(s.lockedUsers, (std::vector<AccountName>{{"op", std::nullopt}, {"1001", 1001u}, {"1002", 1002u}}));
  EXPECT_EQ(s.lockedGroups, (std::vector<AccountName>{{"operators", std::nullopt}}));
  EXPECT_EQ(s.rules.menu, "/etc/zed/menus/DEFLTMNU.ZDL");
  EXPECT_EQ(s.rules.idleLogoutSeconds, 900);
  EXPECT_EQ(s.environment,
            (std::vector<std::pair<std::string, std::string>>{{"PATH", "/opt/tasks/bin:/usr/bin:/bin"}}));
  EXPECT_EQ(s.drives, (std::map<char, std::string>{{'C', "/"}, {'D', "/srv"}}));
  ASSERT_EQ(s.userRules.size(), 1u);
  EXPECT_EQ(s.userRules[0].second.idleLogoutSeconds, 60);
  EXPECT_FALSE(s.userRules[0].second.menu);
  ASSERT_EQ(s.groupRules.size(), 1u);
  EXPECT_EQ(s.groupRules[0].second.menu, "/etc/zed/menus/OPS.ZDL");
  // An empty text is a setting with its defaults, unlike a missing file, which gives no setting at
  // all.
  EXPECT_TRUE(parseSystemSetting("").setting);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"locked = 1\n", "locked is to be true or false"},
      {"log = \"yes\"\n", "log is to be true or false"},
      {"locked_users = \"op\"\n", "locked_users is to be a list of names or numbers"},
      {"locked_groups = [true]\n", "locked_groups is to be a list of names or numbers"},
      // Past the range of an id: never wrapped (to gid 0) nor thrown.
      {"locked_groups = [4294967296]\n", "locked_groups: 4294967296 is no id"},
      {"locked_users = [4294967295]\n", "locked_users: 4294967295 is no id"},
      {"locked_users = [-1]\n", "locked_users: -1 is no id"},
      {"locked_users = [\"99999999999999999999999\"]\n", "locked_users: 99999999999999999999999 is no id"},
      {"[groups.4294967296]\nmenu = \"/m/A.ZDL\"\n", "groups: 4294967296 is no id"},
      {"lock = true\n", "unknown key lock"},
      {"[users.op]\nlocked = true\n", "unknown key users.op.locked"},
      {"[users]\nop = 1\n", "users.op is to be a table"},
      {"menu = \"menus/A.ZDL\"\n", "menu is to be the absolute path of a menu file NAME.ZDL"},
      {"menu = \"/etc/zed/menus/a.zdl\"\n", "menu is to be the absolute path"},
      {"menu = \"/etc/zed/menus/TOOLONGNAME.ZDL\"\n", "menu is to be the absolute path"},
      {"[groups.ops]\nmenu = \"/etc/zed/A B.ZDL\"\n", "groups.ops.menu is to be the absolute path"},
      {"idle_logout = -5\n", "idle_logout is to be a number of seconds"},
      {"idle_logout = \"10\"\n", "idle_logout is to be a number of seconds"},
      {"[environment]\nZED_DRIVE_C = \"/home/op\"\n", "environment.ZED_DRIVE_C is zed's own"},
      {"[environment]\nPATH = 1\n", "environment.PATH is to be a variable name with a text value"},
      {"[drives]\nCD = \"/\"\n", "drives.CD is to be a drive letter with an absolute directory"},
      {"[drives]\nD = \"srv\"\n", "drives.D is to be a drive letter with an absolute directory"},
      {"locked = \n", "line 1: not TOML"},
      // Letters toml++'s table of blanks misses, outside a string, are refused as any stray text is.
      {"locked = true ж\n", "line 1: not TOML"},
      {"[groups.ops]\nmenu = \"/m/A.ZDL\" 、\n", "line 2: not TOML"},
      {"locked = true # \U000F0001\n", "line 1: a private-use character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SystemSettingResult bad = parseSystemSetting(c.text);
    EXPECT_FALSE(bad.setting);
    // rfind from position 0 matches only at the start, so this is a test for a prefix. It leaves
    // toml++'s own wording after "not TOML" free.
    EXPECT_EQ(bad.error.rfind(c.error, 0), 0u) << bad.error;
  }
}

// Names and paths in any script come out as they were written.
TEST(SystemSetting, TextsInAnyScriptComeOutAsWritten) {
  // These letters go through the shielding before toml++ and back after it, as a list element, a
  // quoted key and plain values, which the parser's helpers read in different places.
  SystemSettingResult r = parseSystemSetting(
      "locked_users = [\"оператор\"]\n[users.\"δ\"]\nmenu = \"/srv/Menüs/A.ZDL\"\n"
      "[environment]\nGREETING = \"こんにちは، ﻼ\"\n[drives]\nD = \"/srv/Daten-Ω\"\n");
  ASSERT_TRUE(r.setting) << r.error;
  EXPECT_EQ(r.setting->lockedUsers[0].written, "оператор");
  EXPECT_EQ(r.setting->userRules[0].first.written, "δ");
  EXPECT_EQ(r.setting->userRules[0].second.menu, "/srv/Menüs/A.ZDL");
  EXPECT_EQ(r.setting->environment[0].second, "こんにちは، ﻼ");
  EXPECT_EQ(r.setting->drives.at('D'), "/srv/Daten-Ω");
}

// The groups' tables count in the order they are written, whatever their names.
TEST(SystemSetting, GroupTablesKeepTheOrderTheyAreWrittenIn) {
  // Sorted by key the groups would come out as alpha, mid, zeta; the expected order can only come
  // from the places of the keys in the text.
  SystemSettingResult r = parseSystemSetting(
      "[groups.zeta]\nmenu = \"/m/Z.ZDL\"\n[groups.alpha]\nmenu = \"/m/A.ZDL\"\n[groups.mid]\nidle_logout = 5\n");
  ASSERT_TRUE(r.setting) << r.error;
  std::vector<std::string> order;
  for (const auto& [group, rules] : r.setting->groupRules) order.push_back(group.written);
  EXPECT_EQ(order, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

// Only a file root placed is the system's setting: anyone else who could write it, or replace it or a
// directory above it, could unlock their own menu.
TEST(SystemSetting, OnlyAFileRootPlacedIsUsed) {
  // The body gathers its failures in a string instead of using gtest's macros, and the outcome is
  // judged from the report after the call.
  const ChildReport end = inPrivateMount("/mnt", [] {
    struct Case {
      const char* name;
      mode_t mode;
      uid_t owner;
      mode_t dirMode;
      std::string error;  // "" when it is used
    };
    // Each refused row differs from the first in one thing, the file's mode, its owner or the
    // directory's mode, so the expected message names that cause. The last row shows that the
    // sticky bit does not make a directory writable by everyone acceptable.
    const Case cases[] = {
        {"root's, 0644", 0644, 0, 0755, ""},
        {"group-writable", 0664, 0, 0755, "/mnt/etc/zed.toml can be written by its group"},
        {"writable by everyone", 0666, 0, 0755, "/mnt/etc/zed.toml can be written by every user"},
        {"someone else's", 0644, 4242, 0755, "/mnt/etc/zed.toml is owned by uid 4242, not by root"},
        {"in a directory others may write", 0644, 0, 0777,
         "/mnt/etc/zed.toml is in /mnt/etc, which can be written by every user"},
        {"in a sticky directory", 0644, 0, 01777,
         "/mnt/etc/zed.toml is in /mnt/etc, which can be written by every user"},
    };
    std::string failed;
    for (const Case& c : cases) {
      ::mkdir("/mnt/etc", 0755);
      // The temporary stream closes at the end of the statement, so the text is in the file before
      // the owner and mode change.
      std::ofstream("/mnt/etc/zed.toml") << "locked = true\n";
      // The modes are set by chmod because the umask takes bits away from those given at creation;
      // with a umask of 022, 0777 would come out as 0755.
      if (::chown("/mnt/etc/zed.toml", c.owner, 0) != 0 || ::chmod("/mnt/etc/zed.toml", c.mode) != 0 ||
          ::chmod("/mnt/etc", c.dirMode) != 0)
        return std::string("cannot set up ") + c.name;
      SystemSettingResult r = readSystemSetting("/mnt/etc/zed.toml");
      if (c.error.empty() && !(r.setting && r.setting->lockEveryone))
        failed += std::string(c.name) + ": " + r.error + "\n";
      if (!c.error.empty() && (r.setting || r.error != c.error))
        failed += std::string(c.name) + ": \"" + r.error + "\"\n";
      ::unlink("/mnt/etc/zed.toml");
      ::rmdir("/mnt/etc");
    }
    // None at all is no setting and no error; a setting that does not parse names the file.
    SystemSettingResult none = readSystemSetting("/mnt/nowhere/zed.toml");
    if (none.setting || !none.error.empty()) failed += "a missing setting: " + none.error + "\n";
    // `yes` is no TOML value. The file has to pass the checks on its placing first, or the message
    // would not be the parser's.
    std::ofstream("/mnt/bad.toml") << "locked = yes\n";
    SystemSettingResult bad = readSystemSetting("/mnt/bad.toml");
    if (bad.error.rfind("/mnt/bad.toml: line 1: not TOML", 0) != 0) failed += "bad: " + bad.error + "\n";
    return failed;
  });
  // Exit code 77 stands for a skip, with the reason in the text; any other code but 0 fails the
  // test.
  if (end.exitCode == 77) GTEST_SKIP() << end.text;
  EXPECT_EQ(end.exitCode, 0) << end.text;
}

// A table of accounts in place of the system's.
struct Accounts {
  std::map<std::string, Account> users;
  std::map<std::string, gid_t> groups;
  std::map<gid_t, std::vector<gid_t>> memberOf;  // by primary group: the account's groups
  std::string failing;                           // a name whose lookup fails
  // The functions hold `this`, so the Accounts object has to outlive the directory made from it; a
  // later change to its maps shows in the lookups.
  AccountDirectory directory() const {
    return {[this](const std::string& name) {
              Found<Account> f;
              if (name == failing) f.error = "cannot look up the user " + name + ": Connection refused";
              if (users.count(name)) f.value = users.at(name);
              return f;
            },
            [this](uid_t uid) {
              Found<Account> f;
              for (const auto& [n, a] : users)
                if (a.uid == uid) f.value = a;
              return f;
            },
            [this](const std::string& name) {
              Found<gid_t> f;
              if (groups.count(name)) f.value = groups.at(name);
              return f;
            },
            [this](gid_t gid) {
              Found<std::string> f;
              for (const auto& [n, g] : groups)
                if (g == gid) f.value = n;
              return f;
            }};
  }
};

// No user or group here has the number 4242, which the tests use for an unknown one.
Accounts someAccounts() {
  Accounts a;
  a.users["op"] = {1001, 1001, "op", "/home/op", "/usr/bin/zed"};
  a.users["ann"] = {1002, 1002, "ann", "/home/ann", "/bin/bash"};
  a.groups = {{"op", 1001}, {"ann", 1002}, {"operators", 2000}, {"night", 2001}, {"staff", 50}};
  return a;
}

// A name or a number that is no one's makes the whole setting unusable: a misspelt name would lock no one.
TEST(SystemSetting, EveryNameAndNumberIsResolvedOrTheSettingIsRefused) {
  const Accounts accounts = someAccounts();
  // Names and numbers are mixed: 1002 and 50 have ids already and are only checked; op, operators,
  // ann and night get theirs from the table.
  SystemSettingResult good = parseSystemSetting(
      "locked_users = [\"op\", 1002]\nlocked_groups = [\"operators\", 50]\n[users.ann]\nidle_logout = 5\n"
      "[groups.night]\nidle_logout = 9\n");
  ASSERT_TRUE(good.setting) << good.error;
  EXPECT_EQ(resolveAccounts(*good.setting, accounts.directory()), "");
  EXPECT_EQ(good.setting->lockedUsers[0].id, 1001u);
  EXPECT_EQ(good.setting->lockedGroups[0].id, 2000u);
  EXPECT_EQ(good.setting->userRules[0].first.id, 1002u);
  EXPECT_EQ(good.setting->groupRules[0].first.id, 2001u);

  // op is still in this table, and its lookup gives both a value and an error. The message
  // expected at the end comes out only if resolveAccounts looks at the error first.
  Accounts failing = someAccounts();
  failing.failing = "op";
  struct Case {
    const char* text;
    std::string error;
  };
  const Case cases[] = {
      {"locked_users = [\"opp\"]\n", "locked_users names \"opp\", who is no user of this system"},
      {"locked_users = [4242]\n", "locked_users names uid 4242, which is no user of this system"},
      {"locked_groups = [\"operator\"]\n", "locked_groups names \"operator\", which is no group of this system"},
      {"locked_groups = [\"4242\"]\n", "locked_groups names gid 4242, which is no group of this system"},
      {"[users.nobody1]\nidle_logout = 5\n", "[users.nobody1] names \"nobody1\", who is no user of this system"},
      {"[groups.ghosts]\nidle_logout = 5\n", "[groups.ghosts] names \"ghosts\", which is no group of this system"},
  };
  for (const Case& c : cases) {
    SystemSettingResult r = parseSystemSetting(c.text);
    // The parser accepts these: whether a name belongs to someone is decided only in
    // resolveAccounts.
    ASSERT_TRUE(r.setting) << r.error;
    EXPECT_EQ(resolveAccounts(*r.setting, accounts.directory()), c.error) << c.text;
  }
  // A name service that cannot be asked is not taken for "no one".
  SystemSettingResult r = parseSystemSetting("locked_users = [\"op\"]\n");
  EXPECT_EQ(resolveAccounts(*r.setting, failing.directory()), "cannot look up the user op: Connection refused");
}

// Who is locked and which menu and idle time they get: the user's table, then the groups' in the order
// written, then the top level, field by field.
TEST(SystemSetting, LockAndRulesByUserThenGroupsInOrderThenTheDefault) {
  const Accounts accounts = someAccounts();
  // The top level gives a menu and 600, night only a menu, operators a menu and 120, ann only 30,
  // so the values in the rows below show which table a field came from.
  SystemSettingResult r = parseSystemSetting(
      "locked_groups = [\"operators\"]\nlocked_users = [1002]\nmenu = \"/m/DEFLTMNU.ZDL\"\nidle_logout = 600\n"
      "[groups.night]\nmenu = \"/m/NIGHT.ZDL\"\n[groups.operators]\nmenu = \"/m/OPS.ZDL\"\nidle_logout = 120\n"
      "[users.ann]\nidle_logout = 30\n");
  ASSERT_TRUE(r.setting) << r.error;
  ASSERT_EQ(resolveAccounts(*r.setting, accounts.directory()), "");
  // Gives op the groups operators and night beyond the process's own, which in the op row are only
  // {1001}; without it that row would be neither locked nor given the groups' rules.
  auto groupsOf = [&](const Account& a) {
    if (a.name == "op") return std::vector<gid_t>{1001, 2000, 2001};
    return std::vector<gid_t>{a.gid};
  };
  struct Case {
    const char* who;
    uid_t uid;
    std::vector<gid_t> processGroups;
    bool locked;
    std::string menu;
    int idle;
  };
  const Case cases[] = {
      // op is in night and operators: night is written first and gives the menu, operators the idle time.
      {"op", 1001, {1001}, true, "/m/NIGHT.ZDL", 120},
      // ann is locked by uid; her own idle time, the default menu.
      {"ann", 1002, {1002}, true, "/m/DEFLTMNU.ZDL", 30},
      // A uid without an account, in operators only through the process's groups.
      {"4242 in operators", 4242, {4242, 2000}, true, "/m/OPS.ZDL", 120},
      {"4243", 4243, {4243}, false, "/m/DEFLTMNU.ZDL", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    std::string error;
    Identity who = identityOf(c.uid, c.processGroups, accounts.directory(), groupsOf, error);
    EXPECT_EQ(error, "");
    // ann matches by her uid 1002, op and 4242 by group 2000, 4243 by nothing.
    EXPECT_EQ(lockedFor(*r.setting, who), c.locked);
    // For op there is no user table: night sets the menu, operators finds it set and adds 120, and
    // the top level's 600 comes too late. 4243 gets rules although it is not locked, since
    // rulesFor does not ask about the lock.
    MenuRules rules = rulesFor(*r.setting, who);
    EXPECT_EQ(rules.menu, c.menu);
    EXPECT_EQ(rules.idleLogoutSeconds, c.idle);
  }
  // Not resolved, because `locked = true` is answered before an id is looked at; 4243 matches
  // nothing else.
  SystemSettingResult all = parseSystemSetting("locked = true\n");
  std::string error;
  EXPECT_TRUE(lockedFor(*all.setting, identityOf(4243, {4243}, accounts.directory(), groupsOf, error)));
}

}  // namespace
}  // namespace zed
