// The locked menu as an operator meets it: zed run as an unprivileged user (uid 4242, the account "op") in
// tmux, in a mount namespace of the test's own: /etc with an overlay (the system setting, the account), /mnt
// a tmpfs that only root may write (the menus root placed), beside the operator's own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "launcher/item_log.h"
#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/mount_namespace.h"
#include "testsupport/reachable_copies.h"
#include "testsupport/syslog_record.h"
#include "testsupport/tmux_session.h"

namespace zed {
namespace {

constexpr uid_t kOperator = 4242, kStranger = 4243;

// The first menu's quit line, or a submenu's.
bool framed(const std::string& screen) {
  return screen.rfind("╔", 0) == 0 && (screen.find("Press the ESC key to exit.") != std::string::npos ||
                                       screen.find("Press the ESC key to go back.") != std::string::npos);
}

std::string oneLine(std::string screen) {
  screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
  return screen;
}

// What went wrong in the namespace's child, one line each.
struct Checks {
  std::string failed;
  bool operator()(bool ok, const std::string& what) {
    if (!ok) failed += what + "\n";
    return ok;
  }
};

void writeFile(const std::string& path, const std::string& text, uid_t owner = 0, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  if (::chown(path.c_str(), owner, owner) != 0 || ::chmod(path.c_str(), mode) != 0) throw std::runtime_error(path);
}

void makeDir(const std::string& path, uid_t owner = 0, mode_t mode = 0755) {
  ::mkdir(path.c_str(), mode);
  if (::chown(path.c_str(), owner, owner) != 0 || ::chmod(path.c_str(), mode) != 0) throw std::runtime_error(path);
}

void menuFiles(const std::string& dir, const std::string& name, const Menu& menu, uid_t owner = 0, mode_t mode = 0644) {
  writeFile(dir + "/" + name + ".ZDL", encodeMenuFile(menu), owner, mode);
  writeFile(dir + "/" + name + ".BAT", launchBatchText(menu), owner, mode);
}

// /etc seen through an overlay of this namespace: the setting `setting`, and the accounts op (4242) and
// ann (4243), which the real /etc does not have.
std::string etcWith(const std::string& setting) {
  ::mkdir("/mnt/etc-layer", 0755);
  ::mkdir("/mnt/etc-layer/upper", 0755);
  ::mkdir("/mnt/etc-layer/work", 0755);
  if (::mount("overlay", "/etc", "overlay", 0,
              "lowerdir=/etc,upperdir=/mnt/etc-layer/upper,workdir=/mnt/etc-layer/work") != 0)
    return std::string("no overlay on /etc: ") + std::strerror(errno);
  std::ofstream("/etc/passwd", std::ios::app) << "op:x:4242:4242::/mnt/home:/bin/sh\nann:x:4243:4243::/mnt:/bin/sh\n";
  std::ofstream("/etc/group", std::ios::app) << "op:x:4242:\nann:x:4243:\noperators:x:4300:op\n";
  ::mkdir("/etc/zed", 0755);
  writeFile("/etc/zed/zed.toml", setting);
  return "";
}

const char kSetting[] =
    "locked_users = [\"op\"]\nmenu = \"/mnt/menus/DEFLTMNU.ZDL\"\n"
    "[environment]\nPATH = \"/mnt/bin:/usr/bin:/bin\"\nTASKS = \"nightly\"\n";

// The menus and programs: root's under /mnt, the operator's home and the directory the items write in.
void makeTree() {
  makeDir("/mnt/bin");
  writeFile("/mnt/bin/sleeper", "#!/bin/sh\necho sleeping; exec sleep 600\n", 0, 0755);
  writeFile("/mnt/bin/envdump", "#!/bin/sh\nenv > env.txt\n", 0, 0755);
  writeFile("/mnt/bin/canary", "#!/bin/sh\necho sang > sang.txt\n", 0, 0755);
  writeFile("/mnt/bin/date", "#!/bin/sh\necho root-date > date.txt\n", 0, 0755);
  makeDir("/mnt/cage", kOperator);
  makeDir("/mnt/home", kOperator);
  makeDir("/mnt/menus");
  menuFiles("/mnt/menus", "DEFLTMNU",
            menuOf({{1, 1, {"Sleeper", "C:\\mnt\\cage", "sleeper", 0}},
                    {1, 2, {"Environment", "C:\\mnt\\cage", "envdump", 0}},
                    {2, 1, {"Group writable", "C:\\mnt\\menus", "GW.ZDL", 0}},
                    {2, 2, {"Foreign", "C:\\mnt\\menus", "FOREIGN.ZDL", 0}},
                    {3, 1, {"Own submenu", "C:\\mnt\\menus", "OWN.ZDL", 0}},
                    {3, 2, {"Root's submenu", "C:\\mnt\\menus", "ROOTS.ZDL", 0}},
                    {4, 1, {"Date", "C:\\mnt\\cage", "date", 0}}}));
  Menu sub = menuOf({{1, 1, {"Canary", "C:\\mnt\\cage", "canary", 0}}});
  menuFiles("/mnt/menus", "GW", sub, 0, 0664);
  menuFiles("/mnt/menus", "FOREIGN", sub, kStranger);
  menuFiles("/mnt/menus", "OWN", sub, kOperator);
  menuFiles("/mnt/menus", "ROOTS", sub);
}

// Where the programs are: copies every user can reach (the build tree may be closed to them).
std::string bin;

// zed started as the operator, from /mnt/cage, with what the operator could set around it.
std::string asOperator(const std::string& zedWords, const std::string& env = "", uid_t uid = kOperator) {
  return "cd /mnt/cage && HOME=/mnt/home ZED_MARK=given-to-zed PATH=/mnt/home:/usr/bin:/bin " + env +
         " setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) + " --init-groups " + bin +
         "/zed " + zedWords;
}

// With job control (set -m), as an operator's shell would start it: zed and its items are a process group of
// their own in the foreground, which a Ctrl+Z would stop.
std::unique_ptr<TmuxSession> start(const std::string& command) {
  return std::make_unique<TmuxSession>(80, 25, "set -m; " + command + "; echo ZED-EXIT $?; sleep 600",
                                       std::vector<std::string>{});
}

bool showsMenuWith(TmuxSession& t, const std::string& title) {
  return t.waitFor([&](const std::string& s) { return framed(s) && s.find("║" + title) != std::string::npos; });
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in the namespace with the tree and the setting in place; skipped where that cannot be made.
void inLockedWorld(const std::string& setting, const std::function<std::string()>& body) {
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: zed runs as uid 4242, menu files belong to others";
  ReachableCopies programs({std::string(ZED_BINARY_DIR) + "/bin/zed", std::string(ZED_BINARY_DIR) + "/bin/zd-menu"});
  bin = programs.dir();
  const ChildReport end = inPrivateMount("/mnt", [&]() -> std::string {
    if (std::string e = etcWith(setting); !e.empty()) return "SKIP " + e;
    makeTree();
    return body();
  });
  if (end.exitCode == 77 || end.text.rfind("SKIP ", 0) == 0) GTEST_SKIP() << end.text;
  EXPECT_EQ(end.exitCode, 0) << end.text;
}

// The system logger's socket in this mount namespace: a /dev of its own with the devices a terminal needs and
// a datagram socket at /dev/log. "" or what went wrong ("SKIP ..." where it cannot be made).
std::string logSocketHere(int& logSocket) {
  ::mkdir("/mnt/olddev", 0755);
  if (::mount("/dev", "/mnt/olddev", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0)
    return "SKIP no /dev of its own";
  for (const char* device : {"null", "zero", "tty", "urandom", "random"}) {
    const std::string to = std::string("/dev/") + device;
    ::close(::open(to.c_str(), O_CREAT | O_WRONLY, 0666));
    if (::mount((std::string("/mnt/olddev/") + device).c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return "cannot take over " + to;
  }
  if (::symlink("pts/ptmx", "/dev/ptmx") != 0) return "no /dev/ptmx";
  ::mkdir("/dev/pts", 0755);
  if (::mount("/mnt/olddev/pts", "/dev/pts", nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return "cannot take over /dev/pts";
  logSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "/dev/log");
  if (logSocket < 0 || ::bind(logSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return "no socket at /dev/log";
  ::chmod("/dev/log", 0666);
  return "";
}

// zed's records that reached `logSocket`, as fields; a record that is not one is said in `checks`.
std::vector<std::map<std::string, std::string>> zedRecords(int logSocket, Checks& check) {
  std::vector<std::map<std::string, std::string>> records;
  char record[4096];
  ssize_t n;
  while ((n = ::recv(logSocket, record, sizeof record, MSG_DONTWAIT)) > 0) {
    const std::string text(record, static_cast<size_t>(n));
    check(text.find("secret-output") == std::string::npos, "the output was logged: " + text);
    std::optional<std::string> message = zedMessage(text);
    if (!message) continue;
    std::optional<LogFields> fields = parseLogRecord(*message);
    if (!check(fields.has_value(), "not a record: " + *message)) continue;
    records.emplace_back(fields->begin(), fields->end());
  }
  return records;
}

TEST(LockedSession, KeyboardSignalsEndOnlyTheItemItemsGetTheSettingsEnvironmentOnlyRootsMenusOpen) {
  inLockedWorld(kSetting, [] {
    Checks check;
    // The operator's own drive mapping and menu directories are there to be ignored, with a menu of their
    // own in each, as sftp could have put them there: its item would give a shell.
    const Menu planted = menuOf({{1, 1, {"Planted shell", "C:\\", "bash -i", 0}}});
    makeDir("/mnt/home/.local", kOperator);
    makeDir("/mnt/home/.local/share", kOperator);
    makeDir("/mnt/home/.local/share/zed", kOperator);
    for (const char* dir : {"/mnt/home", "/mnt/home/.local/share/zed"}) menuFiles(dir, "DEFLTMNU", planted, kOperator);
    auto t = start(asOperator("", "ZED_DRIVE_C=/mnt/home ZED_MENUS=/mnt/home XDG_DATA_HOME=/mnt/home"));
    if (!check(showsMenuWith(*t, "Sleeper"), "no menu:\n" + t->screen())) return check.failed;
    check(t->screen().find("Planted") == std::string::npos, "the operator's own menu was shown:\n" + t->screen());

    // Ctrl+Z stops the item, never zed, and it goes on; Ctrl+C ends it, and the menu comes back.
    t->keys({"Enter"});
    check(t->waitForText("sleeping"), "the item did not start:\n" + t->screen());
    t->keys({"C-z", "C-c"});
    check(showsMenuWith(*t, "Sleeper"), "no menu after Ctrl+C:\n" + t->screen());
    check(t->screen().find("ZED-EXIT") == std::string::npos, "zed ended:\n" + t->screen());

    t->keys({"Right", "Enter"});
    check(t->waitFor([&](const std::string&) { return !readFile("/mnt/cage/env.txt").empty(); }),
          "no environment written:\n" + t->screen());
    const std::string env = "\n" + readFile("/mnt/cage/env.txt");
    for (const char* present : {"\nPATH=/mnt/bin:/usr/bin:/bin\n", "\nTASKS=nightly\n", "\nLESSSECURE=1\n",
                                "\nHOME=/mnt/home\n", "\nUSER=op\n", "\nLOGNAME=op\n"})
      check(env.find(present) != std::string::npos, std::string("no ") + (present + 1) + " in" + env);
    for (const char* absent : {"ZED_MARK", "ZED_DRIVE", "ZED_MENUS", "XDG_DATA_HOME", "ZED_LOCKED"})
      check(env.find(absent) == std::string::npos, std::string(absent) + " reached the item:" + env);
    check(showsMenuWith(*t, "Sleeper"), "no menu after the item:\n" + t->screen());

    // Drive C: is /, whatever the operator's ZED_DRIVE_C said: the item's own program runs.
    t->keys({"Down", "Down", "Down", "Enter"});
    check(t->waitFor([&](const std::string&) { return readFile("/mnt/cage/date.txt") == "root-date\n"; }),
          "the Date item did not run root's program:\n" + t->screen());
    check(showsMenuWith(*t, "Sleeper"), "no menu after Date:\n" + t->screen());

    struct Refused {
      std::vector<std::string> keys;
      std::string why;
    };
    const Refused refused[] = {
        {{"Down", "Enter"}, "/mnt/menus/GW.ZDL can be written by its group"},
        {{"Down", "Right", "Enter"}, "/mnt/menus/FOREIGN.ZDL is owned by uid 4243, not by root"},
        // The operator's own menu file is not trusted either: they can write it through channels zed never sees.
        {{"Down", "Down", "Enter"}, "/mnt/menus/OWN.ZDL is owned by uid 4242, not by root"},
    };
    for (const Refused& r : refused) {
      t->keys(r.keys);
      if (!check(t->waitForText("Press any key to return to the menu."), r.why + ": no refusal:\n" + t->screen()))
        break;
      check(oneLine(t->screen()).find("This menu is locked, and " + r.why + ": it is not opened.") != std::string::npos,
            r.why + ":\n" + t->screen());
      check(readFile("/mnt/cage/sang.txt").empty(), r.why + ": the submenu's item ran");
      t->keys({"x"});
      check(showsMenuWith(*t, "Sleeper"), "no menu after the refusal:\n" + t->screen());
    }
    // Root's submenu opens.
    auto t2 = start(asOperator(""));
    check(showsMenuWith(*t2, "Sleeper"), "no second menu:\n" + t2->screen());
    t2->keys({"Down", "Down", "Right", "Enter"});
    check(showsMenuWith(*t2, "Canary"), "root's submenu did not open:\n" + t2->screen());
    t2->keys({"Escape"});
    check(showsMenuWith(*t2, "Sleeper"), "no first menu after the submenu:\n" + t2->screen());
    // Alt-E does nothing: the ESC after it is the menu's, and zed ends.
    t2->keys({"M-e", "Escape"});
    check(t2->waitForText("ZED-EXIT 0"), "zed did not end:\n" + t2->screen());
    check(t2->screen().find("Title") == std::string::npos, "the editor opened:\n" + t2->screen());
    return check.failed;
  });
}

TEST(LockedSession, AFirstMenuSomeoneElseCouldChangeIsNotShown) {
  inLockedWorld(kSetting, [] {
    Checks check;
    ::chmod("/mnt/menus/DEFLTMNU.BAT", 0666);
    auto t = start(asOperator(""));
    check(t->waitForText("Press any key to end."), "no refusal:\n" + t->screen());
    check(oneLine(t->screen())
                  .find("This menu is locked, and /mnt/menus/DEFLTMNU.BAT can be written by every user: "
                        "it is not used") != std::string::npos,
          t->screen());
    t->keys({"x"});
    check(t->waitForText("ZED-EXIT 1"), "zed did not end with 1:\n" + t->screen());
    check(t->screen().find("Sleeper") == std::string::npos, "the menu was shown");
    return check.failed;
  });
}

// What would go around the menu is refused before anything starts, whatever started zed: a switch, an
// empty argument, another menu named, a new menu, an import, a command line, one asked for through ssh.
TEST(LockedSession, EveryArgumentAndCommandLineIsRefused) {
  inLockedWorld(kSetting, [] {
    Checks check;
    writeFile("/mnt/home/menu.toml", "border = 7\nnormal = 3\nhighlight = 14\n", kOperator);
    struct Case {
      std::string words, env, error;
    };
    const Case cases[] = {
        {"/N", "", "zed: this menu is locked: /N (a new menu) is refused; use the menu\n"},
        {"'' /N", "", "zed: this menu is locked: it takes no switches or arguments ('' '/N'); use the menu\n"},
        {"/S ROOTS /Y '\\mnt\\menus'", "",
         "zed: this menu is locked: it takes no switches or arguments ('/S' 'ROOTS' '/Y' '\\mnt\\menus'); use the "
         "menu\n"},
        {"--import /mnt/home/menu.toml /mnt/home/NEW.ZDL", "",
         "zed: this menu is locked: --import is refused; use the menu\n"},
        {"-c 'touch /mnt/home/escaped'", "",
         "zed: this menu is locked: it runs no command line (-c 'touch /mnt/home/escaped'); use the menu\n"},
        {"-c zed", "SSH_ORIGINAL_COMMAND='touch /mnt/home/escaped'",
         "zed: this menu is locked: it runs no command line ('touch /mnt/home/escaped' asked through ssh); use the "
         "menu\n"},
    };
    for (const Case& c : cases) {
      ChildResult r = runChild({"/bin/sh", "-c", asOperator(c.words, c.env)});
      check(r.status == 1 && r.err == c.error, c.words + ": " + std::to_string(r.status) + " " + r.err);
    }
    check(::access("/mnt/home/NEW.ZDL", F_OK) != 0, "--import wrote a menu");
    check(::access("/mnt/home/escaped", F_OK) != 0, "a command line ran");
    // ann is not locked: -c runs the command line as a shell would.
    ChildResult r = runChild({"/bin/sh", "-c", asOperator("-c 'id -u; exit 3'", "", kStranger)});
    check(r.status == 3 && r.out == "4243\n", "ann's -c: " + std::to_string(r.status) + " " + r.out + r.err);
    return check.failed;
  });
}

// A name in the setting that is no one's stops zed for everyone, with a line naming it: a misspelt name
// would otherwise lock no one.
TEST(LockedSession, ASettingNamingNoOneStopsZed) {
  inLockedWorld("locked_users = [\"op\", \"opp\"]\n", [] {
    Checks check;
    int logSocket = -1;
    if (std::string e = logSocketHere(logSocket); !e.empty()) return e;
    for (uid_t uid : {kOperator, kStranger}) {
      ChildResult r = runChild({"/bin/sh", "-c", asOperator("-c 'id -u'", "", uid)});
      check(r.status == 1 && r.out.empty() &&
                r.err.rfind("zed: /etc/zed/zed.toml: locked_users names \"opp\", who is no user of this system; zed "
                            "does not start",
                            0) == 0,
            "uid " + std::to_string(uid) + ": " + std::to_string(r.status) + " " + r.out + r.err);
    }
    // Each stop is on record.
    std::vector<std::map<std::string, std::string>> records = zedRecords(logSocket, check);
    check(records.size() == 2, std::to_string(records.size()) + " records");
    for (auto& record : records)
      check(record["event"] == "refused" &&
                record["why"] == "/etc/zed/zed.toml: locked_users names \"opp\", who is no user of this system",
            "record: " + record["why"]);
    return check.failed;
  });
}

// A group of the setting locks its members, as the name service tells them; as a login shell ("-zed").
TEST(LockedSession, AGroupLocksALoginShellOfItsMembers) {
  inLockedWorld("locked_groups = [\"operators\"]\nmenu = \"/mnt/menus/DEFLTMNU.ZDL\"\n", [] {
    Checks check;
    std::string login = asOperator("");
    login.replace(login.find(bin + "/zed"), bin.size() + 4, "bash -c 'exec -a -zed " + bin + "/zed'");
    auto t = start(login);
    check(showsMenuWith(*t, "Sleeper"), "no menu:\n" + t->screen());
    t->keys({"M-e", "Escape"});
    check(t->waitForText("ZED-EXIT 0") && t->screen().find("Title") == std::string::npos,
          "Alt-E was not dropped:\n" + t->screen());
    ChildResult r = runChild({"/bin/sh", "-c", asOperator("-c 'id -u'")});
    check(r.status == 1, "-c ran for a member of operators: " + r.out + r.err);
    return check.failed;
  });
}

// Accounts served only by a name service module (extrausers here, as LDAP or SSSD would): a user and a
// group's member are locked as those of /etc/passwd are, the member through the group the module tells,
// not through the groups the process was started with.
TEST(LockedSession, UsersAndGroupsOfANameServiceModuleAreLocked) {
  if (::access("/usr/lib/libnss_extrausers.so.2", F_OK) != 0 &&
      ::access("/usr/lib/x86_64-linux-gnu/libnss_extrausers.so.2", F_OK) != 0)
    GTEST_SKIP() << "libnss-extrausers is not installed";
  inLockedWorld("locked_users = [\"xuser\"]\nlocked_groups = [\"xops\"]\nmenu = \"/mnt/menus/DEFLTMNU.ZDL\"\n", [] {
    Checks check;
    std::ofstream("/etc/nsswitch.conf") << "passwd: files extrausers\ngroup: files extrausers\n";
    ::mkdir("/var/lib/extrausers", 0755);
    if (::mount("tmpfs", "/var/lib/extrausers", "tmpfs", 0, "mode=755") != 0)
      return std::string("SKIP no tmpfs on /var/lib/extrausers");
    writeFile("/var/lib/extrausers/passwd",
              "xuser:x:4250:4250::/mnt/home:/bin/sh\nxmember:x:4251:4251::/mnt/home:/bin/sh\n"
              "xfree:x:4252:4252::/mnt/home:/bin/sh\n");
    writeFile("/var/lib/extrausers/group", "xuser:x:4250:\nxmember:x:4251:\nxfree:x:4252:\nxops:x:4260:xmember\n");
    // Started without supplementary groups: zed finds xmember's through the name service itself.
    auto as = [](uid_t uid) {
      std::string command = asOperator("-c 'id -u'", "", uid);
      command.replace(command.find("--init-groups"), 13, "--clear-groups");
      return runChild({"/bin/sh", "-c", command});
    };
    for (uid_t uid : {4250u, 4251u}) {
      ChildResult r = as(uid);
      check(r.status == 1 && r.err == "zed: this menu is locked: it runs no command line (-c 'id -u'); use the menu\n",
            "uid " + std::to_string(uid) + " is not locked: " + std::to_string(r.status) + " " + r.out + r.err);
    }
    ChildResult free = as(4252);
    check(free.status == 0 && free.out == "4252\n",
          "xfree: " + std::to_string(free.status) + " " + free.out + free.err);
    return check.failed;
  });
}

// A locked zed reads terminal descriptions from the system's directories only: one the operator compiled
// into a directory of their own and named with TERMINFO is not found.
TEST(LockedSession, TheUsersTerminalDescriptionsAreNotRead) {
  if (::access("/usr/bin/tic", X_OK) != 0) GTEST_SKIP() << "tic (ncurses-bin) is not installed";
  inLockedWorld(kSetting, [] {
    Checks check;
    writeFile("/mnt/home/own.src", "zedowntest|a description of the user's own,\n\tuse=xterm,\n", kOperator);
    ChildResult tic = runChild({"/usr/bin/tic", "-o", "/mnt/home/ti", "/mnt/home/own.src"});
    if (!check(tic.status == 0, "tic: " + tic.err)) return check.failed;
    auto t = start(asOperator("", "TERM=zedowntest TERMINFO=/mnt/home/ti TERMINFO_DIRS=/mnt/home/ti"));
    check(t->waitForText("ZED-EXIT 2"), "the user's description was used:\n" + t->screen());
    check(t->screen().find("zedowntest") != std::string::npos,
          "the refusal does not name the terminal:\n" + t->screen());
    // Unlocked, the same description is found.
    auto u = start(asOperator("/S ROOTS /Y '\\mnt\\menus'", "TERM=zedowntest TERMINFO=/mnt/home/ti", kStranger));
    check(showsMenuWith(*u, "Canary"), "ann's own description was not used:\n" + u->screen());
    return check.failed;
  });
}

// The records of an item that exits 7 and of a refusal: in authpriv, under zed's name, without the output.
TEST(LockedSession, ItemsAndRefusalsGoToTheSystemLog) {
  inLockedWorld(kSetting, [] {
    Checks check;
    int logSocket = -1;
    if (std::string e = logSocketHere(logSocket); !e.empty()) return e;

    writeFile("/mnt/bin/seven", "#!/bin/sh\necho secret-output\nexit 7\n", 0, 0755);
    menuFiles("/mnt/menus", "DEFLTMNU",
              menuOf({{1, 1, {"Seven \"7\"", "C:\\mnt\\cage", "seven", 1}},
                      {1, 2, {"Foreign", "C:\\mnt\\menus", "FOREIGN.ZDL", 0}}}));
    auto t = start(asOperator(""));
    check(showsMenuWith(*t, "Seven"), "no menu:\n" + t->screen());
    t->keys({"Enter"});
    check(t->waitForText("Press space bar to return to menu."), "no pause:\n" + t->screen());
    t->keys({"Space"});
    check(showsMenuWith(*t, "Seven"), "no menu after the item:\n" + t->screen());
    t->keys({"Right", "Enter"});
    check(t->waitForText("Press any key to return to the menu."), "no refusal:\n" + t->screen());
    t->keys({"x"});
    check(showsMenuWith(*t, "Seven"), "no menu after the refusal:\n" + t->screen());
    t->keys({"Escape"});
    check(t->waitForText("ZED-EXIT 0"), "zed did not end:\n" + t->screen());
    runChild({"/bin/sh", "-c", asOperator("-c 'id'")});
    std::vector<std::map<std::string, std::string>> records = zedRecords(logSocket, check);
    if (!check(records.size() == 4, std::to_string(records.size()) + " records")) return check.failed;
    const std::map<std::string, std::string> item = {{"user", "op"},
                                                     {"uid", "4242"},
                                                     {"item", "Seven \"7\""},
                                                     {"menu", "/mnt/menus/DEFLTMNU.ZDL"},
                                                     {"directory", "/mnt/cage"},
                                                     {"program", "seven"}};
    for (const auto& [k, v] : item) {
      check(records[0][k] == v, "started: " + k + "=" + records[0][k]);
      check(records[1][k] == v, "ended: " + k + "=" + records[1][k]);
    }
    check(records[0]["event"] == "started" && records[1]["event"] == "ended", "events");
    check(records[1]["status"] == "exit" && records[1]["code"] == "7", "status " + records[1]["status"]);
    check(records[2]["event"] == "refused" && records[2]["file"] == "/mnt/menus/FOREIGN.ZDL" &&
              records[2]["owner"] == "4243" && records[2]["mode"] == "0644" &&
              records[2]["why"] == "/mnt/menus/FOREIGN.ZDL is owned by uid 4243, not by root",
          "the submenu's refusal: " + records[2]["why"]);
    check(records[3]["event"] == "refused" && records[3]["user"] == "op" &&
              records[3]["why"] == "this menu is locked: it runs no command line (-c 'id')",
          "refusal: " + records[3]["why"]);
    return check.failed;
  });
}

// An idle menu ends the session after the setting's time, with a countdown first and a record; never while
// an item runs.
TEST(LockedSession, AnIdleMenuEndsTheSessionButARunningItemDoesNot) {
  inLockedWorld(std::string(kSetting) + "[users.op]\nidle_logout = 2\n", [] {
    Checks check;
    int logSocket = -1;
    if (std::string e = logSocketHere(logSocket); !e.empty()) return e;
    auto t = start(asOperator(""));
    check(showsMenuWith(*t, "Sleeper"), "no menu:\n" + t->screen());
    // The item runs well past the idle time; the session goes on.
    t->keys({"Enter"});
    check(t->waitForText("sleeping"), "the item did not start:\n" + t->screen());
    ::sleep(4);
    check(t->screen().find("ZED-EXIT") == std::string::npos, "the session ended while the item ran:\n" + t->screen());
    t->keys({"C-c"});
    check(t->waitForText("this session ends in"), "no countdown:\n" + t->screen());
    check(t->waitForText("ZED-EXIT 0"), "the idle menu did not end the session:\n" + t->screen());
    check(
        oneLine(t->screen()).find("zed: no key on the menu for 2 seconds: the session has ended") != std::string::npos,
        t->screen());
    bool logged = false;
    for (auto& record : zedRecords(logSocket, check))
      logged = logged || (record["event"] == "idle logout" && record["user"] == "op" && record["seconds"] == "2");
    check(logged, "no record of the idle logout");
    return check.failed;
  });
}

}  // namespace
}  // namespace zed
