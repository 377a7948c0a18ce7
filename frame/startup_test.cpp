#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/headless_run.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

const std::string kPrompt = "Press space bar to return to menu.";
const std::string kNotFromLauncher = "Please run this .exe with ZED.BAT";

// What start-up left in the record, taken before the record goes away.
struct AfterStartUp {
  bool reached = false;
  int trapStage = 0, searchMode = 0;
  std::string menuName, separatorLine;
  std::array<std::string, 3> publisherLines;
  long keyReads = 0;
  std::string firstKey;  // the first key the program reads after start-up
};

class StartUp : public ::testing::Test {
 protected:
  VirtualPcSetup setup(std::optional<std::string> zdct, std::optional<std::string> rtms, std::string keys = "") {
    VirtualPcSetup s;
    s.drives['C'] = scratch.str();
    s.currentDirectory = "C:\\";
    if (zdct) s.environment["ZDCT"] = *zdct;
    if (rtms) s.environment["RTMS"] = *rtms;
    s.keyScript = std::move(keys);
    return s;
  }

  // Start-up, then one key read until a key comes, so type-ahead that survived the flush shows.
  HeadlessRun run(const VirtualPcSetup& s, bool readOneKey = false) {
    return runHeadless(
        s,
        [&](Program& p) {
          startUp(p);
          after.reached = true;
          after.trapStage = p.trapStage;
          after.searchMode = p.searchMode;
          after.menuName = p.menuName;
          after.separatorLine = p.separatorLine;
          after.publisherLines = p.publisherLines;
          after.keyReads = static_cast<VirtualPc&>(p.con.pc()).keyReads();
          while (readOneKey && after.firstKey.empty()) after.firstKey = p.con.readKeyNoWait();
        },
        [](VirtualPc& pc) { pc.video[Pc::offsetOf(3, 5)] = 'X'; });  // left by the program that ran before
  }

  ScratchDir scratch;
  AfterStartUp after;
};

TEST_F(StartUp, SetsTheStartValuesAndResetsTheVideo) {
  HeadlessRun r = run(setup("Z", std::nullopt));
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_TRUE(after.reached);
  EXPECT_EQ(after.trapStage, 4);
  EXPECT_EQ(after.searchMode, 1);
  EXPECT_EQ(after.menuName, "DEFLTMNU");
  EXPECT_EQ(after.keyReads, 15);  // the type-ahead flush, and no wait
  EXPECT_EQ(r.pc->videoModes(), (std::vector<int>{6, 2}));
  EXPECT_EQ(r.line(3), "");  // cleared by the video reset
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after.publisherLines[i], kPublisherLines[i]);

  // 79 characters: left tee, 38 double lines, cross, 38 double lines, right tee.
  const std::string& s = after.separatorLine;
  ASSERT_EQ(s.size(), 79u);
  EXPECT_EQ(static_cast<uint8_t>(s[0]), 204);
  EXPECT_EQ(static_cast<uint8_t>(s[39]), 206);
  EXPECT_EQ(static_cast<uint8_t>(s[78]), 185);
  for (int i : {1, 38, 40, 77}) EXPECT_EQ(static_cast<uint8_t>(s[i]), 205) << i;
  EXPECT_EQ(std::count(s.begin(), s.end(), static_cast<char>(205)), 76);
}

TEST_F(StartUp, OnlyTheExactLauncherMarkerGoesOn) {
  struct Case {
    std::optional<std::string> zdct;
    bool goesOn;
  };
  for (const Case& c : std::vector<Case>{{"Z", true},
                                         {std::nullopt, false},
                                         {"", false},
                                         {"z", false},
                                         {"Z ", false},
                                         {" Z", false},
                                         {"ZZ", false}}) {
    SCOPED_TRACE(c.zdct.value_or("(unset)"));
    after = {};
    HeadlessRun r = run(setup(c.zdct, std::nullopt, "\"k\""));
    EXPECT_EQ(after.reached, c.goesOn);
    EXPECT_EQ(r.exitCode, c.goesOn ? 0 : 1);
    EXPECT_EQ(r.line(1), c.goesOn ? "" : kNotFromLauncher);
    if (!c.goesOn) {
      EXPECT_EQ(r.pc->attrAt(1, 1), 0x07);
      EXPECT_EQ(r.pc->charAt(3, 5), ' ');  // the screen was cleared first
    }
  }
}

TEST_F(StartUp, ReturnToMenuPromptOnlyForExactlyOne) {
  for (const char* rtms : {"", "1 ", " 1", "01", "2", "Y"}) {
    SCOPED_TRACE(rtms);
    after = {};
    HeadlessRun r = run(setup("Z", std::string(rtms)));
    EXPECT_TRUE(after.reached);
    EXPECT_EQ(after.keyReads, 15);  // no wait
  }
}

// RTMS "1" with ZDCT unset: the prompt stands on row 25 over the old screen until a space; only then is the
// screen cleared and the launcher message shown.
TEST_F(StartUp, ReturnToMenuPromptWaitsForTheSpaceBar) {
  struct Case {
    const char* why;
    std::string keys;
    bool waiting;  // still waiting when the keys are used up
  };
  for (const Case& c : std::vector<Case>{{"no key", "", true},
                                         {"other keys", "Enter\nEsc\n\"x\"\nCtrl-A", true},
                                         {"Ctrl with the space bar", "Ctrl-Space", true},
                                         {"Ctrl+space, then Ctrl+space again", "Ctrl-Space\nCtrl-Space", true},
                                         {"the space bar", "\"a\"\nSpace\nEnter", false},
                                         {"the space bar after Ctrl+space", "Ctrl-Space\nSpace\nEnter", false}}) {
    SCOPED_TRACE(c.why);
    HeadlessRun r = run(setup(std::nullopt, "1", c.keys));
    EXPECT_EQ(r.stopped, c.waiting);
    if (c.waiting) {
      EXPECT_EQ(r.line(25), kPrompt);
      EXPECT_EQ(r.pc->attrAt(25, 1), 0x07);
      EXPECT_EQ(r.pc->charAt(3, 5), 'X');               // not cleared
      EXPECT_EQ(r.pc->keyFlags() & keyflag::kCtrl, 0);  // the Ctrl bit is cleared each time it is found set
      EXPECT_TRUE(r.pc->videoModes().empty());
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.line(1), kNotFromLauncher);
      EXPECT_EQ(r.line(25), "");
      EXPECT_EQ(r.pc->charAt(3, 5), ' ');
    }
  }
}

TEST_F(StartUp, DiscardsUpToFifteenKeysTypedAhead) {
  struct Case {
    std::string typedAhead;
    std::string firstKey;
  };
  for (const Case& c : std::vector<Case>{
           {"abcdefghijklmno", "z"}, {"abcdefghijklmnop", "p"}, {"", "z"}, {"abcdefghijklmnopq", "p"}, {"abc", "z"}}) {
    SCOPED_TRACE(c.typedAhead);
    after = {};
    std::string keys = c.typedAhead.empty() ? "" : "\"" + c.typedAhead + "\"\n";
    HeadlessRun r = run(setup("Z", std::nullopt, keys + "Start\n\"z\""), true);
    EXPECT_EQ(after.firstKey, c.firstKey);
  }
}

}  // namespace
}  // namespace zed
