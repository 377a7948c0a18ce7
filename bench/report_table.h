// The benchmark's table: a row per figure, a column per program, the ratio, and the menu's targets.
#pragma once

#include <string>
#include <vector>

#include "bench/session_probe.h"

namespace zed::bench {

struct Figures {
  long firstScreenBytes = 0;  // median over the runs
  double startMedian = 0, startMin = 0, startMax = 0;  // seconds to the first complete screen
  int startRuns = 0;
  KeyResult down;
  IdleResult idle;
  long peakKb = 0;
};

constexpr double kDownOverFloor = 1.2;
constexpr double kIdleOverFloor = 2.0;
constexpr double kIdleCorePercent = 0.5;
constexpr long kPeakKb = 8 * 1024;

struct Row {
  std::string figure, menu, peer, ratio, target, met;  // `met` is "yes", "no" or empty (no target)
};

// `menu` is measured against its targets and against `peer`.
std::vector<Row> tableRows(const Figures& menu, const Figures& peer,
                           const std::string& peerName);
// "9.5 (8.2–9.8)": median, min and max in milliseconds.
std::string startTimeText(const Figures& f);
std::string markdownTable(const std::vector<Row>& rows, const std::string& menuName, const std::string& peerName);

}  // namespace zed::bench
