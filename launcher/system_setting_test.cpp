#include "launcher/system_setting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(SystemSetting, TheKeysAndWhatIsWrongWithThem) {
  SystemSettingResult r = parseSystemSetting(
      "locked = false\nlocked_users = [\"op\", 1001]\nlocked_groups = [\"operators\"]\nlog = true\n");
  ASSERT_TRUE(r.setting) << r.error;
  EXPECT_FALSE(r.setting->lockEveryone);
  EXPECT_EQ(r.setting->lockedUsers, (std::set<std::string>{"op", "1001"}));
  EXPECT_EQ(r.setting->lockedGroups, (std::set<std::string>{"operators"}));
  EXPECT_TRUE(r.setting->logEveryone);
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
      {"lock = true\n", "unknown key lock"},
      {"locked = \n", "line 1: not TOML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SystemSettingResult bad = parseSystemSetting(c.text);
    EXPECT_FALSE(bad.setting);
    EXPECT_EQ(bad.error.rfind(c.error, 0), 0u) << bad.error;
  }
}

// Only a file that root alone can change is the system's setting: anyone else who could write it could
// unlock their own menu.
TEST(SystemSetting, AFileSomeoneElseCouldChangeIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file is to be owned by root and by others";
  ScratchDir scratch;
  const std::string s = scratch.str();
  ::chmod(s.c_str(), 0755);
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    mode_t dirMode;
    bool link;
    std::string error;  // after the path; "" when it is used
  };
  const Case cases[] = {
      {"root's, 0644", 0644, 0, 0755, false, ""},
      {"group-writable", 0664, 0, 0755, false, " can be written by its group"},
      {"writable by everyone", 0666, 0, 0755, false, " can be written by every user"},
      {"someone else's", 0644, 4242, 0755, false, " is owned by uid 4242, not by root"},
      {"in a directory others may write", 0644, 0, 0777, false,
       " is in " + s + "/etc, which can be written by every user"},
      {"a link", 0644, 0, 0755, true, " is a symbolic link, not the file itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(scratch.path() / "etc");
    auto file = scratch.write("etc/real.toml", "locked = true\n");
    ::chmod(file.c_str(), c.mode);
    ASSERT_EQ(::chown(file.c_str(), c.owner, 0), 0);
    ::chmod((s + "/etc").c_str(), c.dirMode);
    std::string path = s + "/etc/zed.toml";
    if (c.link)
      ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
    else
      std::filesystem::rename(file, path);
    SystemSettingResult r = readSystemSetting(path);
    if (c.error.empty()) {
      ASSERT_TRUE(r.setting) << r.error;
      EXPECT_TRUE(r.setting->lockEveryone);
    } else {
      EXPECT_FALSE(r.setting);
      EXPECT_EQ(r.error, path + c.error);
    }
  }
  // None at all is no setting and no error.
  SystemSettingResult none = readSystemSetting(s + "/nowhere/zed.toml");
  EXPECT_FALSE(none.setting);
  EXPECT_EQ(none.error, "");
}

TEST(SystemSetting, UsersAndGroupsByNameOrNumber) {
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\nop:x:1001:1001::/home/op:/usr/bin/zed\n";
  const std::string group = "root:x:0:\nop:x:1001:\noperators:x:2000:op,other\nstaff:x:50:\n";
  Identity op = identityFrom(1001, {1001}, passwd, group);
  EXPECT_EQ(op.user, "op");
  EXPECT_EQ(op.groups, (std::vector<gid_t>{1001, 2000}));
  EXPECT_EQ(op.groupNames, (std::vector<std::string>{"op", "operators"}));
  Identity stranger = identityFrom(4242, {4242, 50}, passwd, group);
  EXPECT_EQ(stranger.user, "");
  EXPECT_EQ(stranger.groupNames, (std::vector<std::string>{"staff"}));

  struct Case {
    SystemSetting setting;
    bool op, stranger;
  };
  const Case cases[] = {
      {{}, false, false},
      {{true, {}, {}, false}, true, true},
      {{false, {"op"}, {}, false}, true, false},
      {{false, {"4242"}, {}, false}, false, true},
      {{false, {}, {"operators"}, false}, true, false},
      {{false, {}, {"50"}, false}, false, true},
      {{false, {}, {"staff"}, false}, false, true},
      {{false, {"other"}, {"nobody"}, true}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lockedFor(c.setting, op), c.op);
    EXPECT_EQ(lockedFor(c.setting, stranger), c.stranger);
  }
}

}  // namespace
}  // namespace zed
