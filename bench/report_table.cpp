/*
 * Turns the measured figures of a Report into rows of text, with a verdict where there is a
 * target, and those rows into a Markdown table. tableRows sets the column order once and appends
 * rows one after another, so the order of its statements is the order of the table. Times arrive
 * in seconds and are scaled to milliseconds only when a cell is written. Verdicts compare the
 * unrounded figures, so a cell can look equal to its limit and still fail.
 */
#include "bench/report_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace zed::bench {

namespace {

std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// a / b, or a dash where b is nothing.
std::string ratio(double a, double b) { return b > 0 ? fixed(a / b, 2) : "–"; }
std::string yesNo(bool met) { return met ? "yes" : "no"; }

double perSecond(double n, double seconds) { return seconds > 0 ? n / seconds : 0; }

// The scheduler's nanosecond figure where there is one, else the clock ticks.
double busySeconds(const IdleResult& i) { return i.runSeconds >= 0 ? i.runSeconds : i.cpuSeconds; }
// 0.005 busy seconds over a stretch of 10 give 100 × 0.005 / 10 = 0.05 %.
double corePercent(const IdleResult& i) { return i.seconds > 0 ? 100.0 * busySeconds(i) / i.seconds : 0; }
// A count of -1 (not read) gives a negative rate, which would pass any upper limit, so the verdict
// below tests the count itself first.
double wakeupsPerSecond(const IdleResult& i) { return perSecond(static_cast<double>(i.wakeups), i.seconds); }

}  // namespace

std::string spreadText(const Spread& s) {
  return fixed(s.median * 1000, 1) + " (" + fixed(s.min * 1000, 1) + "–" + fixed(s.max * 1000, 1) + ")";
}

// Sorts its own copy, so the caller's samples keep their order. No samples give a Spread of zeros,
// which the ratio rows show as dashes when it is the reference.
Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // An even count has no middle sample: of four, those at indexes 1 and 2 are averaged.
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.min = v.front();
  s.max = v.back();
  s.runs = static_cast<int>(n);
  return s;
}

