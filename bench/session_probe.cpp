/*
 * Runs one program in a pseudo-terminal, and times and counts what it writes. Output is read
 * through take, which keeps the screen model, the log, the byte total and the time of the last
 * output in step; the measuring steps note the total beforehand and take the difference
 * afterwards. firstScreen comes first, and settle or drain before a later step, so that earlier
 * output is not charged to it.
 */
#include "bench/session_probe.h"

#include <fstream>
#include <stdexcept>

#include "bench/process_stats.h"

namespace zed::bench {

using std::chrono::milliseconds;

// No offset is added, so this holds only while Clock counts from the same zero as CLOCK_MONOTONIC.
Clock::time_point monotonicAt(long long nanoseconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

SessionProbe::SessionProbe(const Subject& subject)
    : subject_(subject),
      session_(subject.argv, subject.environment, subject.directory, kRows, kColumns),
      model_(kRows, kColumns),
      lastOutput_(session_.started()) {}

bool SessionProbe::take(Clock::time_point deadline) {
  auto out = session_.read(deadline);
  if (!out) return false;
  model_.feed(out->bytes);
  // Stays equal to log_.size(), so a total noted earlier can serve as an offset into the log.
  total_ += static_cast<long>(out->bytes.size());
  log_ += out->bytes;
  lastOutput_ = out->at;
  return true;
}

FirstScreen SessionProbe::firstScreen(milliseconds timeout) {
  const auto deadline = session_.started() + timeout;
  while (!subject_.complete(model_.screen())) {
    if (!take(deadline)) {
      throw std::runtime_error(subject_.label + (session_.closed() ? " ended" : " timed out") +
                               " before its first complete screen");
    }
  }
  FirstScreen f;
  // Taken before the loop below, which moves lastOutput_ on with the trailing output.
  f.seconds = std::chrono::duration<double>(lastOutput_ - session_.execed()).count();
  // The rest of the update that completed the screen (trailing moves and colour resets).
  while (take(lastOutput_ + milliseconds(20))) {
  }
  f.bytes = total_;
  f.output = log_;
  return f;
}

void SessionProbe::settle() {
  const long before = total_;
  const auto start = Clock::now();
  while (total_ == before && take(start + milliseconds(1200))) {
  }
  drain(milliseconds(150));
}

void SessionProbe::drain(milliseconds quiet) {
  // The wait starts anew after each piece, so a program that keeps writing holds this up until it
  // pauses.
  while (take(Clock::now() + quiet)) {
  }
}

KeyResult SessionProbe::press(const std::string& bytes, milliseconds window) {
  const Screen before = model_.screen();
  const long start = total_;
  const auto sent = Clock::now();
  session_.send(bytes);
  KeyResult k;
  auto previous = sent;
  while (take(sent + window)) {
    // Pieces at 10, 40 and 120 ms make two bursts, as the last gap is 80 ms; seconds then stays at
    // 0.040, the end of the first.
    if (k.bursts == 0 || lastOutput_ - previous > kBurstGap) ++k.bursts;
    if (k.bursts == 1) k.seconds = std::chrono::duration<double>(lastOutput_ - sent).count();
    previous = lastOutput_;
  }
  k.bytes = total_ - start;
  k.output = log_.substr(static_cast<size_t>(start));
  k.floor = repaintFloor(before, model_.screen());
  return k;
}

IdleResult SessionProbe::idle(milliseconds duration) {
  // Found before the total is noted, because the search may itself read output.
  const pid_t pid = measuredPid();
  auto cpu = [&] {
    auto s = pid > 0 ? processStat(pid) : std::nullopt;
    if (!s) throw std::runtime_error("cannot read the processor time of " + subject_.label);
    return s->cpuSeconds;
  };
  IdleResult r;
  const double cpuBefore = cpu();
  const auto switchesBefore = pid > 0 ? contextSwitches(pid) : std::nullopt;
  const auto runBefore = pid > 0 ? runSeconds(pid) : std::nullopt;
  const long start = total_;
  const auto begin = Clock::now(), end = begin + duration;
  Screen burstStart = model_.screen();
  auto previous = begin;
  bool inBurst = false;
  while (Clock::now() < end) {
    // A gap shows only once the next burst's first piece is in the model, hence this copy before
    // each read. Charging each burst separately counts a cell changed in three bursts three times,
    // where one comparison over the whole stretch would count it at most once.
    const Screen beforePiece = model_.screen();
    if (!take(end)) break;
    if (inBurst && lastOutput_ - previous > kBurstGap) {
      r.floorBytes += repaintFloor(burstStart, beforePiece).bytes;
      burstStart = beforePiece;
    } else if (!inBurst) {
      burstStart = beforePiece;
    }
    inBurst = true;
    previous = lastOutput_;
  }
  // A burst still arriving at the end is counted whole.
  while (take(Clock::now() + kBurstGap)) {
  }
  if (inBurst) r.floorBytes += repaintFloor(burstStart, model_.screen()).bytes;
  r.cpuSeconds = cpu() - cpuBefore;
  const auto runAfter = pid > 0 ? runSeconds(pid) : std::nullopt;
  if (runBefore && runAfter) r.runSeconds = *runAfter - *runBefore;
  const auto switchesAfter = pid > 0 ? contextSwitches(pid) : std::nullopt;
  if (switchesBefore && switchesAfter) r.wakeups = *switchesAfter - *switchesBefore;
  r.bytes = total_ - start;
  r.output = log_.substr(static_cast<size_t>(start));
  r.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  return r;
}

pid_t SessionProbe::measuredPid() {
  if (measured_ > 0) return measured_;
  if (subject_.measuredChild.empty()) return measured_ = session_.pid();
  // The launcher starts the menu program as soon as it runs; give it a moment.
  for (int i = 0; i < 100 && measured_ <= 0; ++i) {
    // Tries up to 100 times, about a second at most in all; take serves as the pause so that
    // output arriving meanwhile is kept.
    if (auto child = findChild(session_.pid(), subject_.measuredChild))
      measured_ = *child;
    else
      take(Clock::now() + milliseconds(10));
  }
  return measured_;
}

long SessionProbe::peakResidentKb() {
  pid_t pid = measuredPid();
  auto kb = pid > 0 ? bench::peakResidentKb(pid) : std::nullopt;
  if (!kb) throw std::runtime_error("cannot read the peak memory of " + subject_.label);
  return *kb;
}

Relaunch SessionProbe::relaunch(const std::string& itemLog, milliseconds timeout) {
  // Empties the log so that an earlier run's times cannot be read as this one's.
  std::ofstream(itemLog, std::ios::trunc).flush();
  const auto sent = Clock::now(), deadline = sent + timeout;
  session_.send("\r");
  auto fail = [&](const char* what) {
    return std::runtime_error(subject_.label + (session_.closed() ? " ended" : " timed out") + " " + what);
  };
  // The old menu is still on the screen when Enter is sent, so waiting for the menu alone would
  // end at once.
  while (!model_.screen().contains(kItemMark))
    if (!take(deadline)) throw fail("before the item program's mark");
  while (!subject_.complete(model_.screen()))
    if (!take(deadline)) throw fail("before the menu came back");
  const auto complete = lastOutput_;
  long long start = 0, end = 0;
  std::ifstream log(itemLog);
  if (!(log >> start >> end)) throw std::runtime_error(subject_.label + ": the item program noted no times");
  Relaunch r;
  r.enterToStart = std::chrono::duration<double>(monotonicAt(start) - sent).count();
  r.endToMenu = std::chrono::duration<double>(complete - monotonicAt(end)).count();
  return r;
}

// A terminal sends ESC O B in application mode and ESC [ B otherwise; the program chose the mode
// through its own output.
std::string SessionProbe::downKey() const { return model_.cursorKeysApplication() ? "\x1bOB" : "\x1b[B"; }

int SessionProbe::quit() {
  session_.send("\x1b");
  return session_.finish(milliseconds(3000));
}

}  // namespace zed::bench
