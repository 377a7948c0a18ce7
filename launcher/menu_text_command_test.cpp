/*
 * Checks the export and import of menu files as text, first by calling exportMenuText and
 * importMenuText with string streams in a scratch directory, then by running the built zed as a
 * child process. The usual path is a round trip: a menu file is exported, its text imported, and
 * the resulting pair compared with the sample files or with what writeMenuFiles puts down for the
 * same menu. Comparisons mostly take a whole directory with its bytes, so a stray file fails a
 * test as surely as a wrong byte. Failures are judged by exit status and by the start of the
 * message.
 */
#include "launcher/menu_text_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "console/dos.h"
#include "menudata/menu_text.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/full_menu.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(ZED_SOURCE_DIR) + "/samples";

// Binary mode leaves the CR LF line ends of a batch file as they are. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
  // Paths relative to `dir` let the trees of two directories be compared with each other.
  // Directories are entered too, so one left behind shows up as a difference.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? readFile(e.path()) : "(directory)";
  return files;
}

// What one command gave: its exit status and the text on its two streams. An import has no output
// stream, so `out` stays empty for it.
struct Outcome {
  int status;
  std::string out, err;
};

// GoogleTest builds a new fixture for each test, so no test sees files another one left in
// `scratch`.
class MenuTextCommand : public ::testing::Test {
 protected:
  // No drives are mapped and the environment is empty. Relative menu names start from the scratch
  // directory, while messages still show the name as it was given.
  HostPlace place() const { return HostPlace{{}, scratch.str(), {}}; }

  Outcome exportFile(const std::string& menuFile) {
    std::ostringstream out, err;
    int status = exportMenuText(menuFile, place(), out, err);
    return {status, out.str(), err.str()};
  }
  // The text goes in as "-", which is why the messages expected from it name "standard input" and
  // not a file.
  Outcome importText(const std::string& text, const std::string& menuFile) {
    std::istringstream in(text);
    std::ostringstream err;
    int status = importMenuText("-", menuFile, place(), in, err);
    return {status, "", err.str()};
  }
  // The pair a save in the editor writes for `menu` into `dir`, over what is there.
  void save(const std::string& dir, const Menu& menu) {
    // Calls writeMenuFiles directly, without the command, so its result can serve as the measure
    // for what an import writes.
    Dos dos(HostDosView({}, "/"), {}, "");
    const std::string d = dos.view().dosNameOf(scratch.str() + "/" + dir);
    writeMenuFiles(dos, d + "\\M.ZDL", d + "\\M.BAT", menu);
  }

  ScratchDir scratch;
};

TEST_F(MenuTextCommand, TheSampleMenuComesBackByteForByte) {
  Outcome e = exportFile(kSamples + "/DEFLTMNU.ZDL");
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_NE(e.out.find("[[item]]\nrow = 1\ncolumn = 1\ntitle = \"A shell (type exit to come back)\"\npath = 'M:\\'\n"
                       "file = \"bash\"\npause = false\n"),
            std::string::npos)
      << e.out;
  scratch.mkdir("new café");                               // a host name with a DOS form in code page 437
  Outcome i = importText(e.out, "new café/DEFLTMNU.ZDL");  // relative to the current directory
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(i.err, "");
  // Equality of the whole directory also shows that the commit left no working file beside the
  // pair.
  EXPECT_EQ(tree(scratch.path() / "new café"),
            (std::map<std::string, std::string>{{"DEFLTMNU.ZDL", readFile(kSamples + "/DEFLTMNU.ZDL")},
                                                {"DEFLTMNU.BAT", readFile(kSamples + "/DEFLTMNU.BAT")}}));
}

TEST_F(MenuTextCommand, AFullMenuSavedByTheEditorComesBackByteForByte) {
  // Saved over an older, longer pair, so both files carry a tail of the old bytes.
  scratch.mkdir("saved");
  // Each path grows by 14 characters, so the pair saved first is longer than the one saved over
  // it.
  Menu longer = fullMenu();
  for (auto& row : longer.items)
    for (MenuItem& item : row) item.path += "\\MORE\\AND\\MORE";
  save("saved", longer);
  save("saved", fullMenu());
  const std::string menuFile = scratch.str() + "/saved/M.ZDL";
  const auto before = tree(scratch.path() / "saved");
  // Proves that the tail of old bytes is really there; without it the round trip below would not
  // cover that case.
  ASSERT_GT(before.at("M.ZDL").size(), encodeMenuFile(fullMenu()).size());

  Outcome e = exportFile(menuFile);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_NE(e.out.find("title = \"╔═╗ Item 20 ║ café ╚═╝\""), std::string::npos) << e.out;
  Outcome i = importText(e.out, menuFile);
  ASSERT_EQ(i.status, 0) << i.err;
  // The import runs over the very pair that was exported, so the tail has to survive as well as
  // the menu.
  EXPECT_EQ(tree(scratch.path() / "saved"), before);
}

