/*
 * Runs the menu loader on a simulated PC whose drive C: is a scratch directory, and checks what it
 * leaves in the program record, on the screen and on disk. The tests put a menu file there, either
 * as raw bytes or through encodeMenuFile, and the fixture's load() starts the program and calls
 * loadMenu. What the loader set is copied into loaded only once loadMenu has returned, so
 * loaded.done has to be checked before the rest. A load that ends in an error screen is recognised
 * by its exit code and its text instead.
 */
#include "menuload/load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menuload/locate.h"
#include "testsupport/headless_run.h"
#include "testsupport/menu_file_bytes.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// Loaded goes with exit code 0; the other two go with 1 and are told apart by the first line of
// the screen.
enum class Outcome { Loaded, OpenFailure, MenuFileError };

// What a load left in the record and the console, copied inside the run because the Program is
// only at hand in the callback.
struct Loaded {
  bool done = false;
  Menu menu;
  int highlightFg = 0, highlightBg = 0;
  int foreground = 0, background = 0;
};

// Every file in the scratch directory with its bytes.
std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
  // The full host path is the key, so two snapshots differ when a file is added, removed, renamed
  // or given other bytes.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) files[e.path().string()] = dir.read(std::filesystem::relative(e.path(), dir.path()));
  return files;
}

class Load : public ::testing::Test {
 protected:
  // Start-up, then loading C:\M\<name>.ZDL (or the bare name in the current directory for searchMode -1).
  // `before` runs on the record first, so values the loader must leave alone can be set.
  HeadlessRun load(int searchMode = 1, const std::string& menuDirTrimmed = "C:\\M",
                   const std::function<void(Program&)>& before = {}) {
    VirtualPcSetup s;
    s.drives['C'] = scratch.str();
    s.currentDirectory = "C:\\CUR";
    s.environment["ZDCT"] = "Z";
    // The menu file error screen asks for ESC, so the script ends with that key.
    s.keyScript = "Space\nEnter\nEsc";
    // Some tests call load() repeatedly; without this, done from an earlier call would hide a load
    // that failed.
    loaded = {};
    return runHeadless(s, [&](Program& p) {
      // startUp runs first so that nothing it sets can replace the values below, and `before` runs
      // after them so that it can.
      startUp(p);
      p.searchMode = searchMode;
      p.menuDirTrimmed = menuDirTrimmed;
      if (before) before(p);
      loadMenu(p);
      loaded = {true, p.menu, p.highlightFg, p.highlightBg, p.con.foreground(), p.con.background()};
    });
  }
  // A failure other than a menu file error must show the open-failure text. Any other text fails
  // the test, though OpenFailure is still returned.
  static Outcome outcomeOf(const HeadlessRun& r) {
    if (r.exitCode == 0) return Outcome::Loaded;
    if (r.line(1) == "Menu file error.") return Outcome::MenuFileError;
    EXPECT_EQ(r.line(1), "ERROR. Unable to open menu file. Make sure the menu's data files");
    return Outcome::OpenFailure;
  }

  ScratchDir scratch;
  Loaded loaded;
};

TEST_F(Load, OneItemMenu) {
  scratch.mkdir("CUR");
  // The three bytes after the signature are border, highlight set and normal colour: 9 is byte 57
  // and gives 7, O is 79 and gives 28, 5 is 53 and gives 3. Each row then has eight bytes, the
  // left and right pause followed by the lengths of title, path and file name, left item first,
  // and after them the texts without separators. Lengths 4, 5 and 6 split EditC:\EDED.EXE into
  // Edit, C:\ED and ED.EXE.
  scratch.write("M/DEFLTMNU.ZDL", kSignature + "9O5" + bytes({1, 0, 4, 5, 6, 0, 0, 0}) + "EditC:\\EDED.EXE" +
                                      bytes({0, 1, 0, 0, 0, 5, 0, 0}) + "Right" + emptyRecords(8));
  HeadlessRun r = load();
  ASSERT_TRUE(loaded.done);
  EXPECT_EQ(r.exitCode, 0);
  Menu expected;
  expected.borderColor = 7;
  expected.highlightSet = 28;  // "O": no set of the table
  expected.normalColor = 3;
  expected.item(1, 1) = MenuItem{"Edit", "C:\\ED", "ED.EXE", 1};
  expected.item(2, 2) = MenuItem{"Right", "", "", 1};
  EXPECT_EQ(loaded.menu, expected);
  EXPECT_EQ(loaded.foreground, 3);
  EXPECT_EQ(loaded.background, 0);
  // Titles at row 2r, column 2 (left) or 41 (right), in the normal colour.
  EXPECT_EQ(r.line(2), " Edit");
  EXPECT_EQ(r.line(4), std::string(40, ' ') + "Right");
  // The low four bits of an attribute are the foreground, so 0x03 is colour 3 on black. Column 45
  // holds the last letter of Right.
  EXPECT_EQ(r.pc->attrAt(2, 2), 0x03);
  EXPECT_EQ(r.pc->attrAt(4, 45), 0x03);
  for (int row : {1, 3, 5, 6, 20}) EXPECT_EQ(r.line(row), "") << row;
}

