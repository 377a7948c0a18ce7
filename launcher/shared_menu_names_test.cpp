// Menus and launch batches in directories other users may write: which spelling of a name the search takes,
// which files it passes over and says so, and which launch batch runs an item. Run as root, each user
// switched to by number: the victim (4242) and a member (4243) of the team group 4300, and a stranger (4244)
// outside it. After each case the victim's files hold what they held, byte for byte.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "batch/program_starter.h"
#include "console/dos.h"
#include "launcher/launch_batch_locator.h"
#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kVictim = 4242, kMember = 4243, kStranger = 4244;
constexpr gid_t kTeam = 4300;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` as `uid` with the groups `groups` (the first its own), in a forked child; what it reports.
ChildReport as(uid_t uid, const std::vector<gid_t>& groups, const std::function<std::string()>& body) {
  // The child writes its text to report[1], and the parent collects it together with the exit
  // code. The body must report through its returned text: a gtest failure recorded in the child
  // stays in the child's memory and would not fail the test.
  int report[2];
  if (::pipe(report) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // The order matters: groups first, then the group id, the user id last, because once the
    // process is no longer root it may not change its groups. Setting the real, effective and
    // saved ids together leaves no way back to root. Exit code 255 marks a failed switch.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(groups[0], groups[0], groups[0]) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(255);
    ::umask(002);
    std::string text;
    int code = 0;
    // An exception must not leave this block, or the forked copy of the test program would unwind
    // into gtest and go on running tests. It becomes the text "threw: ..." with exit code 1, which
    // callers see as a failure.
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("threw: ") + e.what();
      code = 1;
    }
    // A write to a pipe may take only part of the text, so the loop goes on from what is done. The
    // _exit after it skips exit handlers and does not flush stdio buffers inherited from the
    // parent, which would print their contents twice.
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::write(report[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  return awaitReport(child, report);
}

void writeAs(uid_t uid, gid_t gid, const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  // The test process writes the file as root and only then gives it away, so a file can be placed
  // for a user without switching to that user. The chmod sets the exact mode whatever the umask. A
  // failed ASSERT here ends only this helper, not the calling test.
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A menu whose first item runs `program` in the directory `dosDir`.
Menu menuRunning(const std::string& program, const std::string& dosDir) {
  return menuOf({{1, 1, {"Item", dosDir, program, 0}}});
}

// Gives each test four directories owned by root that differ in who may write them, and
// victimRunsItem to launch an item from one of them as the victim. A case arranges files,
// snapshots the victim's files, launches, compares the text and the files, and clears the
// directories for the next case.
class SharedMenuNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as several users";
    // The switched users must be able to pass through the scratch directory to reach the shared
    // ones below it.
    fs::permissions(root.path(), fs::perms(0755));
    // Two directories are open to everyone, with and without the sticky bit. The other two are
    // group-writable: one for kTeam, which the victim joins, and one for group 4400, which the
    // victim is never given.
    for (const auto& [dir, mode, group] : {std::tuple{open, 01777, 0}, std::tuple{openUnsticky, 0777, 0},
                                           std::tuple{team, 02775, int(kTeam)}, std::tuple{strangers, 02775, 4400}}) {
      fs::create_directory(dir);
      ASSERT_EQ(::chown(dir.c_str(), 0, static_cast<gid_t>(group)), 0);
      // The mode is set explicitly because create_directory's result depends on the umask.
      ASSERT_EQ(::chmod(dir.c_str(), static_cast<mode_t>(mode)), 0);
    }
  }

  // Uses the same empty drive map and the same current directory "/" as victimRunsItem, so that a
  // name written into a menu here means the same directory when the item is launched.
  std::string dosOf(const std::string& hostDir) const { return HostDosView({}, "/").dosNameOf(hostDir); }

  // The victim chooses item 1 of the menu NAME in `dir` (/S NAME /Y DIR) in a dry run: what zed's search and
  // launch batch say, the program line it would start, and the files the search passed over.
  std::string victimRunsItem(const std::string& name, const std::string& dir) const {
    // The search and the launch both run under the victim's ids, with kTeam as an extra group,
    // since the answers depend on who asks and on that user's groups.
    ChildReport r = as(kVictim, {kVictim, kTeam}, [&] {
      const std::map<char, std::string> drives;
      const std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
      std::string whyNot;
      std::vector<std::string> passedOver;
      std::optional<std::string> batch =
          findLaunchBatch("/S " + name + " /Y " + dosOf(dir), env, drives, "/", &whyNot, &passedOver);
      std::ostringstream out;
      // Passed-over files are printed before the result is looked at, so a case can check them
      // whether or not a launch batch was found.
      for (const std::string& line : passedOver) out << "passed over: " << line << '\n';
      if (!batch) return out.str() + "no batch: " + whyNot + '\n';
      Dos dos(HostDosView(drives, "/"), env, "");
      DryRunStarter dry(out);
      BatchRunner runner(dos, dry, out);
      // The runner asks this hook about the launch batch, and launchBatchRefusal supplies the
      // verdict. The lambda holds `dos` by reference, which works because `dos` outlives the run.
      runner.checkLaunchBatch = [&dos](const std::string& dosPath, const WholeFile& file) {
        return launchBatchRefusal(dos, dosPath, file);
      };
      // 11 is the choice for the item menuRunning puts at 1, 1; the hand-written batch in the last
      // test branches on the same number with IF ERRORLEVEL==11.
      runner.runLaunchBatch(*batch, 11);
      return out.str();
    });
    EXPECT_EQ(r.exitCode, 0) << r.text;
    return r.text;
  }

  // Every regular file the victim owns in the shared directories, with its bytes.
  std::map<std::string, std::string> victimsFiles() const {
    std::map<std::string, std::string> files;
    for (const std::string& dir : {open, openUnsticky, team, strangers})
      for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st;
        // lstat looks at the entry itself, so a link counts by its own owner and not by its
        // target's. Since the paths are the keys, a victim's file that appears or disappears
        // breaks the comparison just as changed bytes do.
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid == kVictim) files[e.path().string()] = readFile(e.path());
      }
    return files;
  }

  void clear() const {
    // Runs as root, so it can remove files of every owner. The cases reuse the names TEAM.ZDL and
    // TEAM.BAT, and leftovers would change the next case's result.
    for (const std::string& dir : {open, openUnsticky, team, strangers})
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  }

  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order of declaration.
  ScratchDir root;
  const std::string open = root.str() + "/open", openUnsticky = root.str() + "/open-unsticky",
                    team = root.str() + "/team", strangers = root.str() + "/strangers";
};

TEST_F(SharedMenuNamesTest, AnotherSpellingOrAPlantedFileInADirectoryEveryoneMayWriteIsNeverTaken) {
  // The programs true and false tell whose menu ran: the victim's menu starts true and the
  // stranger's false, so one program line in the output settles it.
  struct Case {
    const char* name;
    const std::string* dir;
    std::function<void(const std::string& dir)> arrange;  // as root, giving each file its owner
    const char* typed;
    std::vector<std::string> expected;  // each in what the victim is told
    std::vector<std::string> absent;    // none of these
  };
  // Menu and launch batch are made from the same Menu and agree, so it is the owner and the
  // directory that decide these cases, not a mismatch between the two files. The owner's number
  // serves as the group too.
  auto pair = [this](const std::string& dir, const std::string& stem, uid_t owner, const std::string& program) {
    const Menu m = menuRunning(program, dosOf(dir));
    writeAs(owner, owner, dir + "/" + stem + ".ZDL", encodeMenuFile(m));
    writeAs(owner, owner, dir + "/" + stem + ".BAT", launchBatchText(m));
  };
  const std::vector<Case> cases = {
      {"a stranger's pair in lower case beside the victim's, the name typed in lower case",
       &open,
       [&](const std::string& d) {
         // The typed name matches the stranger's file exactly and the victim's only when case is
         // ignored. The victim's must still be taken, and the other one named as passed over.
         pair(d, "TEAM", kVictim, "true");
         pair(d, "team", kStranger, "false");
       },
       "team",
       {"Program line: true", "passed over: " + open + "/team.ZDL was passed over: it belongs to uid 4244"},
       {"Program line: false"}},
      {"the same in a directory everyone may write that is not sticky",
       &openUnsticky,
       [&](const std::string& d) {
         pair(d, "TEAM", kVictim, "true");
         pair(d, "team", kStranger, "false");
       },
       "team",
       {"Program line: true"},
       {"Program line: false"}},
      {"a stranger's pair under the very name typed, and none of the victim's",
       &open,
       [&](const std::string& d) { pair(d, "TEAM", kStranger, "false"); },
       "TEAM",
       {"passed over: " + open + "/TEAM.ZDL was passed over: it belongs to uid 4244", "no batch"},
       {"Program line"}},
      {"a stranger's launch batch beside the victim's menu, which has none",
       &open,
       [&](const std::string& d) {
         // The menu itself is acceptable, so the launch batch alone must stop the item. The absent
         // text is "Program line" without a program, which rules out both true and false.
         const Menu m = menuRunning("true", dosOf(d));
         writeAs(kVictim, kVictim, d + "/TEAM.ZDL", encodeMenuFile(m));
         writeAs(kStranger, kStranger, d + "/TEAM.BAT", launchBatchText(menuRunning("false", dosOf(d))));
       },
       "TEAM",
       {open + "/TEAM.BAT was passed over: it belongs to uid 4244", "the item was not started"},
       {"Program line"}},
      {"a group-writable directory of a group the victim is not in is everyone's",
       &strangers,
       [&](const std::string& d) {
         // The directory's group is 4400, so its write permission belongs to people outside the
         // victim's groups, and the lower-case pair must lose as it does in the open directories.
         pair(d, "TEAM", kVictim, "true");
         pair(d, "team", kStranger, "false");
       },
       "team",
       {"Program line: true"},
       {"Program line: false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*c.dir);
    // Taken after arrange, so the comparison covers only what the victim's launch does, not the
    // set-up.
    const auto before = victimsFiles();
    const std::string told = victimRunsItem(c.typed, *c.dir);
    for (const std::string& e : c.expected) EXPECT_NE(told.find(e), std::string::npos) << e << " in:\n" << told;
    for (const std::string& a : c.absent) EXPECT_EQ(told.find(a), std::string::npos) << a << " in:\n" << told;
    EXPECT_EQ(victimsFiles(), before);
    clear();
  }
}

TEST_F(SharedMenuNamesTest, InATeamDirectoryOnlyALaunchBatchThatMatchesItsMenuOrOnlyTheUserCanHaveWrittenRuns) {
  const std::string menu = team + "/TEAM.ZDL", batch = team + "/TEAM.BAT";
  const Menu victims = menuRunning("true", dosOf(team));
  // Stops before the number, so that each case can add the owner it expects, 4243 for the member
  // or 4242 for the victim.
  const std::string refusedLine = batch + " (owned by uid ";
  const std::string rewrite = "zed --export " + menu + " | zed --import - " + menu + ", or a save in the editor";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"the victim's own save runs",
       [&] {
         writeAs(kVictim, kTeam, menu, encodeMenuFile(victims), 0664);
         writeAs(kVictim, kTeam, batch, launchBatchText(victims), 0664);
       },
       {"Program line: true"},
       {"not started"}},
      {"a member's save, menu and batch agreeing, is the team's and runs",
       [&] {
         // This menu runs false, so the expected line shows that the member's version is what ran,
         // although the launching user owns neither file.
         const Menu m = menuRunning("false", dosOf(team));
         writeAs(kMember, kTeam, menu, encodeMenuFile(m), 0664);
         writeAs(kMember, kTeam, batch, launchBatchText(m), 0664);
       },
       {"Program line: false"},
       {"not started"}},
      {"a member swapped the launch batch: refused, with its owner and the way to write it anew",
       [&] {
         writeAs(kVictim, kTeam, menu, encodeMenuFile(victims), 0664);
         writeAs(kVictim, kTeam, batch, launchBatchText(victims), 0644);
         // The swap is done under the member's own ids to show that it is possible: the batch has
         // mode 0644 and the member cannot write into it, but the directory is group-writable and
         // not sticky, so the member can rename it and create another under its name.
         ChildReport swapped = as(kMember, {kMember, kTeam}, [&] {
           fs::rename(batch, team + "/away.BAT");
           std::ofstream(batch, std::ios::binary) << "@ECHO OFF\r\nfalse\r\n";
           return std::string();
         });
         // Stops the case's set-up if the switch of user or the rename failed; otherwise the
         // launch would meet the victim's own batch.
         ASSERT_EQ(swapped.exitCode, 0) << swapped.text;
       },
       {refusedLine + "4243) is not the launch batch a save of TEAM.ZDL beside it writes",
        "it belongs to uid 4243, neither to you nor to root; the item was not started", rewrite},
       {"Program line"}},
      {"the victim's own batch, edited by hand, where members may replace it: refused",
       [&] {
         writeAs(kVictim, kTeam, menu, encodeMenuFile(victims), 0664);
         // The victim owns this file, so ownership alone does not let it run: its text differs
         // from what the menu would produce, and the team could have put another file in its
         // place.
         writeAs(kVictim, kTeam, batch, "@ECHO OFF\r\nfalse\r\n", 0644);
       },
       {refusedLine + "4242)", "the members of its directory's group may replace it", rewrite},
       {"Program line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const auto before = victimsFiles();
    const std::string told = victimRunsItem("TEAM", team);
    for (const std::string& e : c.expected) EXPECT_NE(told.find(e), std::string::npos) << e << " in:\n" << told;
    for (const std::string& a : c.absent) EXPECT_EQ(told.find(a), std::string::npos) << a << " in:\n" << told;
    EXPECT_EQ(victimsFiles(), before);
    clear();
  }
}

// A launch batch the victim edited by hand runs where no one else may write it: a directory of the victim's
// own, or the victim's own file in a sticky one.
TEST_F(SharedMenuNamesTest, AHandWrittenLaunchBatchRunsWhereOnlyTheUserCanHaveWrittenIt) {
  // This directory is not among those clear() empties; the loop below writes into each of its two
  // directories just once, so nothing needs clearing.
  fs::create_directory(root.str() + "/own");
  const std::string own = root.str() + "/own";
  ASSERT_EQ(::chown(own.c_str(), kVictim, kVictim), 0);
  for (const std::string& dir : {own, open}) {
    SCOPED_TRACE(dir);
    writeAs(kVictim, kVictim, dir + "/MINE.ZDL", encodeMenuFile(menuRunning("true", dosOf(dir))));
    // The menu says true and the batch says false, so "Program line: false" proves that the edited
    // batch itself ran despite not matching its menu. Choice 11 jumps to the label Y11 and reaches
    // false.
    writeAs(kVictim, kVictim, dir + "/MINE.BAT", "@ECHO OFF\r\nIF ERRORLEVEL==11 GOTO Y11\r\n:Y11\r\nfalse\r\n");
    const std::string told = victimRunsItem("MINE", dir);
    EXPECT_NE(told.find("Program line: false"), std::string::npos) << told;
  }
}

}  // namespace
}  // namespace zed
