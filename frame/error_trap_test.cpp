#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "terminal/row_fold.h"
#include "testsupport/headless_run.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

const std::string kEarlyErrorLine = "Press space bar to return to menu, or press ESC to return to dos.";

class ErrorTrap : public ::testing::Test {
 protected:
  VirtualPcSetup setup(std::string keys, std::string rtms = "") {
    VirtualPcSetup s;
    s.drives['C'] = scratch.str();
    s.currentDirectory = "C:\\";
    s.environment["ZDCT"] = "Z";
    if (!rtms.empty()) s.environment["RTMS"] = rtms;
    s.keyScript = std::move(keys);
    return s;
  }
  // Key reads that fail with a device error, by read number.
  static std::function<void(VirtualPc&)> failingReads(std::vector<long> numbers) {
    return [numbers](VirtualPc& pc) {
      pc.keyReadFault = [numbers](long n) {
        if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) throw RuntimeError{err::kDeviceIoError};
      };
    };
  }

  ScratchDir scratch;
};

// A key read fails during the type-ahead flush: the early screen, where ESC leaves with 0 and a space starts
// the program over.
TEST_F(ErrorTrap, EarlyErrorScreen) {
  struct Case {
    const char* why;
    std::string keys;
    int exitCode;
    int starts;  // how often the body began
  };
  for (const Case& c : std::vector<Case>{{"ESC leaves", "Esc", 0, 1},
                                         {"other keys do nothing", "Enter\n\"x\"\nF1\nAlt-Q\nEsc", 0, 1},
                                         {"space starts over", "Space", 0, 2}}) {
    SCOPED_TRACE(c.why);
    int starts = 0;
    std::vector<std::string> screens;
    HeadlessRun r = runHeadless(
        setup(c.keys),
        [&](Program& p) {
          ++starts;
          startUp(p);
        },
        failingReads({3}));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(starts, c.starts);
    if (c.starts == 1) {
      EXPECT_EQ(r.line(1), kEarlyErrorLine);
      EXPECT_EQ(r.line(2), " 57");
      EXPECT_EQ(r.pc->charAt(2, 4), ' ');  // the blank after the number
      EXPECT_EQ(r.pc->attrAt(2, 4), 0x07);
      EXPECT_EQ(r.line(3), "");
    }
  }
}

// A start-over is a new run: the record is fresh, files are closed, and both handshakes happen again.
TEST_F(ErrorTrap, StartOverRunsStartUpAgain) {
  scratch.write("F.TXT", "data");
  struct Seen {
    int trapStageBefore;
    int handle;
    std::string menuName;
  };
  std::vector<Seen> seen;
  // The first read of the RTMS wait fails; Space starts over and the prompt waits again (the Wait keeps the
  // second Space from the type-ahead flush): a second Space passes it.
  HeadlessRun r = runHeadless(
      setup("Space\nWait 1\nSpace", "1"),
      [&](Program& p) {
        seen.push_back({p.trapStage, 0, p.menuName});
        p.menuName = "CHANGED";
        seen.back().handle = p.con.dos().openForReading("C:\\F.TXT");
        startUp(p);
        p.con.writeText("past start-up");
      },
      failingReads({16}));
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].trapStageBefore, 0);
  EXPECT_EQ(seen[1].menuName, "");
  EXPECT_EQ(seen[0].handle, 1);
  EXPECT_EQ(seen[1].handle, 1);  // the trap closed the first start's file
  EXPECT_EQ(r.line(1), "past start-up");
}

// After start-up every error ends on the menu-file error screen, cleared in the colours of the moment;
// only ESC leaves, with 1.
TEST_F(ErrorTrap, MenuFileErrorScreenForARealFault) {
  HeadlessRun r = runHeadless(setup("Space\nEnter\n\"q\"\nAlt-X\nEsc\n\"never read\""), [](Program& p) {
    startUp(p);
    p.con.setColors(0, 7);
    p.con.dos().openForReading("C:\\MISSING.ZDL");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.line(1), "Menu file error.");
  EXPECT_EQ(r.line(2), "Press ESC to quit to dos.");
  EXPECT_EQ(r.line(3), "");
  EXPECT_EQ(r.pc->attrAt(1, 1), 0x07);
  EXPECT_EQ(r.pc->attrAt(1, 17), 0x70);  // the blank after the text keeps the clear's colours
  EXPECT_EQ(r.pc->attrAt(25, 80), 0x70);
}

TEST_F(ErrorTrap, AbnormalTerminationForAnErrorOnATrapScreen) {
  struct Case {
    const char* why;
    std::vector<long> failingReads;
    bool afterStartUp;  // the first fault comes from a missing file after start-up
  };
  for (const Case& c : std::vector<Case>{{"on the early error screen", {3, 10}, false},
                                         {"on the menu-file error screen", {40}, true}}) {
    SCOPED_TRACE(c.why);
    HeadlessRun r = runHeadless(
        setup(""),
        [&](Program& p) {
          startUp(p);
          if (c.afterStartUp) {
            p.con.setColors(2, 1);
            p.con.dos().openForReading("C:\\MISSING.ZDL");
          }
        },
        failingReads(c.failingReads));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.line(1), "Abnormal Termination");
    EXPECT_EQ(r.line(2), "");
    EXPECT_EQ(r.pc->attrAt(1, 1), 0x07);
    EXPECT_EQ(r.pc->keyReads(), c.failingReads.back());  // nothing is read after it
  }
}