TEST_F(MenuTextCommand, ImportOverAPairReplacesBothAsASaveDoes) {
  Menu old = fullMenu();
  Menu fresh;
  fresh.borderColor = 2;
  fresh.normalColor = 4;
  fresh.highlightSet = 6;
  fresh.item(7, 2) = {"Mail", "D:\\MAIL", "mutt", 1};
  // Both directories start from the same old pair, so whatever old bytes remain after the new ones
  // are alike in the two and the trees can be compared whole.
  for (const char* dir : {"saved", "imported"}) {
    scratch.mkdir(dir);
    save(dir, old);
  }
  save("saved", fresh);
  Outcome i = importText(writeMenuText(fresh), scratch.str() + "/imported/m.zdl");  // any case finds the pair
  ASSERT_EQ(i.status, 0) << i.err;

  EXPECT_EQ(tree(scratch.path() / "imported"), tree(scratch.path() / "saved"));
  const std::string zdl = scratch.read("imported/M.ZDL"), bat = scratch.read("imported/M.BAT");
  EXPECT_EQ(decodeMenuFile(zdl), fresh);
  const std::string freshBatch = launchBatchText(fresh);
  // Only the beginning is compared, since bytes of the older, longer batch may follow the new
  // text.
  EXPECT_EQ(bat.substr(0, freshBatch.size()), freshBatch);
  EXPECT_NE(bat.find("CD \\MAIL\r\nmutt\r\n"), std::string::npos);
}

// A new pair takes the case of the menu file's extension for its launch batch, letter by letter.
TEST_F(MenuTextCommand, TheLaunchBatchTakesTheCaseOfTheMenuFilesExtension) {
  const std::string text = writeMenuText(fullMenu());
  // In w8.zDL the z is small and D and L are capitals, so the batch gets a small b and a capital A
  // and T: w8.bAT.
  const std::pair<const char*, const char*> cases[] = {
      {"work.zdl", "work.bat"}, {"WORK.ZDL", "WORK.BAT"}, {"Work.Zdl", "Work.Bat"}, {"w8.zDL", "w8.bAT"}};
  for (auto [menuFile, batch] : cases) {
    // A directory for each case keeps the names that differ only in case apart and lets the tree
    // hold exactly the two new files.
    const std::string dir = std::string("case-") + menuFile;
    scratch.mkdir(dir);
    Outcome i = importText(text, scratch.str() + "/" + dir + "/" + menuFile);
    ASSERT_EQ(i.status, 0) << i.err;
    EXPECT_EQ(tree(scratch.path() / dir), (std::map<std::string, std::string>{{menuFile, encodeMenuFile(fullMenu())},
                                                                              {batch, launchBatchText(fullMenu())}}));
  }
}

TEST_F(MenuTextCommand, BadTextsSayWhereAndWriteNothing) {
  scratch.mkdir("menus");
  save("menus", fullMenu());
  const std::string target = scratch.str() + "/menus/M.ZDL";
  const std::string item = "[[item]]\nrow = 1\ncolumn = 1\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // The last case reaches the TOML reader as "C:\tmp" in double quotes, where \t is an escape for
  // a tab; hence the advice about single quotes.
  const std::vector<Case> cases = {
      {"border = 7\nnormal = [\n", "zed: standard input:2: not TOML: "},
      {"border = 7\ncolor = 3\n", "zed: standard input:2: unknown key color; "},
      {"highlight = 16\n", "zed: standard input:1: highlight is 16; it must be 1 to 15\n"},
      {item + "pause = \"yes\"\n", "zed: standard input:4: pause must be true or false, not a text\n"},
      {item + "\n" + item, "zed: standard input:5: row 1 column 1 is given twice, first on line 1\n"},
      {item + "title = '" + std::string(39, '=') + "'\n",
       "zed: standard input:4: title is 39 characters long; the editor's title field holds at most 38\n"},
      {item + "title = 'Ça coûte 5 €'\n",
       "zed: standard input:4: title holds € (U+20AC), which code page 437 has no character for\n"},
      {item + "path = \"C:\\tmp\"\n",
       "zed: standard input:4: path holds a tab (U+0009), and a path or file name holds no control character; a DOS "
       "path is written in single quotes, as 'C:\\tmp'\n"},
  };
  const auto before = tree(scratch.path());
  for (const Case& c : cases) {
    Outcome r = importText(c.text, target);
    EXPECT_EQ(r.status, 1) << c.text;
    // rfind from position 0 can match only at the start, so a case may give just the beginning of
    // its message.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("zed: " + target + " not written\n"), std::string::npos) << r.err;
    EXPECT_EQ(tree(scratch.path()), before) << c.text;
  }
}

