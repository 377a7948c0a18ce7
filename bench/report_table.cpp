#include "bench/report_table.h"

#include <cstdio>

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

double perSecond(long bytes, double seconds) { return seconds > 0 ? static_cast<double>(bytes) / seconds : 0; }

}  // namespace

std::string startTimeText(const Figures& f) {
  return fixed(f.startMedian * 1000, 1) + " (" + fixed(f.startMin * 1000, 1) + "–" + fixed(f.startMax * 1000, 1) + ")";
}

std::vector<Row> tableRows(const Figures& m, const Figures& p,
                           const std::string& peerName) {
  std::vector<Row> rows;
  auto both = [&](std::string figure, double a, double b, int decimals, std::string target = "",
                  std::string met = "") {
    rows.push_back({std::move(figure), fixed(a, decimals), fixed(b, decimals), ratio(a, b), std::move(target),
                    std::move(met)});
  };

  both("first complete screen, bytes", static_cast<double>(m.firstScreenBytes),
       static_cast<double>(p.firstScreenBytes), 0, "≤ " + peerName, yesNo(m.firstScreenBytes <= p.firstScreenBytes));

  both("one Down key, bytes", static_cast<double>(m.down.bytes), static_cast<double>(p.down.bytes), 0);
  both("one Down key, floor bytes", static_cast<double>(m.down.floor.bytes), static_cast<double>(p.down.floor.bytes), 0);
  const double downFactor = static_cast<double>(kDownOverFloor);
  rows.push_back({"one Down key ÷ its floor", ratio(static_cast<double>(m.down.bytes), static_cast<double>(m.down.floor.bytes)),
                  ratio(static_cast<double>(p.down.bytes), static_cast<double>(p.down.floor.bytes)), "",
                  "≤ " + fixed(downFactor, 1),
                  yesNo(m.down.floor.bytes > 0 &&
                        static_cast<double>(m.down.bytes) <= downFactor * static_cast<double>(m.down.floor.bytes))});

  const double mIdle = perSecond(m.idle.bytes, m.idle.seconds), pIdle = perSecond(p.idle.bytes, p.idle.seconds);
  const double mFloor = perSecond(m.idle.floorBytes, m.idle.seconds),
               pFloor = perSecond(p.idle.floorBytes, p.idle.seconds);
  both("idle, bytes per second", mIdle, pIdle, 1);
  both("idle floor, bytes per second", mFloor, pFloor, 1);
  rows.push_back({"idle ÷ its floor", ratio(mIdle, mFloor), ratio(pIdle, pFloor), "", "≤ " + fixed(kIdleOverFloor, 0),
                  yesNo(m.idle.bytes <= static_cast<long>(kIdleOverFloor * static_cast<double>(m.idle.floorBytes)))});

  rows.push_back({"time to first complete screen, ms: median (min–max) of " + std::to_string(m.startRuns) + " runs",
                  startTimeText(m), startTimeText(p), ratio(m.startMedian, p.startMedian), "≤ " + peerName,
                  yesNo(m.startMedian <= p.startMedian)});

  // The finer of the two figures decides the target; both are shown.
  auto busy = [](const IdleResult& i) { return i.runSeconds >= 0 ? i.runSeconds : i.cpuSeconds; };
  auto corePercent = [&](const IdleResult& i) { return i.seconds > 0 ? 100.0 * busy(i) / i.seconds : 0; };
  const std::string idleSeconds = fixed(m.idle.seconds, 0);
  both("CPU over " + idleSeconds + " idle seconds, ms (/proc/<pid>/stat, in clock ticks)", m.idle.cpuSeconds * 1000,
       p.idle.cpuSeconds * 1000, 0);
  if (m.idle.runSeconds >= 0 && p.idle.runSeconds >= 0)
    both("CPU over " + idleSeconds + " idle seconds, ms (/proc/<pid>/schedstat)", m.idle.runSeconds * 1000,
         p.idle.runSeconds * 1000, 1);
  both("CPU while idle, % of one core", corePercent(m.idle), corePercent(p.idle), 2,
       "≤ " + fixed(kIdleCorePercent, 1) + " %", yesNo(corePercent(m.idle) <= kIdleCorePercent));
  both("peak resident memory (VmHWM), MB", static_cast<double>(m.peakKb) / 1024, static_cast<double>(p.peakKb) / 1024,
       1, "≤ " + std::to_string(kPeakKb / 1024) + " MB", yesNo(m.peakKb <= kPeakKb));
  return rows;
}

std::string markdownTable(const std::vector<Row>& rows, const std::string& menuName, const std::string& peerName) {
  std::string out = "| figure | " + menuName + " | " + peerName + " | " + menuName + " ÷ " + peerName +
                    " | target for " + menuName + " | met |\n|---|---:|---:|---:|---|---|\n";
  for (const Row& r : rows)
    out += "| " + r.figure + " | " + r.menu + " | " + r.peer + " | " + r.ratio + " | " + r.target + " | " + r.met + " |\n";
  return out;
}

}  // namespace zed::bench