std::vector<Row> tableRows(const Report& r) {
  // This order must match the header in markdownTable and the fixed cell indexes in the relaunch
  // rows.
  const Figures* columns[4] = {&r.menu, &r.zed, &r.dialog, &r.whiptail};
  std::vector<Row> rows;
  // A row of one figure of every program; the target is met where `meets` holds for zd-menu both started
  // directly and through zed.
  auto each = [&](std::string figure, const std::function<double(const Figures&)>& value, int decimals,
                  std::string target = "", const std::function<bool(const Figures&)>& meets = {}) {
    Row row{std::move(figure), {}, std::move(target), ""};
    for (int c = 0; c < 4; ++c) row.cells[c] = fixed(value(*columns[c]), decimals);
    // Without `meets` the verdict stays empty; with it, one of the two failing is enough for "no".
    if (meets) row.met = yesNo(meets(r.menu) && meets(r.zed));
    rows.push_back(std::move(row));
  };

  const int runs = r.menu.start.runs;
  Row start{"first complete screen, ms from exec: median (min–max) of " + std::to_string(runs) + " runs", {}, "", ""};
  for (int c = 0; c < 4; ++c) start.cells[c] = spreadText(columns[c]->start);
  rows.push_back(start);
  const double dialogStart = r.dialog.start.median, whiptailStart = r.whiptail.start.median;
  // A peer without samples has median 0 and so becomes the faster one; the row then shows dashes
  // and "no".
  const double fasterPeer = std::min(dialogStart, whiptailStart), floor = r.floor.median;
  // A row of every program's first screen against one reference time, and whether `program`'s meets `limit`.
  auto against = [&](std::string figure, double reference, const Figures& program, std::string who, double limit) {
    Row row{std::move(figure), {}, who + " ≤ " + fixed(limit, 2), ""};
    for (int c = 0; c < 4; ++c) row.cells[c] = ratio(columns[c]->start.median, reference);
    // The limit is multiplied out to avoid dividing by the reference. The test above zero keeps an
    // unmeasured reference from passing against an unmeasured program, as 0 <= 0.
    row.met = yesNo(reference > 0 && program.start.median <= limit * reference);
    rows.push_back(std::move(row));
  };
  against("first complete screen ÷ dialog's (medians)", dialogStart, r.menu, "zd-menu", kStartOverDialog);
  against("first complete screen ÷ whiptail's (medians)", whiptailStart, r.menu, "zd-menu", kStartOverWhiptail);
  against("first complete screen ÷ the faster peer's (medians)", fasterPeer, r.zed, "through zed",
          kZedStartOverFasterPeer);
  against("first complete screen ÷ the floor's (medians)", floor, r.menu, "zd-menu", kStartOverFloor);

  each(
      "first complete screen, bytes", [](const Figures& f) { return static_cast<double>(f.firstScreenBytes); }, 0,
      "≤ dialog's", [&](const Figures& f) { return f.firstScreenBytes <= r.dialog.firstScreenBytes; });
  each(
      "one Down key, bytes", [](const Figures& f) { return static_cast<double>(f.down.bytes); }, 0);
  each(
      "one Down key, floor bytes", [](const Figures& f) { return static_cast<double>(f.down.floor.bytes); }, 0);
  Row downOverFloor{"one Down key ÷ its floor", {}, "≤ " + fixed(kDownOverFloor, 1), ""};
  for (int c = 0; c < 4; ++c)
    downOverFloor.cells[c] =
        ratio(static_cast<double>(columns[c]->down.bytes), static_cast<double>(columns[c]->down.floor.bytes));
  // With a floor of 0 there is nothing to compare with, so the cell is a dash and the verdict is
  // "no".
  auto downMeets = [](const Figures& f) {
    return f.down.floor.bytes > 0 &&
           static_cast<double>(f.down.bytes) <= kDownOverFloor * static_cast<double>(f.down.floor.bytes);
  };
  downOverFloor.met = yesNo(downMeets(r.menu) && downMeets(r.zed));
  rows.push_back(downOverFloor);
  each(
      "one Down key, ms to the end of its update", [](const Figures& f) { return f.down.seconds * 1000; }, 1);

  const std::string idleSeconds = fixed(r.zed.idle.seconds, 0);
  each(
      "idle, bytes per second",
      [](const Figures& f) { return perSecond(static_cast<double>(f.idle.bytes), f.idle.seconds); }, 1);
  Row idleOverFloor{"idle ÷ its floor", {}, "≤ " + fixed(kIdleOverFloor, 0), ""};
  for (int c = 0; c < 4; ++c)
    idleOverFloor.cells[c] =
        ratio(static_cast<double>(columns[c]->idle.bytes), static_cast<double>(columns[c]->idle.floorBytes));
  // Unlike the Down key's, a floor of 0 can be met here: a program that writes nothing while idle
  // passes as 0 <= 0, though its cell is a dash.
  auto idleMeets = [](const Figures& f) {
    return static_cast<double>(f.idle.bytes) <= kIdleOverFloor * static_cast<double>(f.idle.floorBytes);
  };
  idleOverFloor.met = yesNo(idleMeets(r.menu) && idleMeets(r.zed));
  rows.push_back(idleOverFloor);
  each(
      "idle wake-ups per second (context switches)", [](const Figures& f) { return wakeupsPerSecond(f.idle); }, 1,
      "≤ " + fixed(kIdleWakeupsPerSecond, 0),
      [](const Figures& f) { return f.idle.wakeups >= 0 && wakeupsPerSecond(f.idle) <= kIdleWakeupsPerSecond; });
  each(
      "CPU over " + idleSeconds + " idle seconds, ms", [](const Figures& f) { return busySeconds(f.idle) * 1000; }, 1);
  each(
      "CPU while idle, % of one core", [](const Figures& f) { return corePercent(f.idle); }, 3,
      "≤ " + fixed(kIdleCorePercent, 2) + " %",
      [](const Figures& f) { return corePercent(f.idle) <= kIdleCorePercent; });
  // The limit is compared in kB: 8193 kB is shown as 8.0 and still fails.
  each(
      "peak resident memory (VmHWM), MB", [](const Figures& f) { return static_cast<double>(f.peakKb) / 1024; }, 1,
      "≤ " + std::to_string(kPeakKb / 1024) + " MB", [](const Figures& f) { return f.peakKb <= kPeakKb; });

  // The relaunch figures: zed against the bash loop around dialog, in dialog's column.
  auto relaunch = [&](std::string figure, std::optional<Spread> Figures::*spread) {
    Row row{std::move(figure), {}, "through zed ≤ " + fixed(kRelaunchOverLoop, 1) + " × the loop", ""};
    const auto& zed = r.zed.*spread;
    const auto& loop = r.dialog.*spread;
    // zd-menu and whiptail get no figure in these rows, so cells 0 and 3 stay empty.
    if (zed) row.cells[1] = spreadText(*zed);
    if (loop) row.cells[2] = spreadText(*loop) + ", loop";
    // Both sides must have been measured; a missing one gives "no", not an empty verdict. A loop
    // median of 10 ms allows zed 12.
    row.met = yesNo(zed && loop && loop->median > 0 && zed->median <= kRelaunchOverLoop * loop->median);
    rows.push_back(std::move(row));
  };
  relaunch("Enter on an item to its start, ms: median (min–max)", &Figures::enterToItem);
  relaunch("the item's end to the complete menu, ms: median (min–max)", &Figures::itemToMenu);
  return rows;
}

// The texts go in as they are, so none may hold a |, which would start another column.
std::string markdownTable(const std::vector<Row>& rows) {
  std::string out =
      "| figure | zd-menu | zd-menu through zed | dialog | whiptail | target | met |\n"
      "|---|---:|---:|---:|---:|---|---|\n";
  for (const Row& r : rows)
    out += "| " + r.figure + " | " + r.cells[0] + " | " + r.cells[1] + " | " + r.cells[2] + " | " + r.cells[3] + " | " +
           r.target + " | " + r.met + " |\n";
  return out;
}

}  // namespace zed::bench
