// Replacing files as one, through DosFileCommit::replace: exact bytes, modes and links, failures, kills and
// signals in the middle, other writers, files the user may not write.
#include "console/dos_file_commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "basis/errors.h"
#include "console/dos.h"
#include "host/commit_journal.h"
#include "host/file_commit.h"
#include "testsupport/child_process.h"
#include "testsupport/error_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplaceFilesTest : public ::testing::Test {
 protected:
  ReplaceFilesTest() : dos(HostDosView({{'M', s.str()}}, s.str()), {{"XDG_STATE_HOME", s.str() + "/state"}}, "") {}

  std::vector<FileImage> images() const {
    return {{"M:\\MENUS\\MENU.ZDL", "new menu"}, {"M:\\MENUS\\MENU.BAT", "new batch, longer than before"}};
  }
  std::string host(const std::string& relative) const { return s.str() + "/" + relative; }

  ScratchDir s;
  Dos dos;
  DosFileCommit commit{dos};
};

TEST_F(ReplaceFilesTest, ReplacesEachFileExactlyAndKeepsPermissions) {
  s.write("menus/menu.zdl", "old menu file, longer than the new one");
  fs::permissions(s.path() / "menus/menu.zdl", fs::perms(0640));
  commit.replace(images());
  EXPECT_EQ(s.read("menus/menu.zdl"), "new menu");
  EXPECT_EQ(s.read("menus/MENU.BAT"), "new batch, longer than before");  // made as named
  EXPECT_EQ(fs::status(s.path() / "menus/menu.zdl").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"MENU.BAT", "menu.zdl"}));
  EXPECT_EQ(dos.writtenHostPaths(), (std::vector<std::string>{host("menus/menu.zdl"), host("menus/MENU.BAT")}));
}

TEST_F(ReplaceFilesTest, ReplacesASymbolicLinksTarget) {
  s.write("real/menu.zdl", "old");
  s.mkdir("menus");
  fs::create_symlink("../real/menu.zdl", s.path() / "menus/menu.zdl");
  commit.replace({{"M:\\MENUS\\MENU.ZDL", "new"}});
  EXPECT_TRUE(fs::is_symlink(s.path() / "menus/menu.zdl"));
  EXPECT_EQ(s.read("real/menu.zdl"), "new");
  EXPECT_EQ(listing(s.path() / "real"), (std::vector<std::string>{"menu.zdl"}));
}

TEST_F(ReplaceFilesTest, AFailureAtAnyStepLeavesTheOldFiles) {
  s.write("menus/menu.zdl", "old menu");
  s.write("menus/menu.bat", "old batch");
  // Count the host operations of a good save, then fail each one in turn.
  int operations = 0;
  {
    ScratchDir probe;
    probe.write("menus/menu.zdl", "x");
    probe.write("menus/menu.bat", "y");
    Dos counting(HostDosView({{'M', probe.str()}}, probe.str()), {}, "");
    counting.faultHook = [&](const std::string&, const std::string&) { ++operations; };
    DosFileCommit(counting).replace(images());
  }
  ASSERT_GE(operations, 8);  // create, write, flush and rename of each file at least
  for (int failAt = 1; failAt <= operations; ++failAt) {
    int n = 0;
    std::string failed;
    dos.faultHook = [&](const std::string& op, const std::string&) {
      if (++n == failAt) {
        failed = op;
        throw RuntimeError{err::kDiskFull};
      }
    };
    EXPECT_EQ(errorOf([&] { commit.replace(images()); }), err::kDiskFull) << "operation " << failAt;
    EXPECT_EQ(s.read("menus/menu.zdl"), "old menu") << "failing " << failed << " (" << failAt << ")";
    EXPECT_EQ(s.read("menus/menu.bat"), "old batch") << "failing " << failed << " (" << failAt << ")";
    EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
  }
}

TEST_F(ReplaceFilesTest, AFailureLeavesNoFileWhereNoneWas) {
  s.mkdir("menus");
  dos.faultHook = [](const std::string& op, const std::string& path) {
    if (op == "rename" && path.find(".BAT") != std::string::npos) throw RuntimeError{err::kDiskFull};
  };
  EXPECT_EQ(errorOf([&] { commit.replace(images()); }), err::kDiskFull);
  EXPECT_TRUE(listing(s.path() / "menus").empty());
}

