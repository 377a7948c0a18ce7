#include "host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basis/errors.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(HostFile, MakesMissingDirectoriesPrivateAndNamesTheOneInTheWay) {
  ScratchDir dir;
  std::string failed;
  EXPECT_EQ(makeDirectories(dir.str() + "/a/b/c", failed), 0);
  EXPECT_TRUE(isDirectory(dir.str() + "/a/b/c"));
  for (const char* made : {"/a", "/a/b", "/a/b/c"}) {
    struct stat st;
    ASSERT_EQ(::stat((dir.str() + made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
  EXPECT_EQ(makeDirectories(dir.str() + "/a/b", failed), 0);  // there already

  dir.write("a/file", "x");
  EXPECT_EQ(makeDirectories(dir.str() + "/a/file/d", failed), ENOTDIR);
  EXPECT_EQ(failed, dir.str() + "/a/file");
  EXPECT_EQ(makeDirectories(dir.str() + "/a/file", failed), ENOTDIR);
}

TEST(HostFile, WhatIsThereAndWhereThisProcessIs) {
  ScratchDir dir;
  auto file = dir.write("f", "x");
  ASSERT_EQ(::symlink(file.c_str(), (dir.str() + "/to-file").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (dir.str() + "/dangling").c_str()), 0);
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(exists(dir.str()));
  EXPECT_TRUE(exists(dir.str() + "/to-file"));
  EXPECT_FALSE(exists(dir.str() + "/dangling"));  // a link to nothing names nothing
  EXPECT_FALSE(exists(dir.str() + "/missing"));

  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(dir.str().c_str()), 0);
  std::string seen = currentDirectory();
  ASSERT_EQ(::chdir(here), 0);
  EXPECT_TRUE(sameFile(seen, dir.str())) << seen;
}

}  // namespace
}  // namespace zed
