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

TEST(HostFile, ParentOfAPath) {
  const std::pair<const char*, const char*> cases[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"name", "."}, {"d/name", "d"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(parentOf(path), parent) << path;
}

TEST(HostFile, ReadsAFileLongerThanOneReadWholeAndClosesIt) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + '\n';
  auto path = dir.write("long", text);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string bytes = "left over";
  int reads = 0;
  EXPECT_EQ(readToEndAndClose(fd, bytes, [&] { ++reads; }), 0);
  EXPECT_EQ(bytes, text);
  EXPECT_GE(reads, 4);  // 200000 bytes take at least four reads of 64 KiB, and one more finds the end
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(HostFile, AThrowingFaultPointOrAFailedReadClosesTheFile) {
  ScratchDir dir;
  auto path = dir.write("f", "bytes");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string bytes;
  int reads = 0;
  EXPECT_THROW(readToEndAndClose(fd, bytes,
                                 [&] {
                                   if (++reads == 2) throw RuntimeError{err::kDeviceIoError};
                                 }),
               RuntimeError);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);

  int directory = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(readToEndAndClose(directory, bytes), EISDIR);
  EXPECT_EQ(::fcntl(directory, F_GETFD), -1);
}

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

TEST(HostFile, WritesAllBytesAtTheOffset) {
  ScratchDir dir;
  auto path = dir.write("f", "0123456789");
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(writeAll(fd, 3, "abc"), 0);
  ::close(fd);
  EXPECT_EQ(dir.read("f"), "012abc6789");
}

}  // namespace
}  // namespace zed
