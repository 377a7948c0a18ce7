/*
 * Fills a notes directory with two real notes and several entries that must not be shown, then
 * takes the notes and checks both the lines and what is left on disk. A second call proves that a
 * note is shown only once.
 */
#include "launcher/hang_up_note.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "frame/end_report.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

TEST(HangUpNotes, EachNoteIsShownOnceAndNothingElseIsReadOrRemoved) {
  ScratchDir s;
  EndReport note;
  note.screen = endscreen::kHungUp;
  note.menuFile = "/m/WORK.ZDL";
  note.unsavedMenuFile = s.str() + "/unsaved/WORK-20261225-180000.ZDL";
  s.write("notes/WORK-20261225-180000.TXT", encodeEndReport(note));
  note.menuFile = "/m/A.ZDL";
  note.unsavedMenuFile = s.str() + "/unsaved/A-20261224-180000.ZDL";
  s.write("notes/A-20261224-180000.TXT", encodeEndReport(note));
  // What is no note of a hang-up, or no small regular file, is not shown; only what was read goes.
  s.write("notes/OTHER.TXT", "screen=menu-file-error\nmenu-file=/x\n");
  // The padding takes the file over the limit of 16384 bytes, so it must stay, although its first
  // lines read like a hang-up note.
  s.write("notes/HUGE.TXT", "screen=hung-up\nunsaved-menu-file=/u/H.ZDL\n" + std::string(20000, '#'));
  s.write("target.TXT", encodeEndReport(note));
  // The link leads to a valid note, so only the refusal to follow links keeps it from being shown.
  fs::create_symlink(s.path() / "target.TXT", s.path() / "notes/LINK.TXT");
  // Nobody writes to this FIFO, so an open that waited would hang the test.
  ASSERT_EQ(::mkfifo((s.str() + "/notes/FIFO.TXT").c_str(), 0600), 0);
  s.write("notes/readme", "not a note");

  const std::vector<std::string> lines = takeHangUpNotes(s.str());
  ASSERT_EQ(lines.size(), 2u);
  // The note for A comes first although it was written second: the order follows the file names.
  EXPECT_EQ(lines[0].rfind("zed: the terminal went away while /m/A.ZDL was being edited; the edits are kept in " +
                               s.str() + "/unsaved/A-20261224-180000.ZDL and ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find("; to install them: cp "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("zed: the terminal went away while /m/WORK.ZDL was being edited", 0), 0u) << lines[1];

  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(s.path() / "notes")) left.insert(e.path().filename().string());
  // OTHER.TXT is gone because it was read, although it gave no line; the link and its target both
  // remain.
  EXPECT_EQ(left, (std::set<std::string>{"HUGE.TXT", "LINK.TXT", "FIFO.TXT", "readme"}));
  EXPECT_TRUE(fs::exists(s.path() / "target.TXT"));
  EXPECT_TRUE(takeHangUpNotes(s.str()).empty());  // said once
  // A state directory that does not exist gives an empty list, not a failure.
  EXPECT_TRUE(takeHangUpNotes(s.str() + "/absent").empty());
}

}  // namespace
}  // namespace zed
