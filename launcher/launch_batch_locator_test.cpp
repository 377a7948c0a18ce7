/*
 * Checks, on real files in a scratch directory, that findLaunchBatch derives the batch path from
 * the menu file search and that settleMenuFiles completes a save that was cut short. The first
 * test puts a table of command tails, PATH values and drive mappings through the finder and
 * compares both the path and the reason for a failure. The second kills a forked child in the
 * middle of writeMenuFiles and then settles the pair, first in a read-only directory and then in a
 * writable one, so each step depends on the disk state left by the one before.
 */
#include "launcher/launch_batch_locator.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "console/dos.h"
#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(LaunchBatchLocator, FindsTheBatchBesideTheMenuFileAsTheMenuProgramDoes) {
  ScratchDir scratch;
  scratch.write("menus/DEFLTMNU.ZDL", encodeMenuFile(Menu{}));
  scratch.write("menus/work.zdl", encodeMenuFile(Menu{}));
  scratch.write("here/DEFLTMNU.ZDL", encodeMenuFile(Menu{}));
  // This directory comes after menus on the PATH, so a search that took the last match would name
  // the wrong batch.
  scratch.write("other/DEFLTMNU.ZDL", "not a menu file, but there");
  const std::string menus = scratch.str() + "/menus";
  const std::string here = scratch.str() + "/here";
  HostDosView view({}, "/");
  const std::string menusDos = view.dosNameOf(menus);
  const std::string hereDos = view.dosNameOf(here);

  struct Case {
    const char* name;
    std::string tail;
    std::string path;
    std::map<char, std::string> drives;
    std::optional<std::string> batch;
    std::string whyNot = "";
  };
  // PATH is given in host form, with colons, and in DOS form, with semicolons and backslashes;
  // both must work. With M mapped to the scratch directory, "/E M /Y \menus" gives
  // M:\menus\DEFLTMNU.BAT.
  const Case cases[] = {
      {"along PATH, in its order",
       "",
       "/nowhere:" + menus + ":" + scratch.str() + "/other",
       {},
       menusDos + "\\DEFLTMNU.BAT"},
      {"a PATH entry with a final backslash", "", menusDos + "\\;C:\\", {}, menusDos + "\\DEFLTMNU.BAT"},
      {"/S names the menu", "/S WORK", menus, {}, menusDos + "\\WORK.BAT"},
      {"/Y gives the directory", "/y " + menusDos, "", {}, menusDos + "\\DEFLTMNU.BAT"},
      {"/E and /Y with a mapped drive", "/E M /Y \\menus", "", {{'M', scratch.str()}}, "M:\\menus\\DEFLTMNU.BAT"},
      {"/Z the current directory", "/Z", menus, {}, hereDos + "\\DEFLTMNU.BAT"},
      {"no menu file along PATH",
       "/S NONE",
       menus,
       {},
       std::nullopt,
       "the menu file NONE.ZDL is in no directory of the menu program's PATH"},
      {"no menu file where /Y says",
       "/S NONE /Y " + hereDos + "\\",
       menus,
       {},
       std::nullopt,
       "there is no menu file " + hereDos + "\\NONE.ZDL"},
      {"a new menu has no batch yet", "/N", menus, {}, std::nullopt, "a new menu (/N) has none yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RTMS=1 asks the menu program for its return-to-menu pause; the search has to answer although
    // no key is ever pressed here.
    std::map<std::string, std::string> env{{"PATH", c.path}, {"RTMS", "1"}};
    std::string whyNot;
    EXPECT_EQ(findLaunchBatch(c.tail, env, c.drives, here, &whyNot), c.batch);
    EXPECT_EQ(whyNot, c.whyNot);
  }
}

// A save killed between putting the new menu file and the new batch in place is finished before the batch
// runs; where it cannot be finished, the batch is not run.
TEST(LaunchBatchLocator, AKilledSaveIsFinishedBeforeTheBatchRuns) {
  namespace fs = std::filesystem;
  ScratchDir scratch;
  scratch.write("menus/DEFLTMNU.ZDL", encodeMenuFile(Menu{}));
  scratch.write("menus/DEFLTMNU.BAT", launchBatchText(Menu{}));
  fs::permissions(scratch.path(), fs::perms(0777));
  Menu edited;
  edited.item(1, 1) = {"Editor", "C:\\", "ED.EXE", 0};
  Dos dos(HostDosView({{'M', scratch.str()}}, scratch.str()), {}, "");
  // The hook is set in the child's copy of dos, so the parent can use its own dos below without
  // being killed.
  ForkEnd killed = runForked({}, [&] {
    // Strikes at the rename that involves the .BAT, when the .ZDL is already in place. SIGKILL
    // cannot be caught, so the child gets no chance to tidy up.
    dos.faultHook = [](const std::string& operation, const std::string& path) {
      if (operation == "rename" && path.find(".BAT") != std::string::npos) ::kill(::getpid(), SIGKILL);
    };
    writeMenuFiles(dos, "M:\\MENUS\\DEFLTMNU.ZDL", "M:\\MENUS\\DEFLTMNU.BAT", edited);
    return 0;
  });
  ASSERT_EQ(killed.signal, SIGKILL);
  ASSERT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), encodeMenuFile(edited)) << "the new menu file is in place";
  ASSERT_EQ(scratch.read("menus/DEFLTMNU.BAT"), launchBatchText(Menu{})) << "the old batch is still there";

  fs::permissions(scratch.path() / "menus", fs::perms(0555));
  // The child turns the result round: exit code 0 means that settleMenuFiles returned false.
  ForkEnd refused = runForked({true, false}, [&] { return settleMenuFiles(dos, "M:\\MENUS\\DEFLTMNU.BAT") ? 1 : 0; });
  EXPECT_EQ(refused.exitCode, 0) << "a pair that cannot be made whole is reported";
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.BAT"), launchBatchText(Menu{}));

  fs::permissions(scratch.path() / "menus", fs::perms(0755));
  // The refused attempt must have left on disk what is needed to finish the save, since the same
  // call now succeeds.
  EXPECT_TRUE(settleMenuFiles(dos, "M:\\MENUS\\DEFLTMNU.BAT"));
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.BAT"), launchBatchText(edited));
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), encodeMenuFile(edited));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(scratch.path() / "menus")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // No journal or temporary file may stay behind; the names are sorted because directory order is
  // unspecified.
  EXPECT_EQ(names, (std::vector<std::string>{"DEFLTMNU.BAT", "DEFLTMNU.ZDL"}));
}

}  // namespace
}  // namespace zed
