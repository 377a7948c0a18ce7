// The benchmark's table: a row per figure, a column per program, and the menu's targets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/session_probe.h"

namespace zed::bench {

// Times in seconds over several runs.
struct Spread {
  double median = 0, min = 0, max = 0;
  int runs = 0;
};
Spread spreadOf(std::vector<double> seconds);
// "9.5 (8.2–9.8)": median, min and max in milliseconds.
std::string spreadText(const Spread& s);

// One program's figures.
struct Figures {
  Spread start;               // from its execve to its first complete screen
  long firstScreenBytes = 0;  // median over the runs
  KeyResult down;
  IdleResult idle;
  long peakKb = 0;
  // Enter on an item to the item's start, and the item's end to the complete menu: zed's, and for dialog
  // those of a bash loop around it.
  std::optional<Spread> enterToItem, itemToMenu;
};

// The columns of the table: zd-menu started directly, zd-menu through zed, the two peers; and the floor of a
// first screen, a static program that writes zd-menu's first-screen bytes in one write.
struct Report {
  Figures menu, zed, dialog, whiptail;
  Spread floor{};
};

// Targets for zd-menu.
constexpr double kStartOverDialog = 0.55;        // zd-menu's first screen ÷ dialog's
constexpr double kStartOverWhiptail = 0.6;       // zd-menu's ÷ whiptail's
constexpr double kZedStartOverFasterPeer = 0.8;  // through zed ÷ the faster peer's
constexpr double kStartOverFloor = 1.8;          // zd-menu's ÷ the floor's
constexpr double kDownOverFloor = 1.2;
constexpr double kIdleOverFloor = 2.0;
constexpr double kIdleWakeupsPerSecond = 2.0;
constexpr double kIdleCorePercent = 0.05;
constexpr long kPeakKb = 8 * 1024;
constexpr double kRelaunchOverLoop = 1.2;  // zed's relaunch figures ÷ the bash loop's

struct Row {
  std::string figure;
  std::string cells[4];  // zd-menu, through zed, dialog, whiptail; empty where not measured
  std::string target;
  std::string met;  // "yes", "no", or empty where there is no target
};

std::vector<Row> tableRows(const Report& report);
std::string markdownTable(const std::vector<Row>& rows);

}  // namespace zed::bench
