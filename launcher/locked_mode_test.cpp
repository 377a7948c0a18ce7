/*
 * Checks the decisions of the locked menu as plain function calls, with made-up users, settings
 * and environments, so no root rights or terminal are needed. Two tests walk through tables: one
 * merges options and settings into restrictions, the other parses command lines and compares the
 * refusal text. The rest cover the menu's name and path and the environment that items receive.
 * Expected messages and lists are compared whole, so a changed wording or an additional variable
 * fails a test.
 */
#include "launcher/locked_mode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zed {
namespace {

// Each row joins one set of options with one setting, or none, for the same user, op.
TEST(LockedMode, TheOptionsAndTheSystemSettingDecide) {
  Identity op;
  // The locks below are given with resolved ids, so this uid is set to agree with lockOp's 1001
  // and to differ from the 1005 in `others`.
  op.uid = 1001;
  op.account = Account{1001, 1001, "op", "/home/op", "/usr/bin/zed"};
  ZedOptions plain, locked, log;
  locked.locked = true;
  log.log = true;
  // Gives a menu, an idle time and a D: drive but no C:, so that its row shows both the setting's
  // values and the C: that restrictionsFor adds.
  SystemSetting lockOp;
  lockOp.lockedUsers = {{"op", 1001u}};
  lockOp.rules.menu = "/srv/menus/OPS.ZDL";
  lockOp.rules.idleLogoutSeconds = 300;
  lockOp.drives = {{'D', "/srv"}};
  lockOp.environment = {{"PATH", "/opt/bin"}};
  SystemSetting logAll;
  logAll.logEveryone = true;
  // Holds a user and a group that op does not belong to: a setting that locks someone must leave
  // op unlocked and unlogged.
  SystemSetting others;
  others.lockedUsers = {{"other", 1005u}};
  others.lockedGroups = {{"wheel", 10u}};
  struct Case {
    const char* name;
    // A reference, so the option objects above must outlive the table.
    const ZedOptions& options;
    std::optional<SystemSetting> setting;
    bool locked, log;
    std::string menu;
    std::map<char, std::string> drives;
    int idle;
  };
  // Follows from the setting path given to restrictionsFor below: menus/ beside zed.toml.
  const std::string defaultMenu = "/etc/zed/menus/DEFLTMNU.ZDL";
  const Case cases[] = {
      {"nothing", plain, std::nullopt, false, false, "", {}, 0},
      {"--locked, which logs too, with the default menu and C: as /",
       locked,
       std::nullopt,
       true,
       true,
       defaultMenu,
       {{'C', "/"}},
       0},
      {"--log", log, std::nullopt, false, true, "", {}, 0},
      {"the setting locks the user: its menu and drives",
       plain,
       lockOp,
       true,
       true,
       "/srv/menus/OPS.ZDL",
       {{'C', "/"}, {'D', "/srv"}},
       300},
      {"the setting logs everyone", plain, logAll, false, true, "", {}, 0},
      {"a setting for others", plain, others, false, false, "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path only serves to derive the default menu here; restrictionsFor does not read a file.
    Restrictions r = restrictionsFor(c.options, c.setting, op, "/etc/zed/zed.toml");
    EXPECT_EQ(r.locked, c.locked);
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(r.menu, c.menu);
    EXPECT_EQ(r.drives, c.drives);
    EXPECT_EQ(r.idleLogoutSeconds, c.idle);
  }
}

// Nothing a locked user types chooses or makes a menu or runs a command line: every option but --locked and
// --log, every switch or argument (an empty one as well), -c and a command asked for through ssh.
TEST(LockedMode, EveryArgumentAndCommandLineIsRefused) {
  // Equal to the path in the fourth row, which is therefore taken as the menu itself, whereas
  // "/tmp/zed" is not.
  const std::string self = "/usr/bin/zed";
  struct Case {
    std::vector<std::string> words;
    std::map<std::string, std::string> env;
    // nullopt means that the locked menu starts.
    std::optional<std::string> refusal;  // after "this menu is locked: "
  };
  // Some rows differ in a single word to pin down one rule. "-c zed" is accepted, but refused once
  // "/N" follows it or SSH_ORIGINAL_COMMAND is set. "/N" alone has its own message, while an empty
  // word before it leads to the general one. After "--" just '/Z' is listed, so the separator does
  // not count as an argument.
  const Case cases[] = {
      {{}, {}, std::nullopt},
      {{"--locked", "--log"}, {}, std::nullopt},
      {{"-c", "zed"}, {}, std::nullopt},  // sshd's ForceCommand through a login shell of zed
      {{"-c", "/usr/bin/zed"}, {}, std::nullopt},
      {{"/N"}, {}, "/N (a new menu) is refused"},
      {{"", "/N"}, {}, "it takes no switches or arguments ('' '/N')"},
      {{"/S", "ADMIN", "/Y", "\\srv\\menus"},
       {},
       "it takes no switches or arguments ('/S' 'ADMIN' '/Y' '\\srv\\menus')"},
      {{"--", "/Z"}, {}, "it takes no switches or arguments ('/Z')"},
      {{"--import", "a.toml", "X.ZDL"}, {}, "--import is refused"},
      {{"--export", "X.ZDL"}, {}, "--export is refused"},
      {{"--dry-run"}, {}, "it takes no option but --locked and --log"},
      {{"--help"}, {}, "it takes no option but --locked and --log"},
      {{"--shell"}, {}, "unknown option --shell"},
      {{"-c", "id"}, {}, "it runs no command line (-c 'id')"},
      {{"-c", "zed", "/N"}, {}, "it runs no command line (-c 'zed')"},
      {{"-c", "/tmp/zed"}, {}, "it runs no command line (-c '/tmp/zed')"},
      {{"-c", "zed"}, {{"SSH_ORIGINAL_COMMAND", "bash -i"}}, "it runs no command line ('bash -i' asked through ssh)"},
      {{}, {{"SSH_ORIGINAL_COMMAND", "internal-sftp"}}, "it runs no command line ('internal-sftp' asked through ssh)"},
  };
  for (const Case& c : cases) {
    std::string words;
    // Quoted so that the empty argument can be seen in a failure's trace.
    for (const std::string& w : c.words) words += "'" + w + "' ";
    SCOPED_TRACE(words);
    // The words go through the real option parser, so a row also fails when parsing sorts a word
    // into the wrong field. That is how "--shell" gets its text: the parser's error is passed on.
    std::optional<std::string> refusal = lockedRefusal(parseZedOptions(c.words), c.env, self);
    EXPECT_EQ(refusal, c.refusal ? std::optional<std::string>("this menu is locked: " + *c.refusal) : std::nullopt);
  }
}

TEST(LockedMode, TheMenuProgramIsGivenTheSettingsMenuByName) {
  // Directory and extension are both cut off, since the menu program is given the bare name after
  // /S.
  EXPECT_EQ(lockedMenuSwitches("/etc/zed/menus/OPS.ZDL"), (std::vector<std::string>{"/S", "OPS"}));
  EXPECT_EQ(defaultLockedMenu("/etc/zed/zed.toml"), "/etc/zed/menus/DEFLTMNU.ZDL");
}

// What the user set does not reach the items: only the login's basics, the account's own names, a plain
// PATH, then the setting's, and a pager that cannot start a shell.
TEST(LockedMode, ItemsGetTheLoginsBasicsAndTheSettingsEnvironmentOnly) {
  // Mixes three kinds of variable: basics that pass unchanged, such as TERM and LC_TIME; names
  // whose false values must give way to the account's, HOME and USER; and those that must vanish,
  // such as LD_PRELOAD, BASH_ENV and LESSOPEN. LESSSECURE=0 is there to be replaced by 1.
  const std::map<std::string, std::string> login = {
      {"HOME", "/tmp/elsewhere"},         {"USER", "root"},
      {"TERM", "xterm-256color"},         {"LANG", "C.UTF-8"},
      {"LC_TIME", "de_DE.UTF-8"},         {"TZ", "Europe/Berlin"},
      {"SSH_CONNECTION", "::1 5 ::1 22"}, {"SSH_TTY", "/dev/pts/3"},
      {"PATH", "/home/op/bin:/usr/bin"},  {"ZED_DRIVE_C", "/home/op/fake"},
      {"XDG_DATA_HOME", "/home/op/x"},    {"ZED_MENUS", "/home/op/m"},
      {"LD_PRELOAD", "/home/op/evil.so"}, {"BASH_ENV", "/home/op/rc"},
      {"TERMINFO", "/home/op/ti"},        {"LESSSECURE", "0"},
      {"LESSOPEN", "|/home/op/x %s"},     {"PAGER", "/home/op/pager"}};
  const Account op{1001, 1001, "op", "/home/op", "/usr/bin/zed"};
  std::vector<std::string> env =
      lockedItemEnvironment(login, op, {{"PATH", "/opt/tasks/bin:/usr/bin"}, {"EDITOR", "rnano"}});
  // Sorted because withVariable moves what it sets to the end; the order of the entries is not
  // what is tested.
  std::sort(env.begin(), env.end());
  // Comparing the whole list also catches a variable that leaks through or a name that appears
  // twice. PATH is the setting's, having replaced the plain one.
  EXPECT_EQ(env, (std::vector<std::string>{"EDITOR=rnano", "HOME=/home/op", "LANG=C.UTF-8", "LC_TIME=de_DE.UTF-8",
                                           "LESSSECURE=1", "LOGNAME=op", "PATH=/opt/tasks/bin:/usr/bin",
                                           "SHELL=/usr/bin/zed", "SSH_CONNECTION=::1 5 ::1 22", "SSH_TTY=/dev/pts/3",
                                           "TERM=xterm-256color", "TZ=Europe/Berlin", "USER=op"}));
  // Without a PATH of the setting's, a plain one; the setting cannot unset the pager's safety either.
  std::vector<std::string> plain = lockedItemEnvironment({}, op, {{"LESSSECURE", "0"}});
  // The login is empty here, so this PATH can only come from the built-in default.
  EXPECT_NE(std::find(plain.begin(), plain.end(), "PATH=/usr/local/bin:/usr/bin:/bin"), plain.end());
  EXPECT_NE(std::find(plain.begin(), plain.end(), "LESSSECURE=1"), plain.end());
  // Finding LESSSECURE=1 is not enough: with both entries present, which one a program obeys would
  // depend on how it searches its environment.
  EXPECT_EQ(std::find(plain.begin(), plain.end(), "LESSSECURE=0"), plain.end());
}

}  // namespace
}  // namespace zed