TEST_F(MenuTextCommand, WhereTheFilesCannotGo) {
  const std::string good = writeMenuText(fullMenu());
  struct Case {
    std::string menuFile;
    int status;
    std::string message;
  };
  scratch.mkdir("日本");
  scratch.mkdir("taken/M.ZDL");
  // Status 2 comes from the checks of the menu name, made before the text is read. Status 1 comes
  // later, from the directory, the drives or the write. The backslash in a\b.ZDL is part of one
  // host file name, so the name check refuses it.
  const std::vector<Case> cases = {
      {"missing/M.ZDL", 1, "zed: " + scratch.str() + "/missing: no such directory\n"},
      {"M.TXT", 2, "zed: --import: M.TXT is not a menu file name (NAME.ZDL)\n"},
      {".ZDL", 2, "zed: --import: .ZDL is not a menu file name (NAME.ZDL)\n"},
      {"taken/M.ZDL", 1, "zed: cannot write taken/M.ZDL and its launch batch: not a regular file\n"},
      {"日本/M.ZDL", 1, "zed: " + scratch.str() + "/日本/M.ZDL has no DOS name: "},
      // Names the editor's Save As would refuse.
      {"VERYLONGNAME.ZDL", 2,
       "zed: --import: VERYLONGNAME.ZDL: a menu name is one to eight letters or digits, as the editor's Save As "
       "takes it\n"},
      {"MY-MENU.ZDL", 2, "zed: --import: MY-MENU.ZDL: a menu name is one to eight letters or digits, "},
      {"a\\b.ZDL", 2, "zed: --import: a\\b.ZDL: a menu name is one to eight letters or digits, "},
      {"€.ZDL", 2, "zed: --import: €.ZDL: a menu name is one to eight letters or digits, "},
      {"MY MENU.ZDL", 2, "zed: --import: MY MENU.ZDL: a menu name is one to eight letters or digits, "},
  };
  for (const Case& c : cases) {
    Outcome r = importText(good, c.menuFile);
    EXPECT_EQ(r.status, c.status) << c.menuFile;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
  // A directory outside every drive, where all 26 letters name other directories (with a letter free, the
  // host's root would be a drive of its own).
  scratch.mkdir("drive");
  scratch.mkdir("outside");
  std::map<char, std::string> everyLetter;
  for (char l = 'A'; l <= 'Z'; ++l) everyLetter[l] = scratch.str() + "/drive";
  std::istringstream in(good);
  std::ostringstream err;
  EXPECT_EQ(importMenuText("-", "outside/M.ZDL", HostPlace{everyLetter, scratch.str(), {}}, in, err), 1);
  EXPECT_EQ(err.str(), "zed: " + scratch.str() + "/outside/M.ZDL has no DOS name: it is under no drive (C: is " +
                           scratch.str() +
                           "/drive; ZED_DRIVE_C ... ZED_DRIVE_Z map them), or a name in it has a "
                           "character code page 437 lacks\n");
  // A text file that is not there.
  std::istringstream none;
  std::ostringstream err2;
  // The text is read before the DOS names are worked out, so the missing file is what gets
  // reported, under the name as given.
  EXPECT_EQ(importMenuText("nowhere.toml", "M.ZDL", place(), none, err2), 1);
  EXPECT_EQ(err2.str(), "zed: nowhere.toml: No such file or directory\n");
  // The five are 日本, taken, taken/M.ZDL, drive and outside; "missing" was not created by the
  // failed import.
  EXPECT_EQ(tree(scratch.path()).size(), 5u);  // only the directories made here
}

// A save killed between putting the new menu file and the new batch in place is finished before the
// export reads the menu.
TEST_F(MenuTextCommand, ExportFinishesAKilledSaveFirst) {
  scratch.mkdir("menus");
  save("menus", Menu{{}, 1, 1, 1});
  Menu edited = fullMenu();
  // The save runs in a child because SIGKILL ends the whole process, which would otherwise be the
  // test itself.
  const int end = runInChild([&] {
    Dos dos(HostDosView({}, "/"), {}, "");
    // Fires at the rename that concerns the batch. The new menu file is in place by then and the
    // batch is still the old one, which is the half-done state the export has to meet.
    dos.faultHook = [](const std::string& operation, const std::string& path) {
      if (operation == "rename" && path.find(".BAT") != std::string::npos) ::kill(::getpid(), SIGKILL);
    };
    const std::string d = dos.view().dosNameOf(scratch.str() + "/menus");
    writeMenuFiles(dos, d + "\\M.ZDL", d + "\\M.BAT", edited);
    return 0;
  });
  // A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
  ASSERT_EQ(end, 128 + SIGKILL);
  ASSERT_NE(scratch.read("menus/M.BAT"), launchBatchText(edited)) << "the old batch is still there";

  Outcome e = exportFile("menus/M.ZDL");
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, writeMenuText(edited));
  // The export has changed the disk: the batch is now the new one too, and nothing of the
  // interrupted commit remains in the directory.
  EXPECT_EQ(tree(scratch.path() / "menus"), (std::map<std::string, std::string>{{"M.ZDL", encodeMenuFile(edited)},
                                                                                {"M.BAT", launchBatchText(edited)}}));
}

