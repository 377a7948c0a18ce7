// The rules for files in directories other users may write, as the user 4242 in the team group 4300 sees
// them: how a directory is shared, which file is planted, which spelling a look-up takes, and who may have
// written a launch batch. Run as root, which gives each file and directory its owner and switches users.
#include "host/shared_directory_trust.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// The numbers need no accounts on the system, as the calls here take bare ids. `kUser` serves as
// the user's primary group id too.
constexpr uid_t kUser = 4242, kMember = 4243, kStranger = 4244;
constexpr gid_t kTeam = 4300, kOtherGroup = 4400;

// Builds directories and files as root, then asks a rule in a child process that has become the
// user. The parent stays root throughout, so it can go on to set up the next case.
class SharedDirectoryTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files their owners and act as a user";
    // The child is no longer root when it looks files up, so it needs search permission on the
    // scratch directory.
    std::filesystem::permissions(s.path(), std::filesystem::perms(0755));
  }
  // A directory with its owner, group and mode.
  std::string directory(const std::string& name, uid_t owner, gid_t group, mode_t mode) const {
    const std::string dir = s.mkdir(name).string();
    EXPECT_EQ(::chown(dir.c_str(), owner, group), 0);
    // `chmod` is not subject to the umask, so modes such as 01777 and 02775 arrive whole.
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    return dir;
  }
  std::string file(const std::string& path, uid_t owner, mode_t mode = 0644) const {
    std::ofstream(path) << path;
    // The owner's number is used for the group as well, so a file of `kUser` belongs to the user's
    // own group and not to the team.
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  // What `rule` says as the user, in the team group.
  static std::string asUser(const std::function<std::string()>& rule) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    // The switch of user cannot be undone, hence the fork. The answer travels back through the
    // pipe as text, because a failed expectation inside the child would not count in the parent.
    pid_t child = startForked({}, [&] {
      ::close(report[0]);
      const gid_t groups[] = {kUser, kTeam};
      // The order matters: groups and gid can be set only while the process is still root, so the
      // uid goes last. Setting the real, effective and saved ids together leaves no way back to
      // root.
      if (::setgroups(2, groups) != 0 || ::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0)
        return 255;
      const std::string text = rule();
      return ::write(report[1], text.data(), text.size()) < 0 ? 1 : 0;
    });
    return awaitReport(child, report).text;
  }

  ScratchDir s;
};

TEST_F(SharedDirectoryTrustTest, ADirectoryIsSharedByItsWriteBitsAndTheUsersGroups) {
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    Sharing sharing;
  };
  // The owner alone does not change the result: another user's directory at 0755 is private like
  // the user's own. The last row has the team's group and the write bit for everyone, and the
  // latter wins.
  const Case cases[] = {
      {"the user's own", kUser, kUser, 0755, Sharing::kPrivate},
      {"another user's, written by that user alone", kStranger, kStranger, 0755, Sharing::kPrivate},
      {"the team's", 0, kTeam, 02775, Sharing::kTeam},
      {"a group's the user is not in", 0, kOtherGroup, 02775, Sharing::kOthers},
      {"everyone's, sticky", 0, 0, 01777, Sharing::kOthers},
      {"everyone's", 0, 0, 0777, Sharing::kOthers},
      {"everyone's, of the team's group", 0, kTeam, 0777, Sharing::kOthers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = directory(c.name, c.owner, c.group, c.mode);
    // `asUser` carries only text, so the enumerator is compared as its number, kTeam as "1" for
    // example. A failed `stat` gives "none", which equals no number.
    EXPECT_EQ(asUser([&] {
                struct stat st;
                return ::stat(dir.c_str(), &st) == 0 ? std::to_string(static_cast<int>(sharingOf(st))) : "none";
              }),
              std::to_string(static_cast<int>(c.sharing)));
  }
}

