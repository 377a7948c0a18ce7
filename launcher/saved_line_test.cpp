/*
 * Checks the exact wording of the lines made from hand-filled reports, and how they merge over a
 * run. A save's line needs nothing on disk, so those tests use made-up paths; a kept copy is named
 * only when its file exists, so that test writes the copies into a scratch directory first. The
 * commands are compared as text and never run.
 */
#include "launcher/saved_line.h"

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// Drops the keys and keeps the order, so the comparisons also fix which line comes first.
std::vector<std::string> textsOf(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::vector<std::string> texts;
  for (const auto& [key, text] : lines) texts.push_back(text);
  return texts;
}

TEST(SavedLines, SayWhereEachMenuWentAndHowToOpenIt) {
  const std::string home = "/home/ann/.local/share/zed";
  struct Case {
    std::string menuFile;
    std::optional<std::string> home;
    std::string line;
  };
  // The cases cover the default menu, which needs no /S, a named one, a lower-case name with a
  // slash after the home, a directory elsewhere, a path with a blank that must be quoted, and no
  // known home, where even a menu in the usual place gets the cd form.
  const Case cases[] = {
      {home + "/DEFLTMNU.ZDL", home, "zed: saved DEFLTMNU in " + home + "; open it with: zed"},
      {home + "/WORK.ZDL", home, "zed: saved WORK in " + home + "; open it with: zed /S WORK"},
      {home + "/work.zdl", home + "/", "zed: saved work in " + home + "; open it with: zed /S work"},
      {"/srv/team/TEAM.ZDL", home, "zed: saved TEAM in /srv/team; open it with: cd /srv/team && zed /Z /S TEAM"},
      {"/tmp/x y/DEFLTMNU.ZDL", home, "zed: saved DEFLTMNU in /tmp/x y; open it with: cd '/tmp/x y' && zed /Z"},
      {home + "/WORK.ZDL", std::nullopt,
       "zed: saved WORK in " + home + "; open it with: cd " + home + " && zed /Z /S WORK"},
  };
  for (const Case& c : cases) {
    EndReport r;
    r.menuFile = c.menuFile;
    r.saved = true;
    EXPECT_EQ(textsOf(savedLines(r, c.home)), std::vector<std::string>{c.line});
  }
  // A report with neither a save nor a copy gives no line at all.
  EXPECT_EQ(savedLines(EndReport{}, home).size(), 0u);
}

TEST(SavedLines, NameEachKeptCopyAndTheCommandsThatPutItBack) {
  ScratchDir s;
  const std::string copy = s.str() + "/replaced/WORK-20261222-073000.ZDL";
  // Only the copies must exist; the targets under "/m y" are just named in the commands. The
  // expected text has the scratch paths bare, so it relies on the scratch directory's name needing
  // no quotes.
  s.write("replaced/WORK-20261222-073000.ZDL", "m");
  s.write("replaced/WORK-20261222-073000.BAT", "b");
  EndReport r;
  r.menuFile = "/m y/WORK.ZDL";
  r.saved = true;
  r.replacedCopy = copy;
  const std::string batch = s.str() + "/replaced/WORK-20261222-073000.BAT";
  EXPECT_EQ(textsOf(savedLines(r, std::nullopt)),
            (std::vector<std::string>{"zed: the WORK that Save As replaced is kept in " + copy + " and " + batch +
                                          "; to put it back: cp " + copy + " '/m y/WORK.ZDL' && cp " + batch +
                                          " '/m y/WORK.BAT'",
                                      "zed: saved WORK in /m y; open it with: cd '/m y' && zed /Z /S WORK"}));

  // Discarded edits; a copy whose launch batch is not there is named alone.
  s.write("discarded/D-20261222-073000.ZDL", "m");
  // `saved` stays unset, so the discarded copy's line is the only one.
  EndReport d;
  d.menuFile = "/m/D.ZDL";
  d.discardedCopy = s.str() + "/discarded/D-20261222-073000.ZDL";
  EXPECT_EQ(textsOf(savedLines(d, std::nullopt)),
            std::vector<std::string>{"zed: the edits to D that Quit discarded are kept in " + d.discardedCopy +
                                     "; to save them as the menu: cp " + d.discardedCopy + " /m/D.ZDL"});
  // A copy that could not be written is said so.
  EndReport f;
  // Without `saved` the failure is worded as lost edits; with it, the text would speak of the menu
  // that Save As replaced. Only the start is compared, leaving the advice after it free to change.
  f.menuFile = "/m/F.ZDL";
  f.copyFailed = true;
  std::vector<std::string> failed = textsOf(savedLines(f, std::nullopt));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rfind("zed: the edits to F could not be kept: ", 0), 0u) << failed[0];
}

TEST(SavedLines, OneLinePerMenuSavedInARun) {
  EndReport work, other;
  work.menuFile = "/m/WORK.ZDL";
  work.saved = true;
  other.menuFile = "/m/OTHER.ZDL";
  other.saved = true;
  std::vector<std::pair<std::string, std::string>> lines;
  // WORK is reported twice. After two rounds the lines are WORK, OTHER; the third removes the
  // first WORK and appends the new one, which leaves OTHER, WORK.
  for (const EndReport* r : {&work, &other, &work}) addSavedLines(lines, savedLines(*r, std::nullopt));
  EXPECT_EQ(textsOf(lines), (std::vector<std::string>{
                                "zed: saved OTHER in /m; open it with: cd /m && zed /Z /S OTHER",
                                "zed: saved WORK in /m; open it with: cd /m && zed /Z /S WORK",
                            }));
}

}  // namespace
}  // namespace zed