TEST_F(MenuTextCommand, ExportNeedsAMenuFile) {
  // Differs from the expected signature only in its last digit, so the whole signature must be
  // compared.
  scratch.write("NOTMENU.ZDL", "ZDMENU_BP5 and more");
  Outcome r = exportFile("NOTMENU.ZDL");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zed: NOTMENU.ZDL: not a menu file (it does not begin with ZDMENU_BP6)\n");
  r = exportFile("ABSENT.ZDL");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zed: ABSENT.ZDL: No such file or directory\n");
  // This file does not exist, yet the status is 2 and not 1: the name is judged before the disk is
  // looked at.
  r = exportFile("notes.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zed: --export: notes.txt is not a menu file name (NAME.ZDL)\n");
}

// The built zed, as a script runs it.
TEST(ZedMenuText, ExitStatusesOfTheBuiltProgram) {
  const std::string zed = std::string(ZED_BINARY_DIR) + "/bin/zed";
  ASSERT_TRUE(fs::exists(zed));
  ScratchDir scratch;
  ChildOptions options;
  // ZED_DRIVE_ variables map the drives, so ones set where the tests run could change which DOS
  // names the paths get.
  options.dropPrefix = {"ZED_DRIVE_"};
  const std::string target = scratch.str() + "/DEFLTMNU.ZDL";

  ChildResult e = runChild({zed, "--export", kSamples + "/DEFLTMNU.ZDL"}, options);
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");

  options.input = e.out;
  ChildResult i = runChild({zed, "--import", "-", target}, options);
  EXPECT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(scratch.read("DEFLTMNU.ZDL"), readFile(kSamples + "/DEFLTMNU.ZDL"));
  EXPECT_EQ(scratch.read("DEFLTMNU.BAT"), readFile(kSamples + "/DEFLTMNU.BAT"));

  // The target already holds a good menu, so a refused import must leave it as it was.
  options.input = "border = 99\n";
  ChildResult bad = runChild({zed, "--import", "-", target}, options);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("zed: standard input:1: border is 99; it must be 1 to 15\n", 0), 0u) << bad.err;
  EXPECT_EQ(scratch.read("DEFLTMNU.ZDL"), readFile(kSamples + "/DEFLTMNU.ZDL"));

  // The input is still the bad text from above, which would give status 1. Status 2 for X.TXT
  // therefore shows that the name is checked before the text.
  for (const std::vector<std::string>& usage :
       std::vector<std::vector<std::string>>{{"--import", "-"},
                                             {"--export"},
                                             {"--export", target, "/S", "X"},
                                             {"--import", "-", scratch.str() + "/X.TXT"}}) {
    std::vector<std::string> args{zed};
    args.insert(args.end(), usage.begin(), usage.end());
    ChildResult u = runChild(args, options);
    EXPECT_EQ(u.status, 2) << usage[0] << " " << u.err;
    EXPECT_NE(u.err, "");
  }
}

// Text that cannot be written (a full disk) is a failure, not a success.
TEST(ZedMenuText, HelpAndVersionThatCannotBeWrittenEndWithStatus1) {
  const std::string zed = std::string(ZED_BINARY_DIR) + "/bin/zed";
  ASSERT_TRUE(fs::exists(zed));
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // After -c and the script, the shell takes the next arguments as $0 and $1, here zed and the
    // option. Writes to /dev/full fail as on a full disk, and exec puts zed in the shell's place,
    // so the status is its own.
    ChildResult r = runChild({"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", zed, option});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zed: ", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace zed
