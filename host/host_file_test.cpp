/*
 * Runs the host file helpers against the real file system and kernel: each test fills its own
 * scratch directory with files, links or pipes, then compares return values, DOS error numbers and
 * what is left on disk. The tests share no fixture, but two touch state of the whole process, the
 * current directory and the pending signals. ASSERT guards steps that later ones build on, while
 * EXPECT lets the remaining checks run after a mismatch.
 */
#include "host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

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
    // The mask drops the file type and keeps the permission and special bits. Mode 0700 has no
    // group or world bits, so a usual umask such as 022 leaves it whole.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
  EXPECT_EQ(makeDirectories(dir.str() + "/a/b", failed), 0);  // there already

  dir.write("a/file", "x");
  // The walk passes "a" and stops at "a/file", so the path reported is the file in the way, not
  // the directory asked for.
  EXPECT_EQ(makeDirectories(dir.str() + "/a/file/d", failed), ENOTDIR);
  EXPECT_EQ(failed, dir.str() + "/a/file");
  // The last part is held to the same rule as its parents: a file of the wanted name does not
  // count as already made.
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
  // The answer is kept and the old directory restored before the check, so a mismatch does not
  // leave the process elsewhere.
  std::string seen = currentDirectory();
  ASSERT_EQ(::chdir(here), 0);
  // Compared as files, not as text: the current directory comes back with its links resolved, so
  // it may be spelled differently from the scratch path.
  EXPECT_TRUE(sameFile(seen, dir.str())) << seen;
}

// Only a regular file is opened, and never one that would hang the open or the reads: a named pipe, a
// directory, a device.
TEST(HostFile, OnlyARegularFileIsOpenedAndAMissingOneIsMadeNeverTruncated) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);
  ::mkdir((dir.str() + "/sub").c_str(), 0700);
  for (const std::string& notRegular : {dir.str() + "/fifo", dir.str() + "/sub", std::string("/dev/null")}) {
    // The two modes are refused at different points: for writing by the stat before the open, for
    // reading by the fstat on the opened descriptor.
    for (bool readWrite : {false, true}) {
      SCOPED_TRACE(notRegular + (readWrite ? " for writing" : " for reading"));
      try {
        closeQuietly(openRegularFile(notRegular, readWrite));
        ADD_FAILURE() << "opened";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, err::kPathFileAccessError);
      }
    }
  }
  try {
    openRegularFile(dir.str() + "/missing", false);
    ADD_FAILURE() << "opened a missing file";
  } catch (const RuntimeError& e) {
    // The scratch directory itself exists; were the parent missing too, the same ENOENT would give
    // kPathNotFound.
    EXPECT_EQ(e.number, err::kFileNotFound);
  }

  bool created = false;
  int fd = openRegularFile(dir.str() + "/new", true, &created);
  EXPECT_TRUE(created);
  closeFile(fd, dir.str() + "/new");
  auto old = dir.write("old", "kept bytes");
  fd = openRegularFile(old, true, &created);
  EXPECT_FALSE(created);
  // "kept bytes" is 10 bytes long; an open that truncated would show 0 here.
  EXPECT_EQ(regularFileSize(fd), 10);
  closeFile(fd, old);
  EXPECT_EQ(dir.read("old"), "kept bytes");
}

TEST(HostFile, ReadsAtAnOffsetUpToTheEndAndAWholeFileOrNone) {
  ScratchDir dir;
  auto path = dir.write("f", "0123456789");
  int fd = openRegularFile(path, false);
  char out[16] = {};
  EXPECT_EQ(readFileAt(fd, path, 3, out, 4, false), 4u);
  EXPECT_EQ(std::string(out, 4), "3456");
  // Two of the ten bytes lie beyond offset 8: the first pread gives 2, the next gives 0 and ends
  // the loop.
  EXPECT_EQ(readFileAt(fd, path, 8, out, 16, false), 2u);  // the end comes first
  EXPECT_EQ(std::string(out, 2), "89");
  // An offset past the end is no error, only a count of 0.
  EXPECT_EQ(readFileAt(fd, path, 20, out, 16, true), 0u);
  closeFile(fd, path);

  EXPECT_EQ(readWholeRegularFile(path, {}), "0123456789");
  EXPECT_EQ(readWholeRegularFile(dir.str() + "/missing", {}), std::nullopt);
  // The open fails with ENOTDIR here, which counts as no file just as ENOENT does.
  EXPECT_EQ(readWholeRegularFile(path.string() + "/below-a-file", {}), std::nullopt);
  ASSERT_EQ(::mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);
  // The pipe exists, so it is an error rather than nullopt, and the open must not wait for a
  // writer.
  EXPECT_THROW(readWholeRegularFile(dir.str() + "/fifo", {}), RuntimeError);
}