TEST_F(ReplaceFilesTest, AMissingDirectoryCreatesNothing) {
  EXPECT_EQ(errorOf([&] { commit.replace(images()); }), err::kPathNotFound);
  EXPECT_FALSE(s.exists("menus"));
  EXPECT_EQ(errorOf([&] { commit.replace({{"M:\\X.ZDL", "x"}, {"M:\\NODIR\\X.BAT", "y"}}); }), err::kPathNotFound);
  EXPECT_FALSE(s.exists("X.ZDL"));
}

TEST_F(ReplaceFilesTest, WritesInPlaceWhereTheDirectoryTakesNoNewFile) {
  s.write("menus/menu.zdl", "old menu file");
  s.write("menus/menu.bat", "old batch");
  s.write("ro/new.zdl", "");
  fs::permissions(s.path(), fs::perms(0777));
  for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) fs::permissions(s.path() / f, fs::perms(0666));
  fs::permissions(s.path() / "menus", fs::perms(0555));
  int result = withoutPrivileges([&] {
    try {
      commit.replace(images());
    } catch (const RuntimeError& e) {
      return e.number;
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.read("menus/menu.zdl"), "new menu");
  EXPECT_EQ(s.read("menus/menu.bat"), "new batch, longer than before");
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));

  // Without a state directory for the journal, nothing is written.
  Dos homeless(HostDosView({{'M', s.str()}}, s.str()), {}, "");
  result = withoutPrivileges([&] {
    return errorOf([&] { DosFileCommit(homeless).replace({{"M:\\MENUS\\MENU.ZDL", "x"}}); });
  });
  EXPECT_EQ(result, err::kPermissionDenied);
  EXPECT_EQ(s.read("menus/menu.zdl"), "new menu");

  // A file that does not exist yet cannot be made there.
  fs::permissions(s.path() / "menus", fs::perms(0555));
  result = withoutPrivileges([&] { return errorOf([&] { commit.replace({{"M:\\MENUS\\NEW.ZDL", "x"}}); }); });
  EXPECT_EQ(result, err::kPermissionDenied);
  fs::permissions(s.path() / "menus", fs::perms(0755));
}

TEST_F(ReplaceFilesTest, InPlaceFileIsPutBackWhenALaterStepFails) {
  s.write("ro/menu.zdl", "old menu file");
  s.write("rw/menu.bat", "old batch");
  fs::permissions(s.path(), fs::perms(0777));
  fs::permissions(s.path() / "ro/menu.zdl", fs::perms(0666));
  fs::permissions(s.path() / "rw", fs::perms(0777));
  fs::permissions(s.path() / "rw/menu.bat", fs::perms(0666));
  fs::permissions(s.path() / "ro", fs::perms(0555));
  dos.faultHook = [](const std::string& op, const std::string&) {
    if (op == "rename") throw RuntimeError{err::kDeviceIoError};
  };
  int result = withoutPrivileges([&] {
    return errorOf([&] { commit.replace({{"M:\\RO\\MENU.ZDL", "new"}, {"M:\\RW\\MENU.BAT", "new batch"}}); });
  });
  EXPECT_EQ(result, err::kDeviceIoError);
  EXPECT_EQ(s.read("ro/menu.zdl"), "old menu file");
  EXPECT_EQ(s.read("rw/menu.bat"), "old batch");
  EXPECT_EQ(listing(s.path() / "rw"), (std::vector<std::string>{"menu.bat"}));
  fs::permissions(s.path() / "ro", fs::perms(0755));
}

// Two processes saving different contents to one pair many times: each save finds the pair whole (one
// save's menu file with the same save's batch), and so does the end.
TEST_F(ReplaceFilesTest, TwoWritersAtOnceAlwaysLeaveAWholePair) {
  s.write("menus/menu.zdl", "start");
  s.write("menus/menu.bat", "start");
  const std::vector<std::string> pair{"M:\\MENUS\\MENU.ZDL", "M:\\MENUS\\MENU.BAT"};
  auto writer = [&](char who) {
    return [&, who] {
      int torn = 0;
      for (int round = 0; round < 150 && torn < 250; ++round) {
        const std::string tag = std::string(1, who).append(std::to_string(round));
        commit.replace(pair, [&](const FileContents& old) {
          if (!old[0] || !old[1] || *old[0] != *old[1]) ++torn;
          // Lengths that differ from save to save, so that a pair of two saves cannot look whole.
          return std::vector<std::string>{tag, tag};
        });
      }
      return torn;
    };
  };
  pid_t one = startForked({}, writer('a'));
  pid_t other = startForked({}, writer('b'));
  EXPECT_EQ(waitForked(one).exitCode, 0) << "torn pairs seen by the one writer";
  EXPECT_EQ(waitForked(other).exitCode, 0) << "torn pairs seen by the other";
  EXPECT_EQ(s.read("menus/menu.zdl"), s.read("menus/menu.bat"));
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
}

