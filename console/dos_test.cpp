/*
 * Runs a Dos object against real files in a scratch directory that it sees as drive M:. A test
 * lays out host files through the scratch directory, opens them by DOS name, then checks the
 * bytes, the host paths or the error number, which errorOf captures. Two tests also set faultHook,
 * which Dos calls with an operation's name and host path, to count host reads or to make an
 * operation fail.
 */
#include "console/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "basis/errors.h"
#include "testsupport/child_process.h"
#include "testsupport/error_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
 protected:
  DosTest()
      : dos(HostDosView({{'M', s.str()}}, s.str()), {{"PATH", "/usr/bin:" + s.str() + "/bin"}, {"Rtms", "1"}}, "/S X") {
  }
  std::string host(const std::string& relative) const { return s.str() + "/" + relative; }

  // Must stay declared before dos: members are initialised in declaration order, and the
  // initialiser of dos calls s.str().
  ScratchDir s;
  Dos dos;
};

TEST_F(DosTest, EnvironmentAndCommandTail) {
  EXPECT_EQ(dos.getEnv("PATH"), "C:\\usr\\bin;M:\\bin");
  EXPECT_EQ(dos.getEnv("RTMS"), "1");
  EXPECT_EQ(dos.getEnv("Rtms"), "1");
  EXPECT_FALSE(dos.getEnv("ZDCT").has_value());
  EXPECT_EQ(dos.commandTail(), "/S X");
}

TEST_F(DosTest, OpenFailures) {
  s.write("f.txt", "x");
  s.mkdir("sub");
  // Opening a pipe for reading normally blocks until a writer appears, so a regression here shows
  // as a hung test.
  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0666), 0);
  struct Case {
    const char* name;
    std::string path;
    bool readWrite;
    int error;
  };
  // The NUL case passes its length, eight visible characters plus the NUL, because a plain literal
  // would stop there and name the existing F.TXT. An unknown drive counts as a missing path, not a
  // bad name.
  const Case cases[] = {
      {"missing file", "M:\\NONE.ZDL", false, err::kFileNotFound},
      {"missing directory", "M:\\NODIR\\X.ZDL", false, err::kPathNotFound},
      {"missing directory, read-write", "M:\\NODIR\\X.ZDL", true, err::kPathNotFound},
      {"a file as a directory", "M:\\F.TXT\\X", false, err::kPathNotFound},
      {"a directory", "M:\\SUB", false, err::kPathFileAccessError},
      {"a directory, read-write", "M:\\SUB", true, err::kPathFileAccessError},
      {"a named pipe never hangs", "M:\\PIPE", false, err::kPathFileAccessError},
      {"a named pipe, read-write", "M:\\PIPE", true, err::kPathFileAccessError},
      {"empty name", "", false, err::kBadFileName},
      {"a NUL in the name", std::string("M:\\F.TXT\0", 9), true, err::kBadFileName},
      {"no such drive", "Q:\\F.TXT", false, err::kPathNotFound},
  };
  for (const Case& c : cases) {
    int e = errorOf([&] { c.readWrite ? dos.openForReadWrite(c.path) : dos.openForReading(c.path); });
    EXPECT_EQ(e, c.error) << c.name;
  }
  EXPECT_TRUE(dos.writtenHostPaths().empty());
  EXPECT_FALSE(s.exists("NODIR"));
}

TEST_F(DosTest, PermissionDenied) {
  s.write("secret.zdl", "x");
  s.write("ro/menu.zdl", "old");
  // Opens up the scratch directory itself, so that the refusals below come from the modes of the
  // file and of ro. The modes are set after the writes, since a directory at 0555 takes no new
  // entries from an ordinary user.
  fs::permissions(s.path(), fs::perms(0777));
  fs::permissions(s.path() / "secret.zdl", fs::perms(0));
  fs::permissions(s.path() / "ro", fs::perms(0555));
  fs::permissions(s.path() / "ro/menu.zdl", fs::perms(0444));
  // The superuser bypasses permission bits, so these opens go through withoutPrivileges.
  EXPECT_EQ(withoutPrivileges([&] { return errorOf([&] { dos.openForReading("M:\\SECRET.ZDL"); }); }),
            err::kPermissionDenied);
  EXPECT_EQ(withoutPrivileges([&] { return errorOf([&] { dos.openForReadWrite("M:\\RO\\NEW.ZDL"); }); }),
            err::kPermissionDenied);
  EXPECT_EQ(withoutPrivileges([&] { return errorOf([&] { dos.openForReadWrite("M:\\RO\\MENU.ZDL"); }); }),
            err::kPermissionDenied);
  EXPECT_FALSE(s.exists("ro/NEW.ZDL"));
}

