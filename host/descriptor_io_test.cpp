#include "host/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basis/errors.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(DescriptorIo, TheParentAndTheFileNameOfAPath) {
  const std::pair<const char*, const char*> cases[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"name", "."}, {"d/name", "d"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(parentOf(path), parent) << path;
  const std::pair<const char*, const char*> names[] = {{"/a/b/c", "c"}, {"/a", "a"}, {"name", "name"}, {"d/", ""}};
  for (const auto& [path, name] : names) EXPECT_EQ(fileNameOf(path), name) << path;
}

TEST(DescriptorIo, ReadsAFileLongerThanOneReadWholeAndClosesIt) {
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

TEST(DescriptorIo, AThrowingFaultPointOrAFailedReadClosesTheFile) {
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

TEST(DescriptorIo, WritesAllBytesAtTheOffset) {
  ScratchDir dir;
  auto path = dir.write("f", "0123456789");
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(writeAll(fd, 3, "abc"), 0);
  ::close(fd);
  EXPECT_EQ(dir.read("f"), "012abc6789");
}

TEST(DescriptorIo, OneFileUnderTwoNamesIsTheSameFileAndACopyIsNot) {
  ScratchDir dir;
  auto path = dir.write("f", "bytes");
  auto copy = dir.write("copy", "bytes");
  ASSERT_EQ(::link(path.c_str(), (dir.str() + "/hard").c_str()), 0);
  ASSERT_EQ(::symlink(path.c_str(), (dir.str() + "/soft").c_str()), 0);
  EXPECT_TRUE(sameFile(path, dir.str() + "/hard"));
  EXPECT_TRUE(sameFile(path, dir.str() + "/soft"));
  EXPECT_TRUE(sameFile(path, dir.str() + "/./f"));
  EXPECT_FALSE(sameFile(path, copy));
  EXPECT_FALSE(sameFile(path, dir.str() + "/missing"));
  EXPECT_FALSE(sameFile("", ""));
  struct stat a, b;
  ASSERT_EQ(::stat(path.c_str(), &a), 0);
  ASSERT_EQ(::stat(copy.c_str(), &b), 0);
  EXPECT_TRUE(sameFile(a, a));
  EXPECT_FALSE(sameFile(a, b));
}

}  // namespace
}  // namespace zed