// A second writer waits for the first; past its wait it gives up with error 70 and writes nothing.
TEST_F(ReplaceFilesTest, ASecondWriterWaitsAndThenGivesUp) {
  s.write("menus/menu.zdl", "old menu");
  s.write("menus/menu.bat", "old batch");
  int holding[2], release[2];
  ASSERT_EQ(::pipe(holding), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t first = ::fork();
  if (first == 0) {
    bool held = false;
    dos.faultHook = [&](const std::string& op, const std::string&) {
      if (op != "rename" || std::exchange(held, true)) return;
      char c = 'h';
      if (::write(holding[1], &c, 1) != 1 || ::read(release[0], &c, 1) != 1) ::_exit(3);
    };
    commit.replace(images());
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(holding[0], &c, 1), 1);  // the first writer is between its journal and its renames
  commit.lockWait = std::chrono::milliseconds(200);
  EXPECT_EQ(errorOf([&] {
              commit.replace({{"M:\\MENUS\\MENU.ZDL", "second"}, {"M:\\MENUS\\MENU.BAT", "second"}});
            }),
            err::kPermissionDenied);
  EXPECT_EQ(s.read("menus/menu.zdl"), "old menu");
  EXPECT_EQ(s.read("menus/menu.bat"), "old batch");
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(s.read("menus/menu.zdl"), "new menu");
  EXPECT_EQ(s.read("menus/menu.bat"), "new batch, longer than before");
  for (int fd : {holding[0], holding[1], release[0], release[1]}) ::close(fd);
}

// A hang-up, interrupt, termination or quit signal that comes during the commit waits for its end: the
// process then ends by it, with the pair whole and nothing left over, before any recovery.
TEST_F(ReplaceFilesTest, SignalsWaitForTheEndOfTheCommit) {
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    s.write("menus/menu.zdl", "old menu");
    s.write("menus/menu.bat", "old batch");
    ForkEnd end = runForked({}, [&] {
      ::signal(sig, SIG_DFL);
      dos.faultHook = [sig](const std::string& op, const std::string& path) {
        if (op == "rename" && path.find("menu.zdl") != std::string::npos) ::kill(::getpid(), sig);
      };
      commit.replace(images());
      return 0;
    });
    EXPECT_EQ(end.signal, sig);
    EXPECT_EQ(s.read("menus/menu.zdl"), "new menu");
    EXPECT_EQ(s.read("menus/menu.bat"), "new batch, longer than before");
    EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
  }
}

// Files the user may not write are refused with error 70 before anything is written.
TEST_F(ReplaceFilesTest, RefusesFilesTheUserMayNotWrite) {
  s.write("menus/menu.zdl", "old menu");
  s.write("menus/menu.bat", "old batch");
  fs::permissions(s.path(), fs::perms(0777));
  fs::permissions(s.path() / "menus", fs::perms(0777));
  fs::permissions(s.path() / "menus/menu.bat", fs::perms(0444));
  EXPECT_EQ(errorOf([&] { commit.replace(images()); }), err::kPermissionDenied);
  if (::geteuid() == 0) {
    fs::permissions(s.path() / "menus/menu.bat", fs::perms(0644));  // root's, and others may only read it
    EXPECT_EQ(withoutPrivileges([&] { return errorOf([&] { commit.replace(images()); }); }), err::kPermissionDenied);
  }
  EXPECT_EQ(s.read("menus/menu.zdl"), "old menu");
  EXPECT_EQ(s.read("menus/menu.bat"), "old batch");
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
}

