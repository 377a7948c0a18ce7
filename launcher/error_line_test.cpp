/*
 * Compares whole lines from errorLine with their expected text, one report for each case in a
 * table, and then checks shell quoting by itself. Since the match is exact, a change of wording in
 * the sentences has to be made here as well.
 */
#include "launcher/error_line.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

TEST(ErrorLine, NamesTheFileTheReasonAndWhatToDo) {
  auto report = [](const char* screen) {
    EndReport r;
    r.screen = screen;
    return r;
  };
  EndReport notInPath = report(endscreen::kNotInPath);
  notInPath.menuFile = "DEFLTMNU.ZDL";
  // The directory given twice must appear once in the line, in its first place.
  notInPath.looked = {"/home/ann/.local/share/zed", "/usr/bin", "/usr/bin", "/bin"};
  EndReport asGiven = report(endscreen::kNotAsGiven);
  asGiven.menuFile = "/srv/m/WORK.ZDL";
  EndReport notAMenu = report(endscreen::kNotAMenuFile);
  notAMenu.menuFile = "/srv/m/DEFLTMNU.ZDL";
  EndReport badValue = report(endscreen::kMenuFileError);
  badValue.menuFile = "/srv/m/DEFLTMNU.ZDL";
  badValue.error = 5;
  // The copy keeps the menu file of badValue. Its error number 57 must not show in the line,
  // because a reason text is set as well.
  EndReport readError = badValue;
  readError.error = 57;
  readError.failedFile = "/srv/m/DEFLTMNU.ZDL";
  readError.reason = "Input/output error";
  EndReport saveKept = report(endscreen::kMenuFileError);
  saveKept.menuFile = "/usr/local/bin/DEFLTMNU.ZDL";
  saveKept.failedFile = "/usr/local/bin/DEFLTMNU.ZDL";
  saveKept.error = 70;
  saveKept.reason = "Permission denied";
  // The space in this name tests both uses of the path: bare in the sentence, quoted in the cp
  // commands. The target has no such character and stays unquoted.
  saveKept.unsavedMenuFile = "/home/ann/.local/state/zed/unsaved/DEFLTMNU 1.ZDL";
  EndReport early = report(endscreen::kEarlyError);
  early.error = 57;

  struct Case {
    EndReport report;
    std::string line;
  };
  const Case cases[] = {
      {notInPath,
       "zed: no menu file DEFLTMNU.ZDL in /home/ann/.local/share/zed, /usr/bin, /bin; 'zed /N' makes a new menu, "
       "or /Y, /E or /Z say where one is"},
      {asGiven, "zed: no menu file /srv/m/WORK.ZDL where the switches say; 'zed /N' makes a new menu"},
      {notAMenu, "zed: /srv/m/DEFLTMNU.ZDL is not a menu file; move it away, or name another menu with /S NAME"},
      {badValue, "zed: menu file error in /srv/m/DEFLTMNU.ZDL (run-time error 5)"},
      {readError, "zed: menu file error: /srv/m/DEFLTMNU.ZDL: Input/output error"},
      {saveKept,
       "zed: cannot save /usr/local/bin/DEFLTMNU.ZDL: Permission denied; the edits are kept in "
       "/home/ann/.local/state/zed/unsaved/DEFLTMNU 1.ZDL and /home/ann/.local/state/zed/unsaved/DEFLTMNU 1.BAT; "
       "to install them: cp '/home/ann/.local/state/zed/unsaved/DEFLTMNU 1.ZDL' /usr/local/bin/DEFLTMNU.ZDL && "
       "cp '/home/ann/.local/state/zed/unsaved/DEFLTMNU 1.BAT' /usr/local/bin/DEFLTMNU.BAT"},
      {early, "zed: the menu program stopped at start on run-time error 57"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorLine(c.report), c.line);
}

TEST(ErrorLine, ShellWordsQuoteWhatAShellWouldRead) {
  EXPECT_EQ(shellWord("/home/ann/M.ZDL"), "/home/ann/M.ZDL");
  // The space forces the quotes, and the inner quote is closed, escaped and reopened.
  EXPECT_EQ(shellWord("/a b/it's"), "'/a b/it'\\''s'");
  // An empty word still has to be one word to the shell.
  EXPECT_EQ(shellWord(""), "''");
  // Inside single quotes neither the variable nor the semicolon has a meaning to the shell.
  EXPECT_EQ(shellWord("/x/$HOME;rm"), "'/x/$HOME;rm'");
}

}  // namespace
}  // namespace zed
