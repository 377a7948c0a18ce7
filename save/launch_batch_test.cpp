/*
 * Pins down the text that launchBatchText makes from a menu. One test compares a whole batch with
 * a spelled-out string; the others cut the text into lines with batchLines, which also checks the
 * line ends and the closing byte, and then look at fixed line indexes. Those indexes hold because
 * an item takes five lines even when it is empty, so adding or dropping a line in the batch shifts
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/save.h"

namespace zed {
namespace {

// The lines of a batch text: each must end with CR LF, and exactly one byte 26 follows the last.
std::vector<std::string> batchLines(const std::string& text) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\x1a');
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t end = text.size() - 1;
  while (start < end) {
    size_t crlf = text.find("\r\n", start);
    if (crlf == std::string::npos || crlf >= end) {
      // This failure is not fatal: the lines found so far are returned, and the caller's size
      // check ends the test. Without the break, npos + 2 would wrap round to 1 and the search
      // would start over without end.
      ADD_FAILURE() << "text after the last line end: " << text.substr(start);
      break;
    }
    std::string line = text.substr(start, crlf - start);
    EXPECT_EQ(line.find_first_of("\r\n\x1a"), std::string::npos) << "stray control byte in: " << line;
    lines.push_back(line);
    start = crlf + 2;
  }
  return lines;
}

TEST(LaunchBatch, WorkedExampleByteForByte) {
  Menu menu;
  menu.item(1, 1) = {"Word processor", "C:\\WP", "WP.EXE", 0};
  menu.item(1, 2) = {"Games", "E:\\GAMES\\", "GO.BAT", 1};

  // Exit codes 31 to 50 and 11 to 30 lead to the same twenty labels: 47 and 27 both go to Y27. The
  // order must fall, since a test for 11 placed first would also catch 47 and run the wrong item.
  // The items' titles and last fields leave no trace in the batch.
  std::string expected =
      "@ECHO OFF\r\n"
      "IF ERRORLEVEL==50 GOTO Y30\r\nIF ERRORLEVEL==49 GOTO Y29\r\nIF ERRORLEVEL==48 GOTO Y28\r\n"
      "IF ERRORLEVEL==47 GOTO Y27\r\nIF ERRORLEVEL==46 GOTO Y26\r\nIF ERRORLEVEL==45 GOTO Y25\r\n"
      "IF ERRORLEVEL==44 GOTO Y24\r\nIF ERRORLEVEL==43 GOTO Y23\r\nIF ERRORLEVEL==42 GOTO Y22\r\n"
      "IF ERRORLEVEL==41 GOTO Y21\r\nIF ERRORLEVEL==40 GOTO Y20\r\nIF ERRORLEVEL==39 GOTO Y19\r\n"
      "IF ERRORLEVEL==38 GOTO Y18\r\nIF ERRORLEVEL==37 GOTO Y17\r\nIF ERRORLEVEL==36 GOTO Y16\r\n"
      "IF ERRORLEVEL==35 GOTO Y15\r\nIF ERRORLEVEL==34 GOTO Y14\r\nIF ERRORLEVEL==33 GOTO Y13\r\n"
      "IF ERRORLEVEL==32 GOTO Y12\r\nIF ERRORLEVEL==31 GOTO Y11\r\n"
      "IF ERRORLEVEL==30 GOTO Y30\r\nIF ERRORLEVEL==29 GOTO Y29\r\nIF ERRORLEVEL==28 GOTO Y28\r\n"
      "IF ERRORLEVEL==27 GOTO Y27\r\nIF ERRORLEVEL==26 GOTO Y26\r\nIF ERRORLEVEL==25 GOTO Y25\r\n"
      "IF ERRORLEVEL==24 GOTO Y24\r\nIF ERRORLEVEL==23 GOTO Y23\r\nIF ERRORLEVEL==22 GOTO Y22\r\n"
      "IF ERRORLEVEL==21 GOTO Y21\r\nIF ERRORLEVEL==20 GOTO Y20\r\nIF ERRORLEVEL==19 GOTO Y19\r\n"
      "IF ERRORLEVEL==18 GOTO Y18\r\nIF ERRORLEVEL==17 GOTO Y17\r\nIF ERRORLEVEL==16 GOTO Y16\r\n"
      "IF ERRORLEVEL==15 GOTO Y15\r\nIF ERRORLEVEL==14 GOTO Y14\r\nIF ERRORLEVEL==13 GOTO Y13\r\n"
      "IF ERRORLEVEL==12 GOTO Y12\r\nIF ERRORLEVEL==11 GOTO Y11\r\n"
      "GOTO ER1\r\n"
      ":Y11\r\nC:\r\nCD \\WP\r\nWP.EXE\r\nGOTO ENDSG\r\n"
      ":Y12\r\nE:\r\nCD \\GAMES\r\nGO.BAT\r\nGOTO ENDSG\r\n";
  // An item without path and file name keeps its label, three empty lines for drive, directory and
  // program, and the jump to the end.
  for (const char* label :
       {"13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"})
    expected += std::string(":Y") + label + "\r\n\r\n\r\n\r\nGOTO ENDSG\r\n";
  expected +=
      ":ER1\r\n"
      "ECHO Please run ZED.BAT to use corvane menu.\r\n"
      "ECHO Make sure the menu directory is in the search path.\r\n"
      "ECHO Read the documentation files for more information.\r\n"
      ":ENDSG\r\n"
      "\x1a";

  EXPECT_EQ(launchBatchText(menu), expected);
}

TEST(LaunchBatch, EmptyMenuHasAllTwentyBlocksIn147Lines) {
  const Menu empty;  // named: clang 14 crashes on a Menu{} temporary in this initializer
  const std::vector<std::string> lines = batchLines(launchBatchText(empty));
  // The echo line, 40 exit code tests and GOTO ER1 make 42 lines, 20 blocks of 5 make 100, and the
  // three messages with their two labels add 5. The check is fatal because the indexing below
  // needs all 147 lines.
  ASSERT_EQ(lines.size(), 147u);
  for (int item = 1; item <= 20; ++item) {
    const size_t first = 42 + 5 * static_cast<size_t>(item - 1);  // 0-based index of the label line
    SCOPED_TRACE("item " + std::to_string(item));
    EXPECT_EQ(lines[first], ":Y" + std::to_string(10 + item));
    EXPECT_EQ(lines[first + 1], "");
    EXPECT_EQ(lines[first + 2], "");
    EXPECT_EQ(lines[first + 3], "");
    EXPECT_EQ(lines[first + 4], "GOTO ENDSG");
  }
  EXPECT_EQ(lines[142], ":ER1");
  EXPECT_EQ(lines[146], ":ENDSG");
}

// The drive, directory and program lines of one item, placed in the last item (row 10, right) so the block
// order is checked as well.
TEST(LaunchBatch, DriveDirectoryAndProgramLines) {
  struct Case {
    const char* path;
    const char* filename;
    const char* drive;
    const char* directory;
  };
  const Case cases[] = {
      {"E:\\MYDIR", "GO.EXE", "E:", "CD \\MYDIR"},
      {"E:\\GAMES\\", "GO.EXE", "E:", "CD \\GAMES"},
      {"E:\\", "GO.EXE", "E:", "CD \\"},
      {"e:\\games", "go.exe", "e:", "CD \\games"},
      {"\\", "GO.EXE", "", "CD \\"},
      {"\\UTIL\\DOS", "GO.EXE", "", "CD \\UTIL\\DOS"},
      {"GAMES", "GO.EXE", "", "CD GAMES"},
      {"E:GAMES", "GO.EXE", "E:", "CD E:GAMES"},
      {"E:", "GO.EXE", "E:", "CD E:"},
      {"", "GO.EXE", "", ""},
      {"C:\\WP", "", "C:", "CD \\WP"},         // a path without a file name: empty program line
      {"GAMES\\", "RUN.BAT", "", "CD GAMES"},  // a final backslash goes, also without a drive
      {"E", "X.COM", "", "CD E"},              // too short for a drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("path '") + c.path + "'");
    Menu menu;
    menu.item(10, 2).path = c.path;
    menu.item(10, 2).filename = c.filename;
    const std::vector<std::string> lines = batchLines(launchBatchText(menu));
    ASSERT_EQ(lines.size(), 147u);
    // Item 20 starts at index 42 + 5 * 19 = 137.
    EXPECT_EQ(lines[137], ":Y30");
    EXPECT_EQ(lines[138], c.drive);
    EXPECT_EQ(lines[139], c.directory);
    EXPECT_EQ(lines[140], c.filename);
    EXPECT_EQ(lines[141], "GOTO ENDSG");
  }
}

}  // namespace
}  // namespace zed