// The next save first finishes what a killed save left, reads the pair it gave, and clears every file that
// the killed save left.
TEST_F(ReplaceFilesTest, TheNextSaveFinishesAndClearsWhatKilledSavesLeft) {
  s.write("menus/menu.zdl", "old menu");
  s.write("menus/menu.bat", "old batch");
  ForkEnd killed = runForked({}, [&] {
    dos.faultHook = [](const std::string& op, const std::string& path) {
      if (op == "rename" && path.find("menu.bat") != std::string::npos) ::kill(::getpid(), SIGKILL);
    };
    commit.replace(images());
    return 0;
  });
  ASSERT_EQ(killed.signal, SIGKILL);
  ASSERT_EQ(s.read("menus/menu.bat"), "old batch");

  FileContents seen;
  commit.replace({"M:\\MENUS\\MENU.ZDL", "M:\\MENUS\\MENU.BAT"}, [&](const FileContents& old) {
    seen = old;
    return std::vector<std::string>{"third menu", "third batch"};
  });
  EXPECT_EQ(seen, (FileContents{"new menu", "new batch, longer than before"}));
  EXPECT_EQ(s.read("menus/menu.zdl"), "third menu");
  EXPECT_EQ(s.read("menus/menu.bat"), "third batch");
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
}

// Users of a shared machine ------------------------------------------------------------------------------

constexpr uid_t kOne = 4242, kOther = 4243;

// A pair in a directory of root's that others may write as `dirMode` says, the files writable by all; a Dos
// for each user, with a state directory of their own.
class SharedPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
    fs::permissions(s.path(), fs::perms(0755));
    s.mkdir("menus");
    for (uid_t user : {kOne, kOther}) {
      s.mkdir("home" + std::to_string(user));
      ASSERT_EQ(::chown((s.str() + "/home" + std::to_string(user)).c_str(), user, user), 0);
    }
    writePair("start", "start");
  }
  void writePair(const std::string& menu, const std::string& batch) {
    s.write("menus/menu.zdl", menu);
    s.write("menus/menu.bat", batch);
    for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) fs::permissions(s.path() / f, fs::perms(0666));
  }
  void setDirectoryMode(int mode) { fs::permissions(s.path() / "menus", fs::perms(mode)); }
  Dos dosOf(uid_t user) const {
    const std::string home = s.str() + "/home" + std::to_string(user);
    return Dos(HostDosView({{'M', s.str()}}, s.str()), {{"HOME", home}, {"XDG_STATE_HOME", home + "/state"}}, "");
  }
  std::pair<std::string, std::string> pair() const { return {s.read("menus/menu.zdl"), s.read("menus/menu.bat")}; }
  // The host steps of a save of `bytes` as `user`; -1 when it failed.
  int stepsOfASave(uid_t user, const std::string& bytes) {
    ForkEnd end = runForked({false, false, user}, [&] {
      Dos dos = dosOf(user);
      int n = 0;
      dos.faultHook = [&n](const std::string&, const std::string&) { ++n; };
      DosFileCommit(dos).replace({{kMenu, bytes}, {kBatch, bytes}});
      return n;
    });
    return end.exitCode;
  }

  static constexpr char kMenu[] = "M:\\MENUS\\MENU.ZDL";
  static constexpr char kBatch[] = "M:\\MENUS\\MENU.BAT";
  ScratchDir s;
};

// Two users saving many times, where the directory takes new files and where each writes in place: each
// save finds the pair whole, and so does the end.
TEST_F(SharedPairTest, TwoUsersSavingAtOnceNeverTearThePair) {
  for (int dirMode : {0777, 0755}) {
    SCOPED_TRACE(dirMode == 0777 ? "new files beside the pair" : "in place");
    setDirectoryMode(dirMode);
    auto writer = [&](uid_t user) {
      return [&, user] {
        Dos dos = dosOf(user);
        DosFileCommit commit(dos);
        commit.lockWait = std::chrono::milliseconds(20000);
        int torn = 0;
        for (int round = 0; round < 100; ++round) {
          const std::string tag = std::to_string(user) + "/" + std::to_string(round);
          commit.replace({kMenu, kBatch}, [&](const FileContents& old) {
            if (!old[0] || !old[1] || *old[0] != *old[1]) ++torn;
            return std::vector<std::string>{tag, tag};  // lengths that differ, so that no torn pair looks whole
          });
        }
        return std::min(torn, 250);
      };
    };
    pid_t one = startForked({false, false, kOne}, writer(kOne));
    pid_t other = startForked({false, false, kOther}, writer(kOther));
    EXPECT_EQ(waitForked(one).exitCode, 0) << "torn pairs seen by the one user";
    EXPECT_EQ(waitForked(other).exitCode, 0) << "torn pairs seen by the other";
    EXPECT_EQ(pair().first, pair().second);
    EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
  }
}

