// The headless runner as its users see it: the built zd-sim binary, its options, dumps and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "basis/cp437.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/zd_sim_run.h"

namespace zed {
namespace {

// Counts code points rather than bytes, since a box-drawing character takes three bytes in UTF-8.
// A malformed sequence stops the loop before the end and gives 0, so broken output cannot pass for
// a line of 80 characters.
size_t characters(const std::string& utf8) {
  size_t pos = 0, n = 0;
  while (pos < utf8.size() && nextUtf8(utf8, pos)) ++n;
  return pos == utf8.size() ? n : 0;
}

// Drops trailing blanks and keeps leading ones. For a line of blanks find_last_not_of gives npos,
// and npos + 1 wraps to 0, so the result is empty.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// A menu directory D:\MENUS holding a menu with one title, "Game", in the first item.
class ZdSimTest : public ::testing::Test {
 protected:
  ZdSimTest() {
    std::string menu = "ZDMENU_BP6";
    menu += "9A5";
    // The explicit length 8 is needed because the literal starts with a NUL: built from a plain C
    // string it would be empty, and the bytes after it would move up.
    menu += std::string("\0\0\4\0\0\0\0\0", 8) + "Game" + std::string(72, '\0');
    // The file is written in mixed and lower case while the tests ask for D:\MENUS, so they also
    // rely on DOS names finding host names in another case.
    dir.write("Menus/defltmnu.zdl", menu);
  }
  // Puts the mapping of D: and the current directory in front of the test's own arguments. `more`
  // has to come last because it may end with words of the program's command tail. ZDCT=Z gets the
  // program past the "Please run this .exe with ZED.BAT" screen.
  std::vector<std::string> onMenu(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--env", "ZDCT=Z", "--drive", "D=" + dir.str(), "--cd", "D:\\MENUS"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // googletest builds a new fixture for each test, so files written by one test are not seen by
  // the next.
  ScratchDir dir;
};

TEST_F(ZdSimTest, BadCommandLinesAreRefusedBeforeTheProgramStarts) {
  dir.write("bad.keys", "Enter\nF13\n");
  // A directory exists under its name but cannot be read as a script, which is a different failure
  // from the missing none.keys.
  dir.mkdir("keysdir");
  struct Case {
    std::vector<std::string> args;
    std::string says;  // part of the message on standard error
  };
  // Several rows sit just past a limit: 256 for a flag byte, hour 24, February 29 in a year that
  // is not a leap year. "--c" is refused because it begins both --cd and --clock, and F13 because
  // key names end at F10.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--drive"}, "--drive needs a value"},
      {{"--keys"}, "--keys needs a value"},
      {{"--c", "C:\\"}, "ambiguous option --c (--cd --clock)"},
      {{"--drive", "1=/tmp"}, "drive letter"},
      {{"--drive", "D:/tmp"}, "drive letter"},
      {{"--drive", "D=" + dir.str() + "/none"}, "no such directory"},
      {{"--env", "=x"}, "NAME=VALUE"},
      {{"--env", "NOVALUE"}, "NAME=VALUE"},
      {{"--clock", "1-1-2000 0:00:00"}, "MM-DD-YYYY"},
      {{"--clock", "02-29-2001 00:00:00"}, "no such date"},
      {{"--clock", "01-01-1899 00:00:00"}, "no such date"},
      {{"--clock", "01-01-2000 24:00:00"}, "no such date"},
      {{"--flags", "256"}, "0-255"},
      {{"--flags", "-1"}, "0-255"},
      {{"--flags", "x"}, "0-255"},
      {{"--screen=yes"}, "takes no value"},
      {{"--cd", "Q:\\"}, "Q:"},
      {{"--cd", "C:\\NO\\SUCH\\DIR"}, "NO\\SUCH"},
      {{"--keys", dir.str() + "/none.keys"}, "cannot read key script"},
      {{"--keys", dir.str() + "/keysdir"}, "cannot read key script"},
      {{"--keys", "/proc/self/mem"}, "cannot read key script \"/proc/self/mem\": Input/output error"},
      {{"--keys", dir.str() + "/bad.keys"}, "line 2: unknown key \"F13\""},
  };
  for (const Case& c : cases) {
    // With --screen in front, a program that did start would leave a dump on standard output. The
    // empty output checked below therefore shows that the refusal came first.
    std::vector<std::string> args = {"--screen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ZdSimResult r = zdSim(args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args[0] << ": the program ran";
  }
  ZdSimResult bad = zdSim({"--keys", "-", "--screen"}, "Enter\n\"€\"\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
}

TEST_F(ZdSimTest, ScreenThenAttributesAfterTheRun) {
  ZdSimResult r = zdSim(onMenu({"--keys", "-", "--attrs", "--screen", "--", "/Z"}), "Wait 0.5\n");
  // The script runs out while the menu still waits for a key, which gives status 124 and the
  // message on standard error.
  EXPECT_EQ(r.status, 124);
  EXPECT_EQ(r.err, "still running\n");
  auto all = lines(r.out);
  // 25 screen lines come first and 25 attribute lines after them, although --attrs stands before
  // --screen on the command line.
  ASSERT_EQ(all.size(), 50u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(characters(all[i]), 80u) << "screen line " << i + 1;
  for (int i = 25; i < 50; ++i) {
    // Two hexadecimal digits for each of the 80 cells make 160.
    EXPECT_EQ(all[i].size(), 160u) << "attribute line " << i - 24;
    EXPECT_EQ(all[i].find_first_not_of("0123456789ABCDEF"), std::string::npos) << all[i];
  }
  // substr counts bytes: three frame characters of three bytes each are 9, and below, one frame
  // character plus "Game" is 3 + 4 = 7.
  EXPECT_EQ(all[0].substr(0, 9), "╔══");
  EXPECT_EQ(trimmed(all[1]).substr(0, 7), "║Game");
  EXPECT_EQ(all[25].substr(0, 2), "07");  // the frame in border colour 7 on black
  EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(ZdSimTest, WithoutTheLauncherMarker) {
  // No ZDCT is set here, so the program shows its message and waits for a key.
  ZdSimResult waiting = zdSim({"--screen"});
  EXPECT_EQ(waiting.status, 124);
  EXPECT_EQ(zdSim({"--scr"}).out, waiting.out);  // a long option may be shortened while it stays unique
  EXPECT_EQ(waiting.err, "still running\n");
  EXPECT_EQ(trimmed(lines(waiting.out)[0]), "Please run this .exe with ZED.BAT");

  // An ordinary character, Esc and two extended keys: each must end the wait with status 1 and
  // leave the message on the screen.
  for (std::string key : {"\"x\"", "Esc", "F1", "Alt-E"}) {
    ZdSimResult r = zdSim({"--keys", "-", "--screen"}, key + "\n");
    EXPECT_EQ(r.status, 1) << key;
    EXPECT_EQ(r.err, "") << key;
    EXPECT_EQ(trimmed(lines(r.out)[0]), "Please run this .exe with ZED.BAT") << key;
  }
}

TEST_F(ZdSimTest, ReturnToMenuPauseWaitsForTheSpaceBar) {
  // None of these three keys may release the pause, not even Ctrl with the space bar, so the
  // script is used up with the prompt still on row 25 (index 24).
  ZdSimResult held = zdSim({"--env", "RTMS=1", "--keys", "-", "--screen"}, "Ctrl-Space\n\"x\"\nEnter\n");
  EXPECT_EQ(held.status, 124);
  EXPECT_EQ(trimmed(lines(held.out)[24]), "Press space bar to return to menu.");

  // Space releases the pause and Enter then answers the launcher message, which ends the program
  // with 1. An empty row 25 shows that the prompt was wiped.
  ZdSimResult released = zdSim({"--env", "RTMS=1", "--keys", "-", "--screen"}, "Ctrl-Space\nSpace\nEnter\n");
  EXPECT_EQ(released.status, 1);
  EXPECT_EQ(trimmed(lines(released.out)[0]), "Please run this .exe with ZED.BAT");
  EXPECT_EQ(trimmed(lines(released.out)[24]), "");
}

TEST_F(ZdSimTest, TheProgramsExitCodeIsTheStatus) {
  struct Case {
    std::string keys;
    int status;
  };
  // Choosing the first item ends with 11 and Esc with 1, so the runner has to pass the program's
  // own code through rather than a fixed one.
  const Case cases[] = {{"Enter\n", 11}, {"Esc\n", 1}, {"Start\nEnter\n", 11}};
  for (const Case& c : cases) EXPECT_EQ(zdSim(onMenu({"--keys", "-", "/Z"}), c.keys).status, c.status) << c.keys;

  // The same script from a file.
  dir.write("run.keys", "# pick the first item\nWait 0.2\nEnter\n");
  // No standard input is given, so the 11 can come only from the script file, whose comment line
  // and wait must not disturb the Enter.
  EXPECT_EQ(zdSim(onMenu({"--keys", dir.str() + "/run.keys", "/Z"})).status, 11);
}

TEST_F(ZdSimTest, CommandTailWordsAreJoinedWithSingleBlanks) {
  // "/Y" is the first word that is not an option, and it starts the tail. The error screen shows
  // that the directory after /Y and the name after /S arrived as separate words.
  ZdSimResult r = zdSim(onMenu({"--keys", "-", "--screen", "/Y", "\\NODIR", "/S", "MINE"}), "Wait 0.5\n");
  EXPECT_EQ(r.status, 124);
  auto screen = lines(r.out);
  EXPECT_EQ(trimmed(screen[0]), "Unable to find menu file as specified on command line.");
  EXPECT_EQ(trimmed(screen[1]), ">->\\NODIR\\MINE<-<");
  EXPECT_EQ(trimmed(screen[2]), "MINE");

  // After "--" a word that looks like an option belongs to the tail too.
  ZdSimResult dashed = zdSim(onMenu({"--keys", "-", "--screen", "--", "--screen"}), "Wait 0.5\n");
  EXPECT_EQ(dashed.status, 124);
  EXPECT_EQ(lines(dashed.out).size(), 25u);  // one dump: the second "--screen" was no option
}

TEST_F(ZdSimTest, ClockMouseAndFlagsReachTheStatusLine) {
  // The wait carries the first run's clock over midnight: 23:59:59 plus 1.5 seconds falls on
  // 01-01-2000. The mouse is then pressed in the last cell of the screen.
  const std::string keys = "Wait 1.5\nMouse 80 25 down\nWait 0.2\n";
  ZdSimResult midnight = zdSim(onMenu({"--clock", "12-31-1999 23:59:59", "--keys", "-", "--screen", "/Z"}), keys);
  // at() throws on a dump that is too short, where plain indexing would read past the end.
  std::string row25 = lines(midnight.out).at(24);
  EXPECT_NE(row25.find("01-01-2000"), std::string::npos) << row25;
  EXPECT_NE(row25.find("1 80 25"), std::string::npos) << row25;
  EXPECT_EQ(row25.find("SL"), std::string::npos) << row25;

  // Flags 80 is 64 + 16, the Caps Lock and Scroll Lock bits, which the status line shows as "SL
  // CL". The clock is given in the "--clock=" form here, so both spellings of an option value are
  // covered.
  ZdSimResult other = zdSim(
      onMenu({"--clock=07-04-2024 10:00:00", "--no-mouse", "--flags", "80", "--keys", "-", "--screen", "/Z"}), keys);
  row25 = lines(other.out).at(24);
  EXPECT_NE(row25.find("07-04-2024"), std::string::npos) << row25;
  EXPECT_EQ(row25.find("80 25"), std::string::npos) << row25;  // no driver: the event changed nothing
  EXPECT_NE(row25.find("SL CL"), std::string::npos) << row25;
}

// The directory is typed in UTF-8 and reaches the host as it was typed.
TEST_F(ZdSimTest, ANonAsciiCurrentDirectory) {
  // The umlaut takes two bytes in UTF-8 but one code, 129, in code page 437, so the typed name
  // must survive a change of encoding to match the host directory.
  dir.write("M\u00fcsik/DEFLTMNU.ZDL", dir.read("Menus/defltmnu.zdl"));
  // onMenu is not used because it would add its own --cd.
  ZdSimResult r = zdSim({"--env", "ZDCT=Z", "--drive", "D=" + dir.str(), "--cd", "D:\\M\u00fcsik", "--screen", "/Z"});
  EXPECT_EQ(r.status, 124) << r.err;
  EXPECT_NE(lines(r.out).at(1).find("Game"), std::string::npos) << r.out;
}

TEST_F(ZdSimTest, HostDriveVariablesDoNotMapDrives) {
  std::string variable = "ZED_DRIVE_D=" + dir.str();
  // The variable goes into the runner's host environment, not through --env. D: must stay
  // unmapped, so --cd is refused with status 2.
  ZdSimResult r = zdSim({"--env", "ZDCT=Z", "--cd", "D:\\MENUS", "--screen", "/Z"}, "", {variable});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("D:"), std::string::npos) << r.err;
}

TEST_F(ZdSimTest, HelpNamesTheOptions) {
  ZdSimResult r = zdSim({"--help"});
  EXPECT_EQ(r.status, 0);
  // The last entry is not an option but the exit status of a run that was still going, which the
  // help must explain too.
  for (const char* option :
       {"--drive", "--cd", "--env", "--clock", "--flags", "--no-mouse", "--keys", "--screen", "--attrs", "124"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace zed
