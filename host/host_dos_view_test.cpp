#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/host_dos_view.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// A small host tree mapped as drive M:, with names that differ only in case.
class HostDosViewTest : public ::testing::Test {
 protected:
  HostDosViewTest() {
    s.write("Menus/defltmnu.zdl", "m");
    s.write("Menus/Games/go.bat", "g");
    s.write("mEnus/other.zdl", "o");  // "MENUS" matches both; "Menus" is first in byte order
    s.write("Exact/a.txt", "a");
    s.write("EXACT/b.txt", "b");   // "EXACT" matches exactly
    s.write("bin/zd-menu", "#!");  // an executable without the DOS ending
    s.write("bin/Zed_Exe", "#!");
    s.write("bin/readme", "text");   // not executable
    s.write("bin/tool.exe", "exe");  // the file as named wins
    s.write("bin/tool", "#!");
    s.mkdir("dir.exe");
    std::filesystem::permissions(s.path() / "bin/zd-menu", std::filesystem::perms(0755));
    std::filesystem::permissions(s.path() / "bin/Zed_Exe", std::filesystem::perms(0755));
    std::filesystem::permissions(s.path() / "bin/tool", std::filesystem::perms(0755));
  }
  HostDosView view(const std::string& cwd = "") const {
    return HostDosView({{'M', s.str()}}, cwd.empty() ? s.str() : cwd);
  }
  std::string host(const std::string& relative) const { return s.str() + "/" + relative; }

  ScratchDir s;
};