// One user's save killed at each step, then a whole save by the other user, then the first user's next
// load: the other user's pair stays, whatever the killed save's journal says.
TEST_F(SharedPairTest, AKilledSaveNeverUndoesALaterSaveOfAnotherUser) {
  for (int dirMode : {0777, 0755}) {
    SCOPED_TRACE(dirMode == 0777 ? "new files beside the pair" : "in place");
    setDirectoryMode(dirMode);
    const int steps = stepsOfASave(kOne, "the first user's save");
    ASSERT_GT(steps, 8);
    for (int killAt = 0; killAt < steps; ++killAt) {
      SCOPED_TRACE("killed at step " + std::to_string(killAt));
      writePair("the old menu file", "the old batch");
      ForkEnd killed = runForked({false, false, kOne}, [&] {
        Dos dos = dosOf(kOne);
        int n = 0;
        dos.faultHook = [&n, killAt](const std::string&, const std::string&) {
          if (n++ == killAt) ::kill(::getpid(), SIGKILL);
        };
        DosFileCommit(dos).replace({{kMenu, "the first user's save"}, {kBatch, "the first user's save"}});
        return 0;
      });
      ASSERT_EQ(killed.signal, SIGKILL);
      ASSERT_EQ(stepsOfASave(kOther, "the other user's later save") > 0, true);
      ForkEnd load = runForked({false, false, kOne}, [&] {
        Dos dos = dosOf(kOne);
        DosFileCommit(dos).recover({kMenu, kBatch});
        return 0;
      });
      EXPECT_EQ(load.exitCode, 0);
      EXPECT_EQ(pair(),
                std::make_pair(std::string("the other user's later save"), std::string("the other user's later save")));
      EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
    }
  }
}

// A link another user put in place of a file of the pair is not followed: the save ends with error 70 and
// writes nothing, neither the file the link names nor anything beside it.
TEST_F(SharedPairTest, AnotherUsersLinkIsNotFollowed) {
  setDirectoryMode(01777);
  s.write("home4242/notes", "the first user's own file");
  ASSERT_EQ(::chown((s.str() + "/home4242/notes").c_str(), kOne, kOne), 0);
  fs::remove(s.path() / "menus/menu.zdl");
  ForkEnd planted = runForked({false, false, kOther}, [&] {
    return ::symlink((s.str() + "/home4242/notes").c_str(), (s.str() + "/menus/menu.zdl").c_str()) == 0 ? 0 : 1;
  });
  ASSERT_EQ(planted.exitCode, 0);
  ForkEnd saved = runForked({false, false, kOne}, [&] {
    Dos dos = dosOf(kOne);
    return errorOf([&] { DosFileCommit(dos).replace({{kMenu, "menu"}, {kBatch, "batch"}}); });
  });
  EXPECT_EQ(saved.exitCode, err::kPermissionDenied);
  EXPECT_EQ(s.read("home4242/notes"), "the first user's own file");
  EXPECT_EQ(s.read("menus/menu.bat"), "start");
  EXPECT_EQ(listing(s.path() / "menus"), (std::vector<std::string>{"menu.bat", "menu.zdl"}));
  EXPECT_EQ(listing(s.path() / "home4242"), (std::vector<std::string>{"notes"}));
}

// The journal holds the old bytes: it is no more readable than the files it was written for.
TEST_F(ReplaceFilesTest, TheJournalIsNoMoreReadableThanTheMenu) {
  struct Case {
    int mode;
    gid_t group;      // the pair's
    int journalMode;  // the new files have the pair's mode
  };
  const gid_t own = ::getegid(), other = own + 4300;
  const Case cases[] = {{0600, own, 0600}, {0640, own, 0640}, {0644, own, 0644}, {0640, other, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.group == own ? "" : ", another group"));
    s.write("menus/menu.zdl", "a password in a program line");
    s.write("menus/menu.bat", "the batch");
    for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) {
      if (c.group != own && ::chown((s.path() / f).c_str(), ::geteuid(), c.group) != 0) GTEST_SKIP() << "needs root";
      fs::permissions(s.path() / f, fs::perms(c.mode));
    }
    std::vector<fs::perms> journals, fresh;
    dos.faultHook = [&](const std::string& op, const std::string&) {
      if (op != "rename" || !journals.empty()) return;
      for (const auto& e : fs::directory_iterator(s.path() / "menus")) {
        const fs::perms perms = e.symlink_status().permissions() & fs::perms::all;
        if (e.path().extension() == ".zed-journal") journals.push_back(perms);
        if (e.path().extension() == ".zed-new") fresh.push_back(perms);
      }
    };
    commit.replace(images());
    EXPECT_EQ(journals, std::vector<fs::perms>{fs::perms(c.journalMode)});
    EXPECT_EQ(fresh, std::vector<fs::perms>(2, fs::perms(c.mode)));
    EXPECT_EQ(fs::status(s.path() / "menus/menu.zdl").permissions() & fs::perms::all, fs::perms(c.mode));
  }
}

