/*
 * Runs the descriptor loops and path helpers against real files, links and pipes, so that short
 * transfers, full buffers and errno values come from the kernel. A closed descriptor is recognised
 * by fcntl giving -1 for its number, which works only while nothing has reused that number. The
 * slow-write tests share a pipe with a non-blocking write end and a byte pattern that shows lost
 * pieces.
 */
#include "host/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <tuple>

#include "basis/errors.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

using namespace std::chrono_literals;

TEST(DescriptorIo, TheParentAndTheFileNameOfAPath) {
  const std::pair<const char*, const char*> cases[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"name", "."}, {"d/name", "d"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(parentOf(path), parent) << path;
  // A slash at the end leaves an empty file name: nothing follows the one in "d/".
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
  // Old contents must go: the read clears `bytes` before its first append.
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
                                   // The first read takes the 5 bytes; the throw comes before the
                                   // second, which would have found the end, so the file is still
                                   // open at that point.
                                   if (++reads == 2) throw RuntimeError{err::kDeviceIoError};
                                 }),
               RuntimeError);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);

  // A directory can be opened for reading, but read refuses it with EISDIR: a failed read that is
  // easy to bring about.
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
  // The bytes 3, 4 and 5 are replaced and the rest stays, since the file is neither truncated nor
  // made longer.
  EXPECT_EQ(dir.read("f"), "012abc6789");
}

TEST(DescriptorIo, OneFileUnderTwoNamesIsTheSameFileAndACopyIsNot) {
  ScratchDir dir;
  auto path = dir.write("f", "bytes");
  auto copy = dir.write("copy", "bytes");
  // A hard link shares the inode and stat follows the symbolic link, so both match; the copy has
  // equal bytes but its own inode.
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

// A pipe whose full write end gives EAGAIN instead of blocking, while its read end still blocks.
// The destructor closes both ends, so a test that closes one itself must set it to -1, or that
// number would be closed twice.
struct Pipe {
  Pipe() {
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int fds[2] = {-1, -1};
};

// Repeats the letters a to w, a cycle of 23 that does not divide the buffer sizes: a lost piece of
// 4096 bytes (178 * 23 + 2) shifts all that follows by 2 letters, so the comparison fails.
std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

// Far more than the pipe holds, to a non-blocking descriptor whose reader takes small pieces with pauses:
// every byte arrives, in order.
TEST(WriteAllWaiting, WaitsForANonBlockingDescriptorThatTakesBytesSlowly) {
  Pipe p;
  const std::string bytes = pattern(200'000);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      std::this_thread::sleep_for(1ms);
      const ssize_t n = ::read(p.fds[0], buffer, sizeof buffer);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  EXPECT_EQ(writeAllWaiting(p.fds[1], bytes, 2000ms), bytes.size());
  ::close(p.fds[1]);
  p.fds[1] = -1;
  // Must come after the write end is closed: only then does the reader's blocking read return 0
  // and its loop end. `received` is looked at once the thread is done with it.
  reader.join();
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes, or not in order";
}

// Nobody reads: the write gives up once the descriptor took nothing for the patience given, and says how
// much went; a reader gone is a failure at once.
TEST(WriteAllWaiting, SaysHowMuchWentWhenTheDescriptorTakesNoMore) {
  {
    Pipe p;
    const auto start = std::chrono::steady_clock::now();
    const size_t written = writeAllWaiting(p.fds[1], pattern(1'000'000), 100ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 1'000'000u);
    EXPECT_GE(waited, 100ms);
    // Nothing is drained, so what went is exactly what the pipe can hold.
    EXPECT_EQ(written, static_cast<size_t>(::fcntl(p.fds[1], F_GETPIPE_SZ)));
  }
  {
    Pipe p;
    struct sigaction ignore = {}, before = {};
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    // Ignored, it leaves the write to fail with EPIPE, and the loop returns without using its
    // patience.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    ::close(p.fds[0]);
    p.fds[0] = -1;
    EXPECT_EQ(writeAllWaiting(p.fds[1], "abc", 10'000ms), 0u);
    ::sigaction(SIGPIPE, &before, nullptr);
  }
}

TEST(DescriptorIo, ADirectoryHasOneNormalSpelling) {
  // "rel/x/.." first becomes "rel/" and then loses its slash, while "/a/.." becomes the root,
  // which keeps its own.
  const std::pair<const char*, const char*> cases[] = {{"/a/b/", "/a/b"},   {"/a/./b", "/a/b"}, {"/a/c/../b", "/a/b"},
                                                       {"//a//b", "/a/b"},  {"/", "/"},         {"/a/..", "/"},
                                                       {"rel/x/..", "rel"}, {"a/", "a"}};
  for (const auto& [path, normal] : cases) EXPECT_EQ(normalDirectory(path), normal) << path;
}

TEST(DescriptorIo, AFileIsKnownAgainUnderAnyNameAndAPathIsMadeAbsolute) {
  ScratchDir dir;
  auto path = dir.write("f", "x");
  auto other = dir.write("g", "x");
  ASSERT_EQ(::symlink(path.c_str(), (dir.str() + "/link").c_str()), 0);
  ASSERT_TRUE(identityOf(path));
  EXPECT_EQ(identityOf(path), identityOf(dir.str() + "/link"));
  EXPECT_EQ(identityOf(path), identityOf(dir.str() + "/./f"));
  // Equal contents do not make one file: g holds the same byte as f under another inode.
  EXPECT_NE(identityOf(path), identityOf(other));
  EXPECT_EQ(identityOf(dir.str() + "/missing"), std::nullopt);

  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"menu.ZDL", "/home/u", "/home/u/menu.ZDL"},
      {"../x/menu.ZDL", "/home/u", "/home/x/menu.ZDL"},
      {"/srv/m/./a.ZDL", "/home/u", "/srv/m/a.ZDL"},
      {"a//b", "/", "/a/b"},
  };
  // `from` counts only for a relative path: the third case ignores it, and in the second ".."
  // takes the "u" off "/home/u".
  for (const auto& [relative, from, absolute] : cases) EXPECT_EQ(absolutePath(relative, from), absolute) << relative;
}

}  // namespace
}  // namespace zed
