/*
 * Checks the table's verdicts and its text against one Report whose figures all meet their
 * targets. The rows are reduced to a map from figure to verdict, and each failing case changes a
 * fresh Report so that the named row turns to "no" while the others stay "yes". The last test
 * compares whole Markdown rows, with their rounding, dashes and empty cells.
 */
#include "bench/report_table.h"

#include <gtest/gtest.h>

#include <map>

namespace zed::bench {
namespace {

// Every figure of zd-menu at its target's limit, or the first screen's within them so that one change
// crosses one limit alone.
Report atTheLimits() {
  Figures f;
  f.firstScreenBytes = 5000;
  f.down.bytes = 120;
  f.down.floor.bytes = 100;
  f.idle.seconds = 10;
  f.idle.bytes = 320;
  f.idle.floorBytes = 160;
  f.idle.wakeups = 20;        // 2 a second
  f.idle.cpuSeconds = 0.01;   // in clock ticks: the scheduler's figure decides
  f.idle.runSeconds = 0.005;  // 0.05 % of one core over 10 s
  f.peakKb = 8 * 1024;
  Report r{f, f, f, f};
  // The peers tie at 10 ms, so zd-menu's 5.5 ms is just at 0.55 of dialog's and below whiptail's
  // limit of 6 ms.
  r.dialog.start = r.whiptail.start = spreadOf({0.010});
  r.menu.start = spreadOf({0.0055});
  // Below the 8 ms limit, which leaves room to lower whiptail's time to 9.1 ms (limit 7.28)
  // without failing this row too.
  r.zed.start = spreadOf({0.0072});
  r.floor = spreadOf({0.0031});
  r.zed.enterToItem = r.zed.itemToMenu = spreadOf({0.012});
  r.dialog.enterToItem = r.dialog.itemToMenu = spreadOf({0.010});
  return r;
}

// Labels are the keys, so two rows with the same label would count as one.
std::map<std::string, std::string> verdicts(const Report& r) {
  std::map<std::string, std::string> v;
  for (const Row& row : tableRows(r))
    if (!row.target.empty()) v[row.figure] = row.met;
  return v;
}

TEST(ReportTable, TargetsHoldAtTheirLimits) {
  auto v = verdicts(atTheLimits());
  // Five rows on the first screen, one on the Down key, four on the idle stretch and memory, two
  // on the relaunch.
  EXPECT_EQ(v.size(), 12u);
  for (const auto& [figure, met] : v) EXPECT_EQ(met, "yes") << figure;
}

TEST(ReportTable, EachTargetFailsJustPastItsLimit) {
  struct Case {
    const char* figure;  // the start of the one row that fails
    void (*worsen)(Report&);
  };
  const Case cases[] = {
      {"first complete screen ÷ dialog's", [](Report& r) { r.menu.start = spreadOf({0.00551}); }},
      {"first complete screen ÷ whiptail's", [](Report& r) { r.whiptail.start = spreadOf({0.0091}); }},
      {"first complete screen ÷ the faster peer's", [](Report& r) { r.zed.start = spreadOf({0.00801}); }},
      {"first complete screen ÷ the faster peer's",
       [](Report& r) {  // whiptail the faster peer: zed within dialog's limit, not within whiptail's
         // Now the limit is 0.8 × 9.2 = 7.36 ms, which 7.4 misses, while 0.6 × 9.2 = 5.52 still
         // admits zd-menu's 5.5.
         r.whiptail.start = spreadOf({0.0092});
         r.zed.start = spreadOf({0.0074});
       }},
      {"first complete screen ÷ the floor's", [](Report& r) { r.floor = spreadOf({0.00305}); }},
      {"first complete screen ÷ the floor's", [](Report& r) { r.floor = Spread{}; }},  // not measured: not met
      {"first complete screen, bytes", [](Report& r) { r.zed.firstScreenBytes += 1; }},
      {"one Down key ÷ its floor", [](Report& r) { r.menu.down.bytes = 121; }},
      {"idle ÷ its floor", [](Report& r) { r.zed.idle.bytes = 321; }},
      {"idle wake-ups", [](Report& r) { r.menu.idle.wakeups = 21; }},
      {"idle wake-ups", [](Report& r) { r.zed.idle.wakeups = -1; }},  // not read: not met
      {"CPU while idle", [](Report& r) { r.zed.idle.runSeconds = 0.00501; }},
      {"CPU while idle",
       [](Report& r) {  // without the scheduler's figure the clock ticks decide
         // The ticks say 0.01 s over 10 s, which is 0.1 % against a limit of 0.05 %.
         r.menu.idle.runSeconds = -1;
       }},
      {"peak resident memory", [](Report& r) { r.zed.peakKb += 1; }},
      {"Enter on an item", [](Report& r) { r.zed.enterToItem = spreadOf({0.0121}); }},
      {"the item's end", [](Report& r) { r.dialog.itemToMenu.reset(); }},
  };
  for (const Case& c : cases) {
    Report r = atTheLimits();
    c.worsen(r);
    // rfind at position 0 is a prefix test. Every verdict is checked, so a change that also breaks
    // a second row fails the test.
    for (const auto& [figure, met] : verdicts(r))
      EXPECT_EQ(met, figure.rfind(c.figure, 0) == 0 ? "no" : "yes") << c.figure << " made " << figure;
  }
}

TEST(ReportTable, CellsAndTheMarkdown) {
  Report r = atTheLimits();
  // The median is the middle sample, 6 ms, not the mean of 10; the label still says "1 runs"
  // because it takes zd-menu's count.
  r.whiptail.start = spreadOf({0.004, 0.006, 0.020});
  // Gives zd-menu's cell a dash, and the verdict is "no" although zed's 1.20 is within the limit.
  r.menu.down.floor.bytes = 0;
  r.menu.enterToItem.reset();
  const std::string table = markdownTable(tableRows(r));
  EXPECT_NE(table.find("| first complete screen, ms from exec: median (min–max) of 1 runs | 5.5 (5.5–5.5) | 7.2 "
                       "(7.2–7.2) | 10.0 (10.0–10.0) | 6.0 (4.0–20.0) |  |  |"),
            std::string::npos)
      << table;
  // whiptail's 6 ms the faster peer's time; the floor 3.1 ms
  EXPECT_NE(table.find("| first complete screen ÷ the faster peer's (medians) | 0.92 | 1.20 | 1.67 | 1.00 | through "
                       "zed ≤ 0.80 | no |"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("| first complete screen ÷ the floor's (medians) | 1.77 | 2.32 | 3.23 | 1.94 | zd-menu ≤ 1.80 | "
                       "yes |"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("| one Down key ÷ its floor | – | 1.20 | 1.20 | 1.20 | ≤ 1.2 | no |"), std::string::npos)
      << table;
  EXPECT_NE(
      table.find("| Enter on an item to its start, ms: median (min–max) |  | 12.0 (12.0–12.0) | 10.0 (10.0–10.0), "
                 "loop |  |"),
      std::string::npos)
      << table;
}

}  // namespace
}  // namespace zed::bench