// A state directory that is not the user's own, or that others may write, is as if there were none: no
// journal and no kept copy goes there.
TEST_F(SharedPairTest, AStateDirectoryOthersMayWriteIsNotUsed) {
  setDirectoryMode(0755);  // in place: the journal would go to the state directory
  const std::string state = s.str() + "/home4242/state/zed";
  struct Case {
    const char* name;
    uid_t owner;
    int mode;
  };
  const Case cases[] = {
      {"others may write it", kOne, 0777}, {"its group may write it", kOne, 0770}, {"another user's", kOther, 0700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(s.path() / "home4242/state");
    fs::create_directories(state);
    ASSERT_EQ(::chown(state.c_str(), c.owner, c.owner), 0);
    fs::permissions(state, fs::perms(c.mode));
    ForkEnd end = runForked({false, false, kOne}, [&] {
      Dos dos = dosOf(kOne);
      DosFileCommit commit(dos);
      if (commit.stateDirectory()) return 100;
      if (commit.keepCopies("unsaved", "MENU", {{".ZDL", "kept"}}) != std::vector<std::string>{""}) return 101;
      return errorOf([&] { commit.replace({{kMenu, "menu"}, {kBatch, "batch"}}); });
    });
    EXPECT_EQ(end.exitCode, err::kPermissionDenied);
    EXPECT_EQ(pair(), std::make_pair(std::string("start"), std::string("start")));
    EXPECT_EQ(listing(state), std::vector<std::string>{});
  }
}

// Locks: only writers take part, and each failure says its cause ----------------------------------------

// What a run of `body` in a child as `user` raised: "error N, errno E: reason", or "" when it raised none.
std::string raisedAs(uid_t user, const std::function<void()>& body, const std::function<void()>& beforeBody = {}) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  pid_t child = startForked({false, false, user}, [&] {
    ::close(report[0]);
    if (beforeBody) beforeBody();
    std::string text;
    try {
      body();
    } catch (const RuntimeError& e) {
      text = "error " + std::to_string(e.number) + ", errno " + std::to_string(e.hostErrno) + ": " + e.reason;
    }
    if (::write(report[1], text.data(), text.size()) < 0) return 1;
    return 0;
  });
  return awaitReport(child, report).text;
}

// A process of `user` that holds a lock on `path` (opened as `flags`, locked by `lock`) until it is ended.
struct Holder {
  pid_t pid = -1;
  Holder(uid_t user, const std::string& path, int flags, const std::function<bool(int fd)>& lock) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = startForked({false, false, user}, [&] {
      ::prctl(PR_SET_DUMPABLE, 1);  // as a program the user started is, after the switch of user
      int fd = ::open(path.c_str(), flags);
      char c = fd >= 0 && lock(fd) ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) return 1;
      ::pause();
      return 0;
    });
    char c = 0;
    held = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~Holder() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitForked(pid);
    }
  }
  bool held = false;
};

bool recordLock(int fd, int command, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, command, &lock) == 0;
}

// Makes every later record lock of an open file description and every flock of this process fail with
// `error`, as on a file system that gives no locks.
bool failLocksWith(int error) {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The owner's pair in a directory only the owner may write, readable by all.
class LockedPairTest : public SharedPairTest {
 protected:
  void SetUp() override {
    SharedPairTest::SetUp();
    if (IsSkipped()) return;
    setDirectoryMode(0755);
    ASSERT_EQ(::chown((s.str() + "/menus").c_str(), kOne, kOne), 0);
    for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) {
      ASSERT_EQ(::chown((s.str() + "/" + f).c_str(), kOne, kOne), 0);
      fs::permissions(s.path() / f, fs::perms(0644));
    }
  }
  // A save of the owner's that is killed between its two renames.
  void killedSave() {
    ForkEnd killed = runForked({false, false, kOne}, [&] {
      Dos dos = dosOf(kOne);
      dos.faultHook = [](const std::string& op, const std::string& path) {
        if (op == "rename" && path.find("menu.bat") != std::string::npos) ::kill(::getpid(), SIGKILL);
      };
      DosFileCommit(dos).replace({{kMenu, "killed"}, {kBatch, "killed"}});
      return 0;
    });
    ASSERT_EQ(killed.signal, SIGKILL);
    ASSERT_EQ(pair(), (std::pair<std::string, std::string>{"killed", "start"}));
  }
  // The owner's save and load, neither waiting at all for a lock.
  std::string saveAtOnce(const std::string& bytes, const std::function<void()>& before = {}) {
    return raisedAs(
        kOne,
        [&] {
          Dos dos = dosOf(kOne);
          DosFileCommit commit(dos);
          commit.lockWait = std::chrono::milliseconds(0);
          commit.replace({{kMenu, bytes}, {kBatch, bytes}});
        },
        before);
  }
  std::string loadAtOnce(const std::function<void()>& before = {}) {
    return raisedAs(
        kOne,
        [&] {
          Dos dos = dosOf(kOne);
          DosFileCommit commit(dos);
          commit.lockWait = std::chrono::milliseconds(0);
          commit.recover({kMenu, kBatch});
        },
        before);
  }
  const std::string menu = s.str() + "/menus/menu.zdl";
};