TEST_F(DosTest, HostErrorNumbers) {
  s.mkdir("dir");
  struct Case {
    int hostErrno;
    std::string path;
    int error;
  };
  // ENOENT alone does not settle the DOS error: dir exists, so dir/x is a missing file, while
  // nodir/x lacks its parent and is a missing path.
  const Case cases[] = {
      {ENOSPC, host("x"), err::kDiskFull},
      {EDQUOT, host("x"), err::kDiskFull},
      {EACCES, host("x"), err::kPermissionDenied},
      {EPERM, host("x"), err::kPermissionDenied},
      {EROFS, host("x"), err::kPermissionDenied},
      {ENOENT, host("dir/x"), err::kFileNotFound},
      {ENOENT, host("nodir/x"), err::kPathNotFound},
      {ENOTDIR, host("x"), err::kPathNotFound},
      {EISDIR, host("dir"), err::kPathFileAccessError},
      {EIO, host("x"), err::kDeviceIoError},
      {EMFILE, host("x"), err::kIllegalFunctionCall},
      {ENAMETOOLONG, host("x"), err::kBadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(dosErrorNumber(c.hostErrno, c.path), c.error) << c.hostErrno;
}

TEST_F(DosTest, FileNumbersAreTheLowestFreeUpTo15) {
  s.write("f.txt", "x");
  for (int expected = 1; expected <= 15; ++expected) EXPECT_EQ(dos.openForReading("M:\\F.TXT"), expected);
  EXPECT_EQ(errorOf([&] { dos.openForReading("M:\\F.TXT"); }), err::kIllegalFunctionCall);
  // Closing 7 before 3 tells lowest-free apart from first-freed: the next opens get 3, then 7,
  // whichever mode they use.
  dos.close(7);
  dos.close(3);
  EXPECT_EQ(dos.openForReadWrite("M:\\F.TXT"), 3);
  EXPECT_EQ(dos.openForReading("M:\\F.TXT"), 7);
  dos.closeAll();
  EXPECT_EQ(dos.openForReading("M:\\F.TXT"), 1);
  EXPECT_EQ(errorOf([&] { dos.readAt(2, 0, 1); }), err::kBadFileNumber);
  EXPECT_EQ(errorOf([&] { dos.writeAt(9, 0, "x"); }), err::kBadFileNumber);
}

TEST_F(DosTest, ByteOffsetReadAndWrite) {
  s.write("menus/old.zdl", "abcdef");
  int f = dos.openForReadWrite("M:\\MENUS\\OLD.ZDL");
  EXPECT_EQ(dos.readAt(f, 2, 3), "cde");
  EXPECT_EQ(dos.readAt(f, 4, 5), std::string("ef\0\0\0", 5));  // past the end: NUL bytes
  EXPECT_EQ(dos.readAt(f, 100, 2), std::string(2, '\0'));
  EXPECT_EQ(dos.readAt(f, 0, 0), "");
  dos.writeAt(f, 0, "XY");
  // Offset 8 in a six-byte file leaves 6 and 7 as a gap, which reads back as NUL bytes; the size
  // becomes 9.
  dos.writeAt(f, 8, "Z");
  dos.close(f);
  EXPECT_EQ(s.read("menus/old.zdl"), std::string("XYcdef\0\0Z", 9));  // never truncated

  int g = dos.openForReadWrite("M:\\MENUS\\NEW.ZDL");  // created, empty
  EXPECT_TRUE(s.exists("menus/NEW.ZDL"));
  EXPECT_EQ(dos.readAt(g, 0, 2), std::string(2, '\0'));
  EXPECT_EQ(errorOf([&] { dos.readAt(g, -1, 2); }), err::kIllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { dos.readAt(g, 0, -2); }), err::kIllegalFunctionCall);

  int r = dos.openForReading("M:\\MENUS\\OLD.ZDL");
  EXPECT_EQ(errorOf([&] { dos.writeAt(r, 0, "no"); }), err::kPathFileAccessError);  // opened for reading
  // NEW.ZDL is listed though no writeAt touched it: opening it read-write was enough. It follows
  // old.zdl, so the list is not sorted by name.
  EXPECT_EQ(dos.writtenHostPaths(), (std::vector<std::string>{host("menus/old.zdl"), host("menus/NEW.ZDL")}));
}

TEST_F(DosTest, SmallReadsOfAFileOpenedForReadingAreOneHostRead) {
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  s.write("menus/menu.zdl", big);
  int hostReads = 0;
  dos.faultHook = [&](const std::string& op, const std::string&) { hostReads += op == "read"; };
  int f = dos.openForReading("M:\\MENUS\\MENU.ZDL");
  // Starts from NUL bytes and copies what the file has: offset 99990 with count 20 gives ten
  // letters, then ten NULs.
  auto expected = [&](long offset, int count) {
    std::string want(static_cast<size_t>(count), '\0');
    for (long i = 0; i < count && offset + i < static_cast<long>(big.size()); ++i)
      want[static_cast<size_t>(i)] = big[static_cast<size_t>(offset + i)];
    return want;
  };
  struct Step {
    long offset;
    int count;
  };
  // Field by field from the start, as the menu file is read, and back: one host read.
  for (Step st : {Step{0, 10}, Step{10, 3}, Step{13, 2}, Step{15, 6}, Step{21, 16}, Step{3, 4}})
    EXPECT_EQ(dos.readAt(f, st.offset, st.count), expected(st.offset, st.count)) << st.offset;
  EXPECT_EQ(hostReads, 1);
  // Across the buffer's end, far on, and past the end of the file.
  for (Step st : {Step{65530, 12}, Step{99990, 20}, Step{200000, 3}})
    EXPECT_EQ(dos.readAt(f, st.offset, st.count), expected(st.offset, st.count)) << st.offset;

  // Bytes written through another handle are what a later read sees.
  int w = dos.openForReadWrite("M:\\MENUS\\MENU.ZDL");
  // Replaces e, f and g. The reader must not answer from bytes it buffered before this write.
  dos.writeAt(w, 4, "XYZ");
  EXPECT_EQ(dos.readAt(f, 3, 5), "dXYZh");
  // Closing calls the hook as well, and the hook refers to the local hostReads, so both files are
  // closed while that still exists.
  dos.close(f);
  dos.close(w);
}

TEST_F(DosTest, ReadWholeFile) {
  s.write("a.txt", std::string("a\0b", 3));
  s.mkdir("d");
  EXPECT_EQ(dos.readWholeFile("M:\\A.TXT"), std::string("a\0b", 3));
  // A missing file or directory gives an empty result, while naming a directory raises an error.
  EXPECT_FALSE(dos.readWholeFile("M:\\B.TXT").has_value());
  EXPECT_FALSE(dos.readWholeFile("M:\\NODIR\\B.TXT").has_value());
  EXPECT_EQ(errorOf([&] { dos.readWholeFile("M:\\D"); }), err::kPathFileAccessError);
}

TEST_F(DosTest, FaultHookFailsTheNamedOperation) {
  s.write("f.txt", "abc");
  struct Case {
    std::string operation, file;
    std::function<void(Dos&)> act;
  };
  const Case cases[] = {
      {"open", "f.txt", [](Dos& d) { d.openForReading("M:\\F.TXT"); }},
      {"open", "NEW.TXT", [](Dos& d) { d.openForReadWrite("M:\\NEW.TXT"); }},
      {"read", "f.txt", [](Dos& d) { d.readAt(d.openForReading("M:\\F.TXT"), 0, 1); }},
      {"write", "f.txt", [](Dos& d) { d.writeAt(d.openForReadWrite("M:\\F.TXT"), 0, "X"); }},
      {"close", "f.txt", [](Dos& d) { d.close(d.openForReading("M:\\F.TXT")); }},
      {"read", "f.txt", [](Dos& d) { d.readWholeFile("M:\\F.TXT"); }},
  };
  for (const Case& c : cases) {
    std::string last;
    dos.faultHook = [&](const std::string& op, const std::string& path) {
      // Recorded before the throw, so a further host operation after the failed one would
      // overwrite it and fail the check below.
      last = op + " " + path;
      if (op == c.operation) throw RuntimeError{err::kDeviceIoError};
    };
    EXPECT_EQ(errorOf([&] { c.act(dos); }), err::kDeviceIoError) << c.operation;
    EXPECT_EQ(last, c.operation + " " + host(c.file));
    // Removed before closeAll, since the hook throws on close in one row and refers to last, which
    // ends with this iteration.
    dos.faultHook = nullptr;
    dos.closeAll();
  }
  EXPECT_EQ(s.read("f.txt"), "abc");
  EXPECT_FALSE(s.exists("NEW.TXT"));  // the failed open created nothing
}

}  // namespace
}  // namespace zed