TEST_F(SharedDirectoryTrustTest, OnlyAStrangersFileWhereOthersMayWriteIsPlanted) {
  // The three directories stand for the three values of `Sharing`, and the cases put files of
  // different owners into them.
  const std::string open = directory("open", 0, 0, 01777), team = directory("team", 0, kTeam, 02775);
  const std::string own = directory("own", kUser, kUser, 0755);
  struct Case {
    std::string path;
    uid_t owner;
    bool planted;
  };
  // The same stranger's file is planted in `open` but not in `team` or `own`: owner and directory
  // must both speak against it.
  const Case cases[] = {
      {open + "/stranger", kStranger, true},
      // A member of the team is a stranger where everyone may write.
      {open + "/member", kMember, true},
      {open + "/mine", kUser, false},
      {open + "/root", 0, false},
      {team + "/member", kMember, false},
      {team + "/stranger", kStranger, false},  // only the team may write here: the team put it there
      {own + "/stranger", kStranger, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Written by the parent as root, which can place a stranger's file even where that stranger
    // has no write access.
    file(c.path, c.owner);
    const std::string why = asUser([&] { return plantedFileAt(c.path); });
    EXPECT_EQ(!why.empty(), c.planted) << why;
    if (c.planted) {
      // `rfind` with start 0 can match only at the beginning, so this is a prefix test; the uid
      // named must be that of the file's owner.
      EXPECT_EQ(why.rfind("it belongs to uid " + std::to_string(c.owner) + ", neither", 0), 0u) << why;
    }
  }
}

TEST_F(SharedDirectoryTrustTest, OfSeveralSpellingsTheUsersOwnIsTakenWhereOthersMayWrite) {
  struct Case {
    const char* name;
    uid_t dirOwner;
    gid_t group;
    mode_t mode;
    std::vector<std::pair<std::string, uid_t>> files;
    std::string wanted, taken;
  };
  // In the first row root's Team.ZDL gains and loses nothing by its owner, since all names rank 0
  // in a private directory. In the second neither name is exact, and "Te" sorts before "te"
  // because capitals have the lower byte values.
  const Case cases[] = {
      {"a directory of the user's: the exact spelling, then byte order",
       kUser,
       kUser,
       0755,
       {{"TEAM.ZDL", kUser}, {"team.ZDL", kUser}, {"Team.ZDL", 0}},
       "team.ZDL",
       "team.ZDL"},
      {"a directory of the user's, no exact spelling",
       kUser,
       kUser,
       0755,
       {{"team.zdl", kUser}, {"Team.ZDL", kUser}},
       "TEAM.ZDL",
       "Team.ZDL"},
      {"everyone's: the user's before the exact spelling of a stranger's",
       0,
       0,
       01777,
       {{"TEAM.ZDL", kUser}, {"team.ZDL", kStranger}},
       "team.ZDL",
       "TEAM.ZDL"},
      {"everyone's: root's before a stranger's",
       0,
       0,
       01777,
       {{"TEAM.ZDL", 0}, {"team.ZDL", kStranger}},
       "team.ZDL",
       "TEAM.ZDL"},
      {"the team's: the user's, then root's, then a member's",
       0,
       kTeam,
       02775,
       {{"team.ZDL", kMember}, {"Team.ZDL", 0}, {"TEAM.ZDL", kUser}},
       "team.ZDL",
       "TEAM.ZDL"},
      {"the team's: root's before a member's exact spelling",
       0,
       kTeam,
       02775,
       {{"team.ZDL", kMember}, {"Team.ZDL", 0}},
       "team.ZDL",
       "Team.ZDL"},
      {"the team's: among members', the exact spelling",
       0,
       kTeam,
       02775,
       {{"TEAM.ZDL", kMember}, {"team.ZDL", kMember}},
       "team.ZDL",
       "team.ZDL"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a directory of its own, d1, d2 and so on, because the cases reuse the same
    // file names. The file system must tell case apart, or TEAM.ZDL and team.ZDL would be one
    // file.
    const std::string dir = directory("d" + std::to_string(++n), c.dirOwner, c.group, c.mode);
    std::vector<std::string> names;
    for (const auto& [name, owner] : c.files) {
      file(dir + "/" + name, owner);
      // Names are passed in the order of the table, which often does not begin with the expected
      // one: the first case lists TEAM.ZDL before team.ZDL, so taking the first name would fail.
      names.push_back(name);
    }
    EXPECT_EQ(asUser([&] { return chooseSpelling(dir, c.wanted, names); }), c.taken);
  }
}

TEST_F(SharedDirectoryTrustTest, ALaunchBatchIsTheUsersAloneOnlyWhereNoOneElseMayWriteOrReplaceIt) {
  struct Case {
    const char* name;
    uid_t dirOwner;
    gid_t group;
    mode_t dirMode;
    uid_t owner;
    mode_t mode;
    std::string why;  // how the reason begins; "" for none
  };
  // Each row with a reason ends at a different check of `launchBatchWriters` and passes those
  // before it. The 0777 row sets the group's write bit as well and shows that everyone is named
  // before the group.
  const Case cases[] = {
      {"the user's, in the user's directory", kUser, kUser, 0755, kUser, 0644, ""},
      {"root's, in root's directory", 0, 0, 0755, 0, 0644, ""},
      {"the user's, in a sticky directory", 0, 0, 01777, kUser, 0644, ""},
      {"a member's, in the user's directory", kUser, kUser, 0755, kMember, 0644, "it belongs to uid 4243"},
      {"the user's, that its group may write", kUser, kUser, 0755, kUser, 0664, "its group may write it"},
      {"the user's, that everyone may write", kUser, kUser, 0755, kUser, 0666, "every user may write it"},
      {"the user's, in another user's directory", kStranger, kStranger, 0755, kUser, 0644,
       "its directory belongs to uid 4244"},
      {"the user's, in the team's directory", 0, kTeam, 02775, kUser, 0644, "the members of its directory's group"},
      {"the user's, in everyone's directory that is not sticky", 0, 0, 0777, kUser, 0644, "every user may replace"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = directory("b" + std::to_string(++n), c.dirOwner, c.group, c.dirMode);
    const std::string batch = file(dir + "/TEAM.BAT", c.owner, c.mode);
    // The status is taken in the child too, so the user must be able to reach the batch. "no
    // batch" matches neither an empty reason nor an expected beginning.
    const std::string why = asUser([&] {
      struct stat st;
      return ::stat(batch.c_str(), &st) == 0 ? launchBatchWriters(st, dir) : "no batch";
    });
    // An empty beginning would match every text in the prefix test below, so the cases without a
    // reason need an exact comparison.
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
  }
}

// A program found on PATH runs with all the user's rights: a team member's in the team's directory is as
// planted as a stranger's in everyone's, while root's and the user's own are not, nor anyone's in a
// directory only its owner may write.
TEST_F(SharedDirectoryTrustTest, AProgramIsPlantedWhereAnyoneButItsOwnerMayWrite) {
  struct Case {
    const char* name;
    uid_t dirOwner;
    gid_t dirGroup;
    mode_t dirMode;
    uid_t fileOwner;
    bool planted;
  };
  // A stranger's tool at 0755 is planted in the stranger's own 0755 directory but not in root's:
  // the directory's owner counts as someone who may write there. The team row differs from
  // `plantedFileAt`, which accepts a member's file in such a directory.
  const Case cases[] = {
      {"a stranger's, in everyone's sticky directory", 0, 0, 01777, kStranger, true},
      {"a member's, in the team's directory", 0, kTeam, 02775, kMember, true},
      {"root's, in everyone's directory", 0, 0, 01777, 0, false},
      {"the user's own, in everyone's directory", 0, 0, 01777, kUser, false},
      {"a stranger's, in the stranger's own directory", kStranger, kStranger, 0755, kStranger, true},
      {"a stranger's, in root's directory no one else may write", 0, 0, 0755, kStranger, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = directory("d" + std::to_string(n++), c.dirOwner, c.dirGroup, c.dirMode);
    const std::string program = file(dir + "/tool", c.fileOwner, 0755);
    const std::string why = asUser([&] { return plantedProgram(program); });
    if (c.planted)
      EXPECT_EQ(
          why, "it belongs to another user (uid " + std::to_string(c.fileOwner) + "), in a directory others may write");
    else
      EXPECT_EQ(why, "");
  }
  // Needs no switch of user: the look-up of the file fails before an owner is compared.
  EXPECT_EQ(plantedProgram(s.str() + "/missing"), "");
}

}  // namespace
}  // namespace zed