TEST_F(LockedPairTest, AReadersLockNeverMakesASaveOrALoadWait) {
  struct Case {
    const char* name;
    std::function<bool(int)> lock;
  };
  const Case cases[] = {
      {"an exclusive flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
      {"a record lock for reading of an open file description",
       [](int fd) { return recordLock(fd, F_OFD_SETLK, F_RDLCK); }},
      {"a record lock for reading of a process", [](int fd) { return recordLock(fd, F_SETLK, F_RDLCK); }},
      {"a record lock for reading and an exclusive flock of the directory",
       [this](int fd) {
         const int dir = ::open((s.str() + "/menus").c_str(), O_RDONLY | O_DIRECTORY);
         return recordLock(fd, F_OFD_SETLK, F_RDLCK) && dir >= 0 && ::flock(dir, LOCK_EX) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePair("start", "start");
    killedSave();
    Holder reader(kOther, menu, O_RDONLY, c.lock);
    ASSERT_TRUE(reader.held);
    EXPECT_EQ(loadAtOnce(), "");
    EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"killed", "killed"}));
    EXPECT_EQ(saveAtOnce("saved"), "");
    EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"saved", "saved"}));
  }
}

TEST_F(LockedPairTest, AWriterHoldingTheLockPastTheDeadlineIsNamedWhereTheSystemTellsIt) {
  for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) fs::permissions(s.path() / f, fs::perms(0666));
  struct Case {
    const char* name;
    uid_t holder;
    std::function<std::string(pid_t)> named;
  };
  const Case cases[] = {
      {"another zed of the owner's", kOne, [](pid_t pid) { return "(process " + std::to_string(pid) + " ("; }},
      {"another user's, whose processes the owner cannot look at", kOther,
       [](pid_t) { return std::string("(a process this user cannot look at)"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder writer(c.holder, menu, O_RDWR, [](int fd) { return recordLock(fd, F_OFD_SETLK, F_WRLCK); });
    ASSERT_TRUE(writer.held);
    const std::string raised = saveAtOnce("second");
    EXPECT_EQ(raised.rfind("error 70, errno " + std::to_string(EAGAIN) + ": another writer held it", 0), 0u) << raised;
    EXPECT_NE(raised.find(c.named(writer.pid)), std::string::npos) << raised;
    EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"start", "start"}));
  }
}

// Where the file system gives no locks, a save keeps the pair whole by writing nothing; making a killed
// save whole goes on without the lock, the only way to a whole pair there. A lock refused with EACCES, no
// lock in the way, is that refusal at once, not a wait for a holder.
TEST_F(LockedPairTest, WithoutLocksASaveIsRefusedForItsRealCauseAndAKilledSaveIsStillMadeWhole) {
  const auto noLocks = [] {
    if (!failLocksWith(ENOLCK)) ::_exit(9);
  };
  EXPECT_EQ(saveAtOnce("unlocked", noLocks), "error 75, errno " + std::to_string(ENOLCK) +
                                                 ": the file system gives no locks, and without one two saves at "
                                                 "once could tear the pair: nothing was written");
  EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"start", "start"}));
  const auto locksRefused = [] {
    if (!failLocksWith(EACCES)) ::_exit(9);
  };
  EXPECT_EQ(raisedAs(
                kOne,
                [&] {
                  Dos dos = dosOf(kOne);
                  DosFileCommit commit(dos);
                  commit.lockWait = std::chrono::milliseconds(60000);
                  commit.replace({{kMenu, "refused"}, {kBatch, "refused"}});
                },
                locksRefused),
            "error 70, errno " + std::to_string(EACCES) + ": ");
  EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"start", "start"}));
  killedSave();
  EXPECT_EQ(loadAtOnce(noLocks), "");
  EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"killed", "killed"}));
  // A user who may not write the menu is told so, not that it is locked.
  EXPECT_EQ(raisedAs(kOther,
                     [&] {
                       Dos dos = dosOf(kOther);
                       DosFileCommit(dos).replace({{kMenu, "other"}, {kBatch, "other"}});
                     }),
            "error 70, errno " + std::to_string(EACCES) + ": ");
}