TEST_F(Load, HighlightSetLookup) {
  scratch.mkdir("CUR");
  struct Case {
    int setByte;
    int fg, bg;  // the record held 5 on 6 before loading
  };
  // The set is the byte less 51: 52 gives 1, 65 gives 14 and 66 gives 15. 51 and 67 give 0 and 16,
  // just outside the table, and 0 and 255 lie far outside; these must leave 5 on 6 as it was.
  for (const Case& c :
       std::vector<Case>{{52, 14, 6}, {65, 11, 9}, {66, 1, 10}, {51, 5, 6}, {67, 5, 6}, {0, 5, 6}, {255, 5, 6}}) {
    SCOPED_TRACE(c.setByte);
    scratch.write("M/DEFLTMNU.ZDL", kSignature + "2" + static_cast<char>(c.setByte) + "2" + emptyRecords(10));
    load(1, "C:\\M", [](Program& p) {
      p.highlightFg = 5;
      p.highlightBg = 6;
    });
    ASSERT_TRUE(loaded.done);
    EXPECT_EQ(loaded.highlightFg, c.fg);
    EXPECT_EQ(loaded.highlightBg, c.bg);
  }
}

// With /Z the bare name in the current directory is opened, whatever menuDirTrimmed holds.
TEST_F(Load, CurrentDirectoryOpensTheBareName) {
  // Both files exist and differ in their colours, so the colours tell which one was opened.
  scratch.write("CUR/DEFLTMNU.ZDL", encodeMenuFile(Menu{{}, 1, 2, 3}));
  scratch.write("M/DEFLTMNU.ZDL", encodeMenuFile(Menu{{}, 4, 5, 6}));
  load(-1, "C:\\M");
  ASSERT_TRUE(loaded.done);
  EXPECT_EQ(loaded.menu, (Menu{{}, 1, 2, 3}));
  load(1, "C:\\M");
  ASSERT_TRUE(loaded.done);
  EXPECT_EQ(loaded.menu, (Menu{{}, 4, 5, 6}));
}

// Whatever the file holds, loading ends in one of three ways, and writes nothing.
TEST_F(Load, BadInput) {
  struct Case {
    const char* why;
    std::optional<std::string> file;  // nullopt: no file
    Outcome outcome;
  };
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  std::string everyByteTitles = kSignature + "252";
  // Lengths 255 and 1 make bytes 1 to 255 the left title and byte 0 the right one; the next row
  // splits all 256 bytes into two titles of 128.
  everyByteTitles += bytes({1, 1, 255, 0, 0, 1, 0, 0}) + allBytes.substr(1) + allBytes.substr(0, 1);
  everyByteTitles += bytes({0, 0, 128, 0, 0, 128, 0, 0}) + allBytes;
  const std::string header = kSignature + "242";
  // Bytes past the end count as zero, so missing rows load as empty ones: 92 bytes do as well as
  // the full 93, which are 13 of header and 80 of row records. Of the three colours only the
  // normal one can stop the load: it must come to 0 to 31, and byte 49 gives -1 while 82 gives 32.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, Outcome::MenuFileError},
      {"0 bytes", "", Outcome::OpenFailure},
      {"9 bytes of the signature", kSignature.substr(0, 9), Outcome::OpenFailure},
      {"the signature in lower case", "zdmenu_bp6242" + emptyRecords(10), Outcome::OpenFailure},
      {"other data", std::string(200, 'A'), Outcome::OpenFailure},
      {"10 bytes: the colours read as NUL, an invalid normal colour", kSignature, Outcome::MenuFileError},
      {"92 bytes", header + emptyRecords(10).substr(1), Outcome::Loaded},
      {"93 bytes", header + emptyRecords(10), Outcome::Loaded},
      {"normal colour byte 0", kSignature + "2" + "4" + bytes({0}), Outcome::MenuFileError},
      {"normal colour byte 255", kSignature + "24" + bytes({255}), Outcome::MenuFileError},
      {"normal colour byte 49", kSignature + "241", Outcome::MenuFileError},
      {"normal colour byte 82 (32)", kSignature + "24R", Outcome::MenuFileError},
      {"normal colour byte 81 (31, blinking)", kSignature + "24Q", Outcome::Loaded},
      {"border colour byte 0: left to the frame", kSignature + bytes({0}) + "42", Outcome::Loaded},
      {"border colour byte 255", kSignature + bytes({255}) + "42", Outcome::Loaded},
      {"highlight set byte 0", kSignature + bytes({50, 0, 50}), Outcome::Loaded},
      {"length bytes past the end", header + bytes({0, 0, 255, 255, 255, 255, 255, 255}) + "ab", Outcome::Loaded},
      {"every length 255 in every row", header + std::string(8 * 10, '\xff'), Outcome::Loaded},
      {"titles with every byte value", everyByteTitles, Outcome::Loaded},
      {"cut in the middle of row 4",
       encodeMenuFile([] {
         // Each row takes 12 bytes, eight of record and four of title. The cut keeps the header,
         // three rows and 10 bytes of row 4, which are its record and the letters It.
         Menu m;
         for (int row = 1; row <= 10; ++row) m.item(row, 1).title = "Item";
         return m;
       }())
           .substr(0, 13 + 3 * 12 + 10),
       Outcome::Loaded},
  };
  scratch.mkdir("CUR");
  scratch.mkdir("M");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Drops the file of the case before, so that the case without a file really has none. Removing
    // an absent file does nothing.
    std::filesystem::remove(scratch.path() / "M/DEFLTMNU.ZDL");
    if (c.file) scratch.write("M/DEFLTMNU.ZDL", *c.file);
    // Taken after the case's file is written, so only the run itself can cause a difference.
    std::map<std::string, std::string> before = snapshot(scratch);
    HeadlessRun r = load();
    EXPECT_EQ(outcomeOf(r), c.outcome);
    EXPECT_EQ(r.exitCode, c.outcome == Outcome::Loaded ? 0 : 1);
    // A file rewritten with the bytes it already had would not show in the snapshots, hence the
    // separate look at the written paths.
    EXPECT_TRUE(r.pc->dos().writtenHostPaths().empty());
    EXPECT_EQ(snapshot(scratch), before);
    if (c.outcome == Outcome::MenuFileError) {
      EXPECT_EQ(r.line(2), "Press ESC to quit to dos.");
    }
  }
}