TEST_F(ErrorTrap, EndsAndStopsPassThrough) {
  HeadlessRun ended = runHeadless(setup(""), [](Program& p) { p.con.endProgram(42); });
  EXPECT_EQ(ended.exitCode, 42);
  HeadlessRun fellOff = runHeadless(setup(""), [](Program&) {});
  EXPECT_EQ(fellOff.exitCode, 0);

  // A stop of the machine is no run-time error: no trap screen, and it reaches the caller.
  std::unique_ptr<VirtualPc> pc = makeVirtualPc(setup(""));
  EXPECT_THROW(runProgram(*pc,
                          [](Program& p) {
                            startUp(p);
                            for (;;) p.con.readKeyNoWait();
                          }),
               MachineStopped);
  EXPECT_EQ(pc->charAt(1, 1), ' ');
}

TEST_F(ErrorTrap, OpenFailureScreen) {
  HeadlessRun r = runHeadless(setup("\"x\""), [](Program& p) {
    startUp(p);
    p.con.setColors(4, 2);
    openFailureScreen(p);
  });
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> expected = {"ERROR. Unable to open menu file. Make sure the menu's data files",
                                             "are in the path, or are pointed to from the command line.", "",
                                             "Press the any key to continue.", ""};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.line(static_cast<int>(i) + 1), expected[i]);
  EXPECT_EQ(r.pc->attrAt(10, 10), 0x07);
}

// What a terminal of `rows` rows shows of the PC's screen, one line for each of its rows without trailing
// blanks: the rows the fold keeps; nothing when it keeps too few, and the size notice shows instead.
std::optional<std::vector<std::string>> foldedPicture(const Pc& pc, int rows) {
  std::optional<RowFold> fold = RowFold::choose(rows, pc.video, pc.spareRows(), pc.focus().row);
  if (!fold) return std::nullopt;
  std::vector<std::string> picture;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (fold->terminalRow(row - 1) < 0) continue;
    std::string line = test::screenText(pc, row);
    picture.push_back(line.erase(line.find_last_not_of(' ') + 1));
  }
  return picture;
}

// Every screen of the trap, and the one for a start without the launcher, on a stock xterm's 24 rows and in
// tmux's 23: whole, with empty rows left out, in whatever colours the screen was cleared (after the editor or
// the colour editor, a clear in their colours), never the size notice.
TEST_F(ErrorTrap, EveryTrapScreenIsWholeOnTwentyFourAndTwentyThreeRows) {
  struct Case {
    const char* what;
    std::function<HeadlessRun()> run;
    std::vector<std::string> text;  // the screen's rows from the top; the rest are empty
  };
  auto afterStartUp = [this](int foreground, int background) {
    return [=, this] {
      return runHeadless(setup(""), [=](Program& p) {
        startUp(p);
        p.con.setColors(foreground, background);
        p.con.dos().openForReading("C:\\MISSING.ZDL");
      });
    };
  };
  const std::vector<std::string> menuFileError = {"Menu file error.", "Press ESC to quit to dos."};
  const std::vector<Case> cases = {
      {"the early error screen",
       [this] { return runHeadless(setup(""), startUp, failingReads({3})); },
       {kEarlyErrorLine, " 57"}},
      {"the menu-file error screen after the menu", afterStartUp(7, 0), menuFileError},
      {"the menu-file error screen cleared black on light grey", afterStartUp(0, 7), menuFileError},
      {"the menu-file error screen cleared white on blue", afterStartUp(15, 1), menuFileError},
      {"the menu-file error screen cleared blinking on cyan", afterStartUp(30, 3), menuFileError},
      {"abnormal termination, cleared green on blue",
       [this] {
         return runHeadless(
             setup(""),
             [](Program& p) {
               startUp(p);
               p.con.setColors(2, 1);
               p.con.dos().openForReading("C:\\MISSING.ZDL");
             },
             failingReads({40}));
       },
       {"Abnormal Termination"}},
      {"the open-failure screen",
       [this] {
         return runHeadless(setup(""), [](Program& p) {
           startUp(p);
           p.con.setColors(4, 2);
           openFailureScreen(p);
         });
       },
       {"ERROR. Unable to open menu file. Make sure the menu's data files",
        "are in the path, or are pointed to from the command line.", "", "Press the any key to continue."}},
      {"a start without the launcher",
       [] {
         VirtualPcSetup s;
         return runHeadless(s, startUp);
       },
       {"Please run this .exe with ZED.BAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessRun r = c.run();
    for (int rows : {25, 24, 23}) {
      SCOPED_TRACE(std::to_string(rows) + " rows");
      std::vector<std::string> expected = c.text;
      expected.resize(static_cast<size_t>(rows), "");
      EXPECT_EQ(foldedPicture(*r.pc, rows), expected);
    }
  }
}

}  // namespace
}  // namespace zed
