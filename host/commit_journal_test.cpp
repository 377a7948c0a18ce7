// Reading a journal back: only a regular file of a journal's size, read without following a link or
// waiting on a pipe, and only the names a commit of the pair itself would write.
#include "host/commit_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

// Three tests cover reading a journal and judging the names in it. The first encodes two entries,
// plants that text or something else at one path in a scratch directory, and checks how
// readJournal classes it. The other two use made-up paths: one gives namesOnly lists of entries,
// the other checks that each name maker's result is accepted by its matching checker and refused
// for another file or place.
TEST(CommitJournal, ReadsBackWhatWasWrittenAndRefusesWhatNoCommitWrites) {
  ScratchDir s;
  const std::string menu = s.str() + "/MENU.ZDL";
  // The explicit length 9 keeps the null byte inside the old bytes; without it the string would
  // end after "old". The second entry covers the other form: no old file, and written in place.
  const std::vector<JournalEntry> entries{
      {menu, freshNameFor(menu, randomPart()), std::string("old\0bytes", 9), "new"},
      {s.str() + "/MENU.BAT", "", std::nullopt, "batch"},
  };
  const std::string text = encodeJournal(entries);
  using Kind = FoundJournal::Kind;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> plant;
    Kind kind;
  };
  const Case cases[] = {
      {"a whole journal", [&](const std::string& p) { s.write(fs::path(p).filename(), text); }, Kind::kEntries},
      {"cut short", [&](const std::string& p) { s.write(fs::path(p).filename(), text.substr(0, text.size() - 3)); },
       Kind::kUnfinished},
      {"one byte changed",
       [&](const std::string& p) {
         std::string changed = text;
         // Changes the first "new" in the text, whichever field holds it. The length stays the
         // same, so a check of sizes alone would miss it.
         changed[text.find("new")] = 'N';
         s.write(fs::path(p).filename(), changed);
       },
       Kind::kUnfinished},
      {"empty", [&](const std::string& p) { s.write(fs::path(p).filename(), ""); }, Kind::kUnfinished},
      {"a sparse 100 GB file",
       [&](const std::string& p) {
         s.write(fs::path(p).filename(), text);
         // The file still begins with a whole journal, so only its size, 107374182400 bytes
         // against a limit of 524288, gets it refused.
         fs::resize_file(p, 100ull << 30);
       },
       Kind::kRefused},
      {"a named pipe", [&](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, Kind::kRefused},
      {"a link to a whole journal",
       [&](const std::string& p) {
         // The link leads to a complete journal, so following it would give kEntries and fail the
         // case.
         s.write("elsewhere", text);
         fs::create_symlink(s.path() / "elsewhere", p);
       },
       Kind::kRefused},
      {"a directory", [&](const std::string& p) { fs::create_directory(p); }, Kind::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s.str() + "/journal";
    // The cases share one path, and mkfifo and create_symlink fail where something exists.
    // remove_all removes a link itself, not the file it leads to.
    fs::remove_all(path);
    c.plant(path);
    std::optional<FoundJournal> found = readJournal(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, c.kind);
    // Checked for refused and unfinished files too: recovery decides by owner whether an
    // unfinished journal may be cleared.
    EXPECT_EQ(found->owner, ::geteuid());
    if (c.kind == Kind::kEntries) {
      ASSERT_EQ(found->entries.size(), 2u);
      EXPECT_EQ(found->entries[0].target, menu);
      EXPECT_EQ(found->entries[0].fresh, entries[0].fresh);
      EXPECT_EQ(found->entries[0].old, entries[0].old);
      // No old file must not come back as an empty one: rolling back removes a new file in the
      // first case and restores an empty file in the second.
      EXPECT_EQ(found->entries[1].old, std::nullopt);
      EXPECT_EQ(found->entries[1].bytes, "batch");
    }
  }
  EXPECT_EQ(readJournal(s.str() + "/none"), std::nullopt);
}

TEST(CommitJournal, NamesOnlyThePairAndNewFilesBesideIt) {
  const std::string menu = "/srv/menus/TEAM.ZDL", batch = "/srv/menus/TEAM.BAT";
  const std::string random = randomPart();
  auto entry = [](const std::string& target, const std::string& fresh) { return JournalEntry{target, fresh, "", ""}; };
  struct Case {
    const char* name;
    std::vector<JournalEntry> entries;
    bool trusted;
  };
  // The refused new files each miss one condition: the right name for the target, its directory,
  // or the random part. An empty list is refused as well.
  const Case cases[] = {
      {"the pair and its new files",
       {entry(menu, freshNameFor(menu, random)), entry(batch, freshNameFor(batch, random))},
       true},
      {"the menu file written in place", {entry(menu, "")}, true},
      {"a file outside the pair", {entry(menu, ""), entry("/home/ann/.bashrc", "")}, false},
      {"another file's new file", {entry(menu, freshNameFor(batch, random))}, false},
      {"a new file elsewhere", {entry(menu, freshNameFor("/home/ann/TEAM.ZDL", random))}, false},
      {"a new file without a random part", {entry(menu, "/srv/menus/.TEAM.ZDL.zed-new")}, false},
      {"a new file that is the other file", {entry(menu, batch)}, false},
      {"one file twice", {entry(menu, ""), entry(menu, "")}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(namesOnly(c.entries, {menu, batch}), c.trusted) << c.name;
}

TEST(CommitJournal, NamesHaveARandomPartOfTheirOwn) {
  const std::string menu = "/srv/menus/TEAM.ZDL";
  const std::string one = freshNameFor(menu, randomPart()), other = freshNameFor(menu, randomPart());
  EXPECT_NE(one, other);
  EXPECT_TRUE(isFreshNameOf(one, menu));
  EXPECT_FALSE(isFreshNameOf(one, "/srv/menus/TEAM.BAT"));
  // isJournalNameOf takes a bare name, as a directory listing gives it, while isFreshNameOf takes
  // the whole path.
  const std::string journal = fs::path(journalNameBeside(menu, randomPart())).filename();
  EXPECT_TRUE(isJournalNameOf(journal, menu, false));
  EXPECT_FALSE(isJournalNameOf(journal, menu, true));
  EXPECT_FALSE(isJournalNameOf(".TEAM.ZDL.zed-journal", menu, false));
  const std::string inState = fs::path(journalNameInState("/home/ann/.local/state/zed", menu, randomPart())).filename();
  EXPECT_TRUE(isJournalNameOf(inState, menu, true));
  EXPECT_FALSE(isJournalNameOf(inState, "/home/ann/TEAM.ZDL", true));  // another directory's TEAM.ZDL
}

}  // namespace
}  // namespace zed