TEST(HostFile, APipeGetsTheBytesInOnePieceAndNothingElseDoes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  writeToPipeWithoutWaiting(ends[1], "record");
  char out[16];
  ASSERT_EQ(::read(ends[0], out, sizeof out), 6);
  EXPECT_EQ(std::string(out, 6), "record");
  // Bigger than one atomic piece: nothing at all.
  writeToPipeWithoutWaiting(ends[1], std::string(PIPE_BUF + 1, 'x'));
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  // The writing end is still open, so an empty pipe gives -1 and not the 0 of end of file; without
  // O_NONBLOCK this read would hang.
  EXPECT_EQ(::read(ends[0], out, sizeof out), -1);
  // The reader gone: no SIGPIPE ends this process, and none is left pending.
  ::close(ends[0]);
  writeToPipeWithoutWaiting(ends[1], "lost");
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  ::close(ends[1]);

  ScratchDir dir;
  auto path = dir.write("f", "");
  // The descriptor is open for writing, so it is the file type that keeps the bytes out.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  writeToPipeWithoutWaiting(fd, "not a pipe");
  ::close(fd);
  EXPECT_EQ(dir.read("f"), "");
}

TEST(HostFile, ListsADirectoryRemovesFilesAndReadsOnlySmallRegularOnes) {
  ScratchDir dir;
  auto small = dir.write("notes/a.TXT", "a note");
  dir.write("notes/b.TXT", std::string(100, 'x'));
  ::mkdir((dir.str() + "/notes/sub").c_str(), 0700);
  ASSERT_EQ(::symlink(small.c_str(), (dir.str() + "/notes/link.TXT").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.str() + "/notes/fifo.TXT").c_str(), 0600), 0);
  std::vector<std::string> names = namesInDirectory(dir.str() + "/notes");
  // readdir promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.TXT", "b.TXT", "fifo.TXT", "link.TXT", "sub"}));
  EXPECT_TRUE(namesInDirectory(dir.str() + "/missing").empty());

  const std::string notes = dir.str() + "/notes/";
  // The limit is inclusive: "a note" is exactly 6 bytes.
  EXPECT_EQ(readSmallRegularFile(notes + "a.TXT", 6), "a note");
  // Each has its own reason: b.TXT is 100 bytes, one over the limit; the link fails at O_NOFOLLOW;
  // the pipe and the directory fail the type check; the last cannot be opened.
  for (const char* refused : {"b.TXT", "link.TXT", "fifo.TXT", "sub", "missing"})
    EXPECT_EQ(readSmallRegularFile(notes + refused, 99), std::nullopt) << refused;

  EXPECT_TRUE(removeFile(notes + "link.TXT"));
  EXPECT_TRUE(dir.exists("notes/a.TXT"));  // the link went, not what it named
  EXPECT_FALSE(removeFile(notes + "sub"));
  EXPECT_FALSE(removeFile(notes + "missing"));
}

