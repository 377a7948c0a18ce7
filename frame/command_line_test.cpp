/*
 * Runs the command-tail scan over a table of tails, each from default settings, and compares every
 * field of the result. The rows lean on the scan's position arithmetic: an argument starts three
 * characters after its slash, and the scan stops before the last character. A second test covers
 * the blank removal that the table takes as already done.
 */
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zed {
namespace {

// Rows fill these fields by position and the last four are all strings, so two swapped values
// still compile and show up only as a failed expectation.
struct TailCase {
  const char* why;
  std::string tail;  // leading blanks already removed
  int newMenuMode;
  int searchMode;
  std::string menuName;
  // Includes the colon the scan appends, so /E without a letter expects ":" alone.
  std::string cmdDrive;
  std::string cmdDir;
  // Stays empty unless the final searchMode is 0, as in "/E C /Z", where the drive is seen but not
  // used.
  std::string menuDir;
};

// In "/S X " the switch at 1 moves the scan to 4, where it ends, so the blank at 5 goes unnoticed
// and the argument runs to the end: "X ". In "/S  X" position 4 is itself blank, which leaves an
// empty range.
const std::vector<TailCase> kTailCases = {
    {"empty tail: PATH search for the default name", "", 0, 1, "DEFLTMNU", "", "", ""},
    {"all three argument switches", "/S MYMENU /E D /Y \\MENUS", 0, 0, "MYMENU", "D:", "\\MENUS", "D:\\MENUS"},
    {"current directory", "/Z", 0, -1, "DEFLTMNU", "", "", ""},
    {"lower-case current directory", "/z", 0, -1, "DEFLTMNU", "", "", ""},
    {"new menu", "/N", 1, 1, "DEFLTMNU", "", "", ""},
    {"new menu in lower case, rest unread", "/n /S X /Z", 1, 1, "DEFLTMNU", "", "", ""},
    {"/N after the first two characters is ignored", "/S X /N", 0, 1, "X", "", "", ""},
    {"/N at positions 2-3 is not a switch", "X/N", 0, 1, "DEFLTMNU", "", "", ""},
    {"drive alone: the root of that drive", "/e c", 0, 0, "DEFLTMNU", "c:", "", "c:"},
    {"directory alone: on the current drive", "/Y \\MENUS", 0, 0, "DEFLTMNU", "", "\\MENUS", "\\MENUS"},
    {"the character after the switch letter is skipped", "/SMENU2", 0, 1, "ENU2", "", "", ""},
    {"trailing blank: kept by /S", "/S X ", 0, 1, "X ", "", "", ""},
    {"trailing blank: dropped from /Y", "/Y \\M ", 0, 0, "DEFLTMNU", "", "\\M", "\\M"},
    {"/Z after /E decides", "/E C /Z", 0, -1, "DEFLTMNU", "", "", ""},
    {"/E after /Z decides", "/Z /E C", 0, 0, "DEFLTMNU", "C:", "", "C:"},
    {"/S followed by two blanks: empty name", "/S  X", 0, 1, "", "", "", ""},
    {"later /S replaces the earlier one", "/S ONE /S TWO", 0, 1, "TWO", "", "", ""},
    {"later /Y replaces the earlier one", "/Y \\A /Y \\B", 0, 0, "DEFLTMNU", "", "\\B", "\\B"},
    {"/S does not change the search", "/Z /S M", 0, -1, "M", "", "", ""},
    {"text that is no switch is ignored", "hello /x world", 0, 1, "DEFLTMNU", "", "", ""},
    {"/E with nothing after it", "/E", 0, 0, "DEFLTMNU", ":", "", ":"},
    {"/Y with nothing after it", "/Y", 0, 0, "DEFLTMNU", "", "", ""},
    {"/S with nothing after it", "/S", 0, 1, "", "", "", ""},
    {"/Z as the last two characters is read", "AB/Z", 0, -1, "DEFLTMNU", "", "", ""},
    {"/E takes a single character", "/E DRIVE", 0, 0, "DEFLTMNU", "D:", "", "D:"},
    // /E advances the scan by 3, so /Y right after its argument is read in the same pass; /E's blank is then
    // looked for only at /Y's argument.
    {"/Y straight after /E's skipped character", "/Ex/Y d", 0, 0, "DEFLTMNU", "/:", "d", "/:d"},
    {"/Y argument up to the next blank", "/Y C:\\A B /S M", 0, 0, "M", "", "C:\\A", "C:\\A"},
    {"case is kept", "/s MyMenu /y \\Dir", 0, 0, "MyMenu", "", "\\Dir", "\\Dir"},
    {"switch letters other than the five do nothing", "/A /B /Q", 0, 1, "DEFLTMNU", "", "", ""},
    {"bytes of any value are safe", std::string("/S \x00\xff\x1b", 6), 0, 1, std::string("\x00\xff\x1b", 3), "", "",
     ""},
};

TEST(CommandTail, Scan) {
  for (const TailCase& c : kTailCases) {
    // A failed EXPECT does not stop the loop, so this trace tells which row failed.
    SCOPED_TRACE(std::string(c.why) + ": [" + c.tail + "]");
    CommandLineSettings s = scanCommandTail(c.tail, CommandLineSettings{});
    EXPECT_EQ(s.newMenuMode, c.newMenuMode);
    EXPECT_EQ(s.searchMode, c.searchMode);
    EXPECT_EQ(s.menuName, c.menuName);
    EXPECT_EQ(s.cmdDrive, c.cmdDrive);
    EXPECT_EQ(s.cmdDir, c.cmdDir);
    EXPECT_EQ(s.menuDir, c.menuDir);
  }
}

TEST(CommandTail, LeadingBlanksGoCaseAndInnerBlanksStay) {
  EXPECT_EQ(withoutLeadingBlanks("   /s Ab  c "), "/s Ab  c ");
  // With blanks alone the count reaches the size, where substr still gives an empty string.
  EXPECT_EQ(withoutLeadingBlanks("    "), "");
  EXPECT_EQ(withoutLeadingBlanks(""), "");
}

}  // namespace
}  // namespace zed
