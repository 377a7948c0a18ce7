#include "bench/report_table.h"

#include <gtest/gtest.h>

#include <map>

namespace zed::bench {
namespace {

Figures passing() {
  Figures f;
  f.firstScreenBytes = 5000;
  f.startMedian = f.startMin = f.startMax = 0.005;
  f.startRuns = 11;
  f.down.bytes = 100;
  f.down.floor.bytes = 100;
  f.idle.seconds = 10;
  f.idle.bytes = 320;
  f.idle.floorBytes = 160;
  f.idle.cpuSeconds = 0.05;  // 0.5 % of one core over 10 s
  f.peakKb = 8 * 1024;
  return f;
}

std::map<std::string, std::string> verdicts(const Figures& menu, const Figures& peer) {
  std::map<std::string, std::string> v;
  for (const Row& r : tableRows(menu, peer, "dialog"))
    if (!r.target.empty()) v[r.figure.substr(0, r.figure.find(','))] = r.met;
  return v;
}

TEST(ReportTable, TargetsHoldAtTheirLimits) {
  Figures menu = passing(), peer = passing();
  for (const auto& [figure, met] : verdicts(menu, peer)) EXPECT_EQ(met, "yes") << figure;
}

TEST(ReportTable, EachTargetFailsJustPastItsLimit) {
  struct Case {
    const char* figure;
    void (*worsen)(Figures&);
  };
  const Case cases[] = {
      {"first complete screen", [](Figures& f) { f.firstScreenBytes += 1; }},
      {"one Down key ÷ its floor", [](Figures& f) { f.down.bytes = 121; }},
      {"idle ÷ its floor", [](Figures& f) { f.idle.bytes = 321; }},
      {"time to first complete screen", [](Figures& f) { f.startMedian = 0.0051; }},
      {"CPU while idle", [](Figures& f) { f.idle.cpuSeconds = 0.0501; }},
      // The scheduler's figure, where there is one, decides over the clock ticks.
      {"CPU while idle", [](Figures& f) { f.idle.runSeconds = 0.0501; }},
      {"peak resident memory (VmHWM)", [](Figures& f) { f.peakKb += 1; }},
  };
  for (const Case& c : cases) {
    Figures menu = passing();
    c.worsen(menu);
    for (const auto& [figure, met] : verdicts(menu, passing()))
      EXPECT_EQ(met, figure == c.figure ? "no" : "yes") << c.figure << " made " << figure;
  }
}

TEST(ReportTable, NothingToCompareWith) {
  Figures menu = passing();
  menu.down.floor.bytes = 0;  // a Down key that changed nothing cannot meet its target
  menu.idle.bytes = menu.idle.floorBytes = 0;  // a silent idle menu meets its own
  auto v = verdicts(menu, passing());
  EXPECT_EQ(v["one Down key ÷ its floor"], "no");
  EXPECT_EQ(v["idle ÷ its floor"], "yes");
  for (const Row& r : tableRows(menu, Figures{}, "dialog"))
    if (r.figure.rfind("idle floor", 0) == 0) {
      EXPECT_EQ(r.ratio, "–");
    }
}

}  // namespace
}  // namespace zed::bench