// Titles reach the screen byte for byte, control codes and NUL included, and a file cut short completes
// the cut title with NUL bytes.
TEST_F(Load, TitlesAreWrittenAsRead) {
  scratch.mkdir("CUR");
  std::string title;
  for (int b = 0; b < 38; ++b) title += static_cast<char>(b);
  title[10] = '\n';
  title[13] = '\r';
  std::string file = kSignature + "2B2";  // set 15, normal colour 0
  // With two empty rows first, the long titles belong to row 3, on screen row 6, and the cut one
  // to row 4, on screen row 8.
  file += emptyRecords(2);
  file += bytes({0, 0, 38, 0, 0, 38, 0, 0}) + title + title;
  // The length says 10 but three bytes follow, so seven NULs complete the title: cut stands in
  // columns 41 to 43 and the NULs in 44 to 50.
  file += bytes({0, 0, 0, 0, 0, 10, 0, 0}) + "cut";
  scratch.write("M/DEFLTMNU.ZDL", file);
  HeadlessRun r = load();
  ASSERT_TRUE(loaded.done);
  EXPECT_EQ(loaded.menu.item(3, 1).title, title);
  EXPECT_EQ(loaded.menu.item(4, 2).title, "cut" + std::string(7, '\0'));
  for (int i = 0; i < 38; ++i) {
    EXPECT_EQ(r.pc->charAt(6, 2 + i), static_cast<uint8_t>(title[i])) << i;
    EXPECT_EQ(r.pc->charAt(6, 41 + i), static_cast<uint8_t>(title[i])) << i;
  }
  EXPECT_EQ(r.line(8).substr(0, 43), std::string(40, ' ') + "cut");
  for (int column = 44; column <= 50; ++column) EXPECT_EQ(r.pc->charAt(8, column), 0) << column;
  // The line feed in the titles is drawn as a character and does not move the cursor, so nothing
  // reaches the next line.
  EXPECT_EQ(r.line(7), "");
  EXPECT_EQ(loaded.highlightFg, 1);
  EXPECT_EQ(loaded.highlightBg, 10);
}

// The whole way from the command line: located along PATH, then loaded from menuDirTrimmed.
TEST_F(Load, FoundAlongPathThenLoaded) {
  const Menu m = menuOf({{10, 2, {"Last", "C:\\", "L.BAT", 0}}});
  scratch.write("MENUS/MINE.ZDL", encodeMenuFile(m));
  VirtualPcSetup s;
  s.drives['C'] = scratch.str();
  s.currentDirectory = "C:\\";
  // This PATH entry ends in a backslash, while loadMenu puts its own between directory and name,
  // so locating has to hand over the directory without one.
  s.environment = {{"ZDCT", "Z"}, {"PATH", "C:\\DOS;C:\\MENUS\\"}};
  s.commandTail = " /S MINE";
  // Stays empty unless loadMenu returns, so a run that ends early cannot compare equal to m.
  std::optional<Menu> got;
  HeadlessRun r = runHeadless(s, [&](Program& p) {
    startUp(p);
    readCommandLine(p);
    locateMenuFile(p);
    p.con.clearScreen();
    loadMenu(p);
    got = p.menu;
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(got, m);
  EXPECT_EQ(r.line(20), std::string(40, ' ') + "Last");
}

}  // namespace
}  // namespace zed