// A menu not saved yet is locked in the user's runtime directory: a reader's lock on the directory makes its
// first save wait no more than one on the file does, and another save of the user's own still orders them.
TEST_F(LockedPairTest, ANewMenuIsLockedInTheUsersRuntimeDirectory) {
  const std::string runtime = s.str() + "/home" + std::to_string(kOne) + "/run";
  ASSERT_EQ(runForked({false, false, kOne}, [&] { return ::mkdir(runtime.c_str(), 0700); }).exitCode, 0);
  const std::string fresh = s.str() + "/menus/NEW.ZDL";
  auto firstSave = [&] {
    return raisedAs(kOne, [&] {
      Dos dos(HostDosView({{'M', s.str()}}, s.str()), {{"XDG_RUNTIME_DIR", runtime}}, "");
      DosFileCommit commit(dos);
      commit.lockWait = std::chrono::milliseconds(0);
      commit.replace({{"M:\\MENUS\\NEW.ZDL", "new"}, {"M:\\MENUS\\NEW.BAT", "new"}});
    });
  };
  {
    Holder reader(kOther, s.str() + "/menus", O_RDONLY | O_DIRECTORY, [](int fd) { return ::flock(fd, LOCK_EX) == 0; });
    ASSERT_TRUE(reader.held);
    EXPECT_EQ(firstSave(), "");
    EXPECT_EQ(s.read("menus/NEW.ZDL"), "new");
  }
  fs::remove(fresh);
  fs::remove(s.str() + "/menus/NEW.BAT");
  const std::string lockFile = runtime + "/zed/NEW.ZDL-" + hex(hashOf(fresh)) + ".lock";
  ASSERT_TRUE(fs::exists(lockFile));
  Holder other(kOne, lockFile, O_RDWR, [](int fd) { return recordLock(fd, F_OFD_SETLK, F_WRLCK); });
  ASSERT_TRUE(other.held);
  const std::string raised = firstSave();
  EXPECT_NE(raised.find("another writer held it for more than 0 ms (process " + std::to_string(other.pid)),
            std::string::npos)
      << raised;
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(LockedPairTest, AnotherUsersUnfinishedJournalIsNeverWaitedOn) {
  setDirectoryMode(0777);
  for (const char* f : {"menus/menu.zdl", "menus/menu.bat"}) fs::permissions(s.path() / f, fs::perms(0666));
  const std::string journal = journalNameBeside(menu, randomPart());
  ASSERT_EQ(
      runForked({false, false, kOther}, [&] { return ::close(::open(journal.c_str(), O_CREAT | O_WRONLY, 0644)); })
          .exitCode,
      0);
  // The other user holds the lock as well: a load that took it would fail at once.
  Holder writer(kOther, menu, O_RDWR, [](int fd) { return recordLock(fd, F_OFD_SETLK, F_WRLCK); });
  ASSERT_TRUE(writer.held);
  EXPECT_EQ(loadAtOnce(), "");
  EXPECT_EQ(pair(), (std::pair<std::string, std::string>{"start", "start"}));
}

// The state directory's place: an absolute XDG_STATE_HOME, else HOME's; a relative one is passed over.
TEST(StateDirectory, ComesFromAnAbsoluteXdgStateHomeThenHome) {
  using V = std::optional<std::string>;
  struct Case {
    V xdg, home, dir;
  };
  const Case cases[] = {
      {"/s", "/home/ann", "/s/zed"},
      {"state", "/home/ann", "/home/ann/.local/state/zed"},
      {"", "/home/ann", "/home/ann/.local/state/zed"},
      {std::nullopt, "relative", std::nullopt},
      {"state", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stateDirectoryOf(c.xdg, c.home), c.dir) << c.xdg.value_or("(unset)");
}

}  // namespace
}  // namespace zed