TEST_F(HostDosViewTest, NamesMatchExactlyThenInAnyCase) {
  struct Case {
    const char* dos;
    const char* host;  // relative to the scratch directory
  };
  const Case cases[] = {
      {"M:\\MENUS\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},
      {"m:/menus/defltmnu.zdl", "Menus/defltmnu.zdl"},
      {"M:\\mEnus\\OTHER.ZDL", "mEnus/other.zdl"},
      {"M:\\EXACT\\B.TXT", "EXACT/b.txt"},
      {"M:\\Exact\\A.TXT", "Exact/a.txt"},
      {"M:\\exact\\A.TXT", "EXACT/A.TXT"},      // first in byte order is "EXACT", which has no a.txt
      {"M:\\Menus\\NEW.ZDL", "Menus/NEW.ZDL"},  // unmatched names keep their spelling
      {"M:\\NoSuch\\Dir\\X.BAT", "NoSuch/Dir/X.BAT"},
      {"M:\\MENUS\\GAMES\\..\\.\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},
      {"M:\\..\\..\\MENUS\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},  // ".." stops at the root
      {"M:\\\\MENUS\\\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},      // doubled separators
      {"M:MENUS\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},            // relative to M:'s directory
  };
  HostDosView v = view();
  for (const Case& c : cases) EXPECT_EQ(v.hostPath(c.dos), host(c.host)) << c.dos;
}

TEST_F(HostDosViewTest, ExistingFilesAndTheProgramEndingRule) {
  struct Case {
    const char* dos;
    const char* host;  // nullptr: no such file
  };
  const Case cases[] = {
      {"M:\\MENUS\\DEFLTMNU.ZDL", "Menus/defltmnu.zdl"},
      {"M:\\MENUS\\NONE.ZDL", nullptr},
      {"M:\\MENUS", nullptr},  // a directory is no file
      {"M:\\BIN\\ZD-MENU.EXE", "bin/zd-menu"},
      {"M:\\bin\\zd-menu.com", "bin/zd-menu"},
      {"M:\\BIN\\ZED_EXE.EXE", "bin/Zed_Exe"},
      {"M:\\BIN\\ZD-MENU", "bin/zd-menu"},
      {"M:\\BIN\\README.EXE", nullptr},   // not executable
      {"M:\\BIN\\ZD-MENU.BAT", nullptr},  // only .EXE and .COM
      {"M:\\BIN\\TOOL.EXE", "bin/tool.exe"},
      {"M:\\DIR.EXE", nullptr},
      {"Q:\\MENUS\\DEFLTMNU.ZDL", nullptr},  // no such drive
      {"M:\\", nullptr},
  };
  HostDosView v = view();
  for (const Case& c : cases) {
    auto found = v.existingFile(c.dos);
    if (c.host)
      EXPECT_EQ(found, host(c.host)) << c.dos;
    else
      EXPECT_FALSE(found.has_value()) << c.dos << " gave " << found.value_or("");
  }
  EXPECT_TRUE(v.directoryExists("M:\\MENUS\\games"));
  EXPECT_FALSE(v.directoryExists("M:\\MENUS\\DEFLTMNU.ZDL"));
}

TEST_F(HostDosViewTest, CurrentDriveAndDirectoryPerDrive) {
  ScratchDir other;
  other.mkdir("Games/Old");
  HostDosView v({{'M', s.str()}, {'e', other.str()}}, host("Menus/Games"));
  EXPECT_EQ(v.currentDrive(), 'M');
  EXPECT_EQ(v.currentDirectoryText(), "M:\\Menus\\Games");
  EXPECT_EQ(v.currentHostDirectory(), host("Menus/Games"));
  EXPECT_EQ(v.currentDirectoryText('E'), "E:\\");

  EXPECT_TRUE(v.changeDirectory("E:GAMES"));  // E:'s own directory; the drive stays M:
  EXPECT_EQ(v.currentDrive(), 'M');
  EXPECT_EQ(v.currentDirectoryText('E'), "E:\\Games");
  EXPECT_TRUE(v.changeDirectory("E:old"));
  EXPECT_EQ(v.currentDirectoryText('E'), "E:\\Games\\Old");  // host spelling
  EXPECT_EQ(v.hostPath("E:X.TXT"), other.str() + "/Games/Old/X.TXT");

  EXPECT_TRUE(v.changeDrive('e'));
  EXPECT_EQ(v.currentDirectoryText(), "E:\\Games\\Old");
  EXPECT_TRUE(v.changeDirectory(".."));
  EXPECT_EQ(v.currentDirectoryText(), "E:\\Games");
  EXPECT_TRUE(v.changeDirectory("\\"));
  EXPECT_TRUE(v.changeDirectory(".."));
  EXPECT_EQ(v.currentDirectoryText(), "E:\\");
  EXPECT_EQ(v.currentDirectoryText('M'), "M:\\Menus\\Games");

  EXPECT_FALSE(v.changeDirectory("NOSUCH"));
  EXPECT_FALSE(v.changeDirectory("M:\\MENUS\\DEFLTMNU.ZDL"));
  EXPECT_FALSE(v.changeDrive('Q'));
  EXPECT_EQ(v.currentDirectoryText(), "E:\\");
}

TEST_F(HostDosViewTest, HostDirectoriesNamedByTheLongestDrive) {
  ScratchDir other;
  HostDosView v({{'M', s.str()}, {'N', host("Menus")}}, "/");
  struct Case {
    std::string hostDir, dos;
  };
  const Case cases[] = {
      {"/", "C:\\"},
      {"/usr/bin", "C:\\usr\\bin"},
      {"/usr/bin/", "C:\\usr\\bin"},
      {s.str(), "M:\\"},
      {host("bin"), "M:\\bin"},
      {host("Menus"), "N:\\"},
      {host("Menus/Games/"), "N:\\Games"},
      {host("Menus2"), "M:\\Menus2"},  // not under N: although the text begins alike
      {host("bin/../Menus/Games"), "N:\\Games"},
  };
  for (const Case& c : cases) EXPECT_EQ(v.dosNameOf(c.hostDir), c.dos) << c.hostDir;

  // With C: elsewhere, the host's root is the last free letter, so that a directory under no drive given is
  // never named as another: on PATH, or where zed starts.
  HostDosView moved({{'C', other.str()}}, "/usr/share");
  EXPECT_EQ(moved.dosNameOf("/usr/share"), "Z:\\usr\\share");
  EXPECT_EQ(moved.currentDirectoryText(), "Z:\\usr\\share");
  EXPECT_EQ(moved.hostPath(moved.currentDirectoryText()), "/usr/share");
  EXPECT_EQ(moved.dosNameOf(other.str() + "/x"), "C:\\x");
  EXPECT_EQ(moved.dosPathList("/usr/bin:" + other.str()), "Z:\\usr\\bin;C:\\");
  HostDosView zTaken({{'C', other.str()}, {'Z', s.str()}}, "/");
  EXPECT_EQ(zTaken.dosNameOf("/usr/bin"), "Y:\\usr\\bin");
  EXPECT_EQ(zTaken.dosNameOf(s.str() + "/bin"), "Z:\\bin");
}

TEST_F(HostDosViewTest, PathListsInDosForm) {
  HostDosView v({{'M', s.str()}}, "/");
  struct Case {
    std::string host, dos;
  };
  const Case cases[] = {
      {"/usr/bin:/opt/m", "C:\\usr\\bin;C:\\opt\\m"},
      {"/usr/bin", "C:\\usr\\bin"},
      {s.str() + "/bin:/bin", "M:\\bin;C:\\bin"},
      {"/a::/b", "C:\\a;;C:\\b"},
      {"/a:", "C:\\a;"},
      {"", ""},
      {"C:\\DOS;C:\\MENUS\\", "C:\\DOS;C:\\MENUS\\"},  // already DOS form
      {"C:\\MENU", "C:\\MENU"},                        // one DOS entry, no ";"
      {"bin:/usr/bin", "bin:/usr/bin"},                // not all host directories: as it is
  };
  for (const Case& c : cases) EXPECT_EQ(v.dosPathList(c.host), c.dos) << c.host;
}

TEST_F(HostDosViewTest, DrivesDefaultAndFromTheHostEnvironment) {
  HostDosView v({{'d', s.str()}}, "/tmp");
  EXPECT_EQ(v.drives().at('C'), "/");
  EXPECT_EQ(v.drives().at('D'), s.str());

  ::setenv("ZED_DRIVE_D", s.str().c_str(), 1);
  ::setenv("ZED_DRIVE_q", "/tmp", 1);
  ::setenv("ZED_DRIVE_DD", "/nope", 1);
  ::setenv("ZED_DRIVE_E", "", 1);
  auto drives = HostDosView::drivesFromHostEnvironment();
  ::unsetenv("ZED_DRIVE_D");
  ::unsetenv("ZED_DRIVE_q");
  ::unsetenv("ZED_DRIVE_DD");
  ::unsetenv("ZED_DRIVE_E");
  EXPECT_EQ(drives, (std::map<char, std::string>{{'D', s.str()}, {'Q', "/tmp"}}));
}

// DOS names are code page 437, host names UTF-8: "\x81" is "ü" both ways, in every kind of name.
TEST_F(HostDosViewTest, NonAsciiNamesAreConvertedBetweenCodePage437AndUtf8) {
  s.write("M\u00fcsik/Caf\u00e9.txt", "c");
  s.mkdir("\u65e5\u672c");
  HostDosView v = view(host("M\u00fcsik"));
  EXPECT_EQ(v.currentDirectoryText(), "M:\\M\x81sik");
  EXPECT_EQ(v.hostPath("M:\\M\x81SIK\\CAF\x82.TXT"), host("M\u00fcsik/Caf\u00e9.txt"));
  EXPECT_EQ(v.hostPath("CAF\x82.TXT"), host("M\u00fcsik/Caf\u00e9.txt"));  // relative to the current one
  EXPECT_EQ(v.existingFile("M:\\M\x81sik\\Caf\x82.txt"), host("M\u00fcsik/Caf\u00e9.txt"));
  EXPECT_TRUE(v.directoryExists("M:\\M\x81SIK"));
  EXPECT_EQ(v.dosNameOf(host("M\u00fcsik")), "M:\\M\x81sik");
  EXPECT_EQ(v.dosPathList(host("M\u00fcsik") + ":/bin"), "M:\\M\x81sik;C:\\bin");
  // Characters code page 437 lacks, and bytes that are no UTF-8, read as "?".
  EXPECT_EQ(v.dosNameOf(host("\u65e5\u672c")), "M:\\??");
  EXPECT_EQ(HostDosView::dosText("a\xff"
                                 "b\x01"),
            "a?b?");
  ASSERT_TRUE(v.changeDirectory("\\"));
  ASSERT_TRUE(v.changeDirectory("M\x81SIK"));
  EXPECT_EQ(v.currentDirectoryText(), "M:\\M\x81sik");  // the host spelling, in DOS form
  EXPECT_EQ(v.currentHostDirectory(), host("M\u00fcsik"));
}

TEST_F(HostDosViewTest, NamesHoldingNulOrAnUnknownDriveNameNothing) {
  HostDosView v = view();
  EXPECT_EQ(v.hostPath(std::string("M:\\MENUS\0X", 10)), "");
  EXPECT_FALSE(v.existingFile(std::string("M:\\MENUS\\DEFLTMNU.ZDL\0", 22)).has_value());
  EXPECT_EQ(v.hostPath("Z:\\X"), "");
}

}  // namespace
}  // namespace zed