TEST(HostFile, WhatAPathIsAndWhyADirectoryCannotBeEntered) {
  ScratchDir dir;
  auto plain = dir.write("plain", "x");
  auto script = dir.write("script", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0755);
  ::chmod(plain.c_str(), 0644);
  ::mkdir((dir.str() + "/sub").c_str(), 0755);
  EXPECT_TRUE(isRegularFile(plain));
  EXPECT_FALSE(isRegularFile(dir.str() + "/sub"));
  EXPECT_FALSE(isRegularFile(dir.str() + "/missing"));
  EXPECT_TRUE(mayExecute(script));
  EXPECT_FALSE(mayExecute(plain));  // not even root runs a file without an execute bit
  EXPECT_FALSE(mayExecute(dir.str() + "/missing"));

  // The directory "sub" could in fact be entered: whyNotEntered presumes the attempt failed and
  // only picks the words. "plain" is found by stat and is no directory, while "plain/below" makes
  // stat itself fail with ENOTDIR.
  const std::pair<std::string, std::string> cases[] = {
      {dir.str() + "/missing", "which does not exist"},
      {plain.string(), "which is not a directory"},
      {plain.string() + "/below", "which is not a directory"},
      {dir.str() + "/sub", "which cannot be entered"},
  };
  for (const auto& [path, why] : cases) EXPECT_EQ(whyNotEntered(path), why) << path;
}

TEST(HostFile, ARedirectionEmptiesOrAddsToItsFileAndAPipeCarriesBytes) {
  ScratchDir dir;
  auto out = dir.write("out", "before\n");
  int fd = openRedirectionOutput(out, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "added\n", 6), 6);
  ::close(fd);
  EXPECT_EQ(dir.read("out"), "before\nadded\n");
  // Opening alone empties the file; nothing is written before the check.
  fd = openRedirectionOutput(out, false);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(dir.read("out"), "");
  fd = openRedirectionOutput(dir.str() + "/made", false);
  EXPECT_GE(fd, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
  EXPECT_TRUE(dir.exists("made"));
  EXPECT_EQ(openRedirectionInput(dir.str() + "/missing"), -1);
  EXPECT_EQ(errno, ENOENT);

  int ends[2];
  ASSERT_EQ(makePipe(ends), 0);
  // Both ends close on exec, so a started program keeps an end only through dup2, whose copy does
  // not carry the flag.
  EXPECT_NE(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::write(ends[1], "x", 1), 1);
  char c = 0;
  EXPECT_EQ(::read(ends[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  ::close(ends[0]);
  ::close(ends[1]);
}

// A link to the menu program is made once, mended in one step when its program went away, and otherwise
// left as it is, a file of the user's in its place included.
TEST(HostFile, ALinkToAProgramIsMadeMendedOrLeftAlone) {
  ScratchDir dir;
  auto program = dir.write("bin/program", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  auto moved = dir.write("old/program", "#!/bin/sh\n");
  ::chmod(moved.c_str(), 0755);
  const std::string link = dir.str() + "/home/zed_exe";
  dir.mkdir("home");
  // Reads the text of the link without following it, so a dangling link can be checked too.
  // readlink adds no terminating zero, hence the length; no link gives "".
  auto target = [&] {
    char buffer[4096];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
  };

  EXPECT_EQ(keepLinkToProgram(link, program), "");
  EXPECT_EQ(target(), program.string());
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), link.c_str()), 0);
  EXPECT_EQ(keepLinkToProgram(link, program), "");
  EXPECT_EQ(target(), moved.string());  // its program still runs: left alone
  // The link now dangles, which is the case that the next call replaces through a temporary link
  // and rename.
  ASSERT_EQ(::unlink(moved.c_str()), 0);
  EXPECT_EQ(keepLinkToProgram(link, program), "");
  EXPECT_EQ(target(), program.string());  // mended
  std::vector<std::string> names = namesInDirectory(dir.str() + "/home");
  EXPECT_EQ(names, std::vector<std::string>{"zed_exe"});  // no half-made link left beside it

  ASSERT_EQ(::unlink(link.c_str()), 0);
  dir.write("home/zed_exe", "the user's own file");
  EXPECT_EQ(keepLinkToProgram(link, program), "");
  EXPECT_EQ(dir.read("home/zed_exe"), "the user's own file");

  const std::string nowhere = dir.str() + "/missing/zed_exe";
  // With its directory missing, both lstat and symlink fail, and the message names the link, not
  // the program.
  EXPECT_EQ(keepLinkToProgram(nowhere, program), nowhere + ": " + std::strerror(ENOENT));
}

}  // namespace
}  // namespace zed
