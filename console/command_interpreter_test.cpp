/*
 * Runs command lines against a console on a virtual PC and checks what lands in the screen cells,
 * where the cursor stops and which files exist on the host afterwards. The fixture maps drive M to
 * a scratch directory with one menu file and one executable. Lines go in through interpretCommand
 * or through Console::runCommand, which leads to the same function. Output is read back from the
 * PC's rows, so a test has to know on which row it began.
 */
#include "console/command_interpreter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "console/console.h"
#include "console/virtual_pc.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

class CommandInterpreterTest : public ::testing::Test {
 protected:
  // The current directory is given in capitals while the disk has "Menus"; the cases that expect
  // "M:\Menus" thus show that CD prints the name as the disk spells it.
  CommandInterpreterTest() {
    s.write("Menus/defltmnu.zdl", "m");
    s.write("bin/zd-menu", "#!");
    fs::permissions(s.path() / "bin/zd-menu", fs::perms(0755));
    VirtualPcSetup setup;
    setup.drives['M'] = s.str();
    setup.currentDirectory = "M:\\MENUS";
    pc = makeVirtualPc(setup);
    con = std::make_unique<Console>(*pc);
  }
  // Cuts the padding off the row. On a blank row find_last_not_of gives npos, and npos + 1 wraps
  // to 0, so the result is empty. Blanks a command printed at the end are lost as well, hence "two
  // words" without its last blank.
  std::string row(int r) const {
    std::string t = pc->rowText(r);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }

  ScratchDir s;
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<Console> con;
};

TEST_F(CommandInterpreterTest, CommandLines) {
  struct Case {
    std::string line;
    std::string output;  // row 1; "" when nothing is printed
  };
  // A complete IF EXIST line whose file is absent prints nothing, but one without a path or a
  // command falls through to the refusal. ECHO is refused by itself because only the command after
  // IF EXIST may use it.
  const Case cases[] = {
      {"IF EXIST M:\\MENUS\\DEFLTMNU.ZDL ECHO D", "D"},
      {"if exist m:\\menus\\defltmnu.zdl echo DZ", "DZ"},
      {"  IF  Exist\tM:/Menus/DefltMnu.zdl  eCHo D", "D"},
      {"IF EXIST M:\\MENUS\\\\DEFLTMNU.ZDL ECHO D", "D"},
      {"IF EXIST DEFLTMNU.ZDL ECHO D", "D"},  // the current directory
      {"IF EXIST \\MENUS\\DEFLTMNU.ZDL ECHO D", "D"},
      {"IF EXIST M:\\BIN\\ZD-MENU.EXE ECHO DZ", "DZ"},
      {"IF EXIST M:\\BIN\\ZED_EXE.EXE ECHO DZ", ""},
      {"IF EXIST M:\\MENUS\\NONE.ZDL ECHO D", ""},
      {"IF EXIST M:\\MENUS ECHO D", ""},  // a directory is no file
      {"IF EXIST Q:\\MENUS\\DEFLTMNU.ZDL ECHO D", ""},
      {"IF EXIST M:\\MENUS\\DEFLTMNU.ZDL ECHO two  words ", "two  words"},
      {"IF EXIST M:\\MENUS\\DEFLTMNU.ZDL cd", "M:\\Menus"},
      {"IF EXIST M:\\MENUS\\DEFLTMNU.ZDL dir", "Bad command or file name"},
      {"cd", "M:\\Menus"},
      {"  CD  ", "M:\\Menus"},
      {"CD\r", "Bad command or file name"},  // a carriage return is no blank on a command line
      {"cd ..", "Bad command or file name"},
      {"dir", "Bad command or file name"},
      {"ECHO D", "Bad command or file name"},
      {"IF EXIST", "Bad command or file name"},
      {"IF EXIST M:\\MENUS\\DEFLTMNU.ZDL", "Bad command or file name"},
      {"IFEXIST M:\\MENUS\\DEFLTMNU.ZDL ECHO D", "Bad command or file name"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    con->clearScreen();
    interpretCommand(*con, c.line);
    EXPECT_EQ(row(1), c.output) << c.line;
    // Output ends with a line break; no output leaves the cursor where it was.
    EXPECT_EQ(con->cursorRow(), c.output.empty() ? 1 : 2) << c.line;
    EXPECT_EQ(con->cursorColumn(), 1) << c.line;
  }
}

TEST_F(CommandInterpreterTest, OutputGoesToTheCursorInTheCurrentColours) {
  con->setColors(0, 0);
  con->setCursor(22, 1);
  con->runCommand("cd");
  EXPECT_EQ(row(22), "M:\\Menus");
  EXPECT_EQ(pc->attrAt(22, 1), 0x00);
  EXPECT_EQ(con->cursorRow(), 23);
  con->setColors(4, 0);
  con->setCursor(25, 1);
  con->runCommand("IF EXIST M:\\MENUS\\DEFLTMNU.ZDL ECHO D");
  EXPECT_EQ(row(24), "D");  // the line break on row 25 scrolled
  EXPECT_EQ(pc->attrAt(24, 1), 0x04);
}

TEST_F(CommandInterpreterTest, ShellMetacharactersAreOnlyCharacters) {
  // Were any of these handed to a shell, it would create a file named PWNED in the working directory.
  const std::string names[] = {
      "x;touch${IFS}PWNED",
      "$(touch${IFS}PWNED)",
      "`touch${IFS}PWNED`",
      "x&&touch${IFS}PWNED",
      "x|touch${IFS}PWNED",
      "x||touch${IFS}PWNED",
      "x>PWNED",
      "'\"x\"'",
  };
  std::error_code ec;
  fs::path before = fs::current_path();
  // The working directory belongs to the whole process, so it is moved to where a stray relative
  // file would be seen and put back before the checks.
  fs::current_path(s.path());
  for (const std::string& name : names) {
    for (bool present : {false, true}) {
      if (present) s.write("Menus/" + name, "");
      con->clearScreen();
      con->runCommand("IF EXIST M:\\MENUS\\" + name + " ECHO D;touch PWNED`touch PWNED`");
      EXPECT_EQ(row(1), present ? "D;touch PWNED`touch PWNED`" : "") << name;
      con->runCommand(name);
      // With the file absent the IF line printed nothing and the cursor still stands on row 1;
      // with it present the text took row 1 and the refusal follows on row 2.
      EXPECT_EQ(row(present ? 2 : 1), "Bad command or file name") << name;
    }
  }
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(s.path() / "PWNED", ec));
  EXPECT_FALSE(fs::exists(s.path() / "Menus/PWNED", ec));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(s.path() / "Menus")) files += e.is_regular_file();
  EXPECT_EQ(files, 1 + std::size(names));  // the menu file and the names this test made
  EXPECT_TRUE(pc->dos().writtenHostPaths().empty());
}

}  // namespace
}  // namespace zed
