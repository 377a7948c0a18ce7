/*
 * Plays a key script to a program through its own keyboard reads, so a headless run gives the same
 * result each time. readKey drives it: a read hands over a key, or finds none and moves the clock
 * by 10 ms, and on the way it applies the script's changes to the flag byte, the mouse and the
 * waits. Time is one count of hundredths, which clock() turns back into a date. makeVirtualPc ties
 * the parts together: it parses the script, sets up the DOS view and environment, constructs the
 * machine and then loads the script into it.
 */
#include "console/virtual_pc.h"

#include <cstdio>
#include <stdexcept>

#include "basis/cp437.h"
#include "basis/errors.h"
#include "basis/key_codes.h"
#include "host/host_file.h"

namespace zed {

namespace {

constexpr long long kHundredthsPerDay = 24LL * 60 * 60 * 100;
constexpr long kFirstEventAfter = 16;  // empty reads in a row before the first event
constexpr long kReadsAfterEnd = 50;    // empty reads granted once the script is used up

bool isLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; callers make sure of that first.
int daysInMonth(long y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days from 01-01-0001 to the first of January of year y.
long long daysBeforeYear(long y) {
  // Counts the full years before y and adds their leap days. For 2001, p is 2000: 730000 + 500 -
  // 20 + 5 = 730485.
  long p = y - 1;
  return 365LL * p + p / 4 - p / 100 + p / 400;
}

}  // namespace

VirtualPc::VirtualPc(Dos dos, ClockReading start, uint8_t flags, bool installed)
    : dos_(std::move(dos)), flags_(flags), mouseInstalled_(installed) {
  // The month is tested before the day because daysInMonth indexes its table with it; the short
  // circuit keeps month 13 from reaching it.
  if (start.year < 1900 || start.year > 9999 || start.month < 1 || start.month > 12 || start.day < 1 ||
      start.day > daysInMonth(start.year, start.month) || start.hour < 0 || start.hour > 23 || start.minute < 0 ||
      start.minute > 59 || start.second < 0 || start.second > 59 || start.hundredths < 0 || start.hundredths > 99)
    throw std::invalid_argument("clock reading out of range");
  long long days = daysBeforeYear(start.year);
  for (int m = 1; m < start.month; ++m) days += daysInMonth(start.year, m);
  days += start.day - 1;
  hundredths_ =
      days * kHundredthsPerDay + ((start.hour * 60LL + start.minute) * 60 + start.second) * 100 + start.hundredths;
  setMouse(41, 13, false);
}

// Appends to both queues, so a second call adds to the first script. Toggles of typed-ahead keys
// are applied here, and readKey does not repeat them when it hands those keys over.
void VirtualPc::load(const KeyScript& script) {
  // What happened before the start: keys wait in the buffer, everything else has already taken effect.
  for (const ScriptEvent& e : script.typeAhead) {
    flags_ ^= e.toggleFlags;
    if (e.kind == ScriptEvent::Kind::Key)
      typeAhead_.push_back(e);
    else if (e.kind == ScriptEvent::Kind::Mouse && mouseInstalled_)
      setMouse(e.column, e.row, e.buttonDown);
    else if (e.kind == ScriptEvent::Kind::Wait)
      advanceClock(e.reads);
  }
  events_.insert(events_.end(), script.events.begin(), script.events.end());
}

std::string VirtualPc::readKey() {
  // Counted before anything can throw, so a failed or stopping read has a number too.
  ++keyReads_;
  if (keyReadFault) keyReadFault(keyReads_);
  if (stopped_) throw MachineStopped{};

  // Typed-ahead keys take no clock time, and they restart the count of empty reads that the first
  // event waits for.
  if (typeAheadNext_ < typeAhead_.size()) {
    emptyInRow_ = 0;
    return typeAhead_[typeAheadNext_++].key;
  }

  auto empty = [this] {
    ++emptyInRow_;
    advanceClock(1);
    return std::string();
  };

  // Runs before the next event is looked at. The waiting reads raise emptyInRow_, so the event
  // after a Wait comes on the very next read.
  if (waitLeft_ > 0) {
    --waitLeft_;
    return empty();
  }
  // With 16 empty reads behind it, the 17th read delivers the first event. A key sets the count
  // back to 0, so one empty read must follow it; a mouse or lock event is itself an empty read, so
  // the next event can follow at once.
  bool due = emptyInRow_ >= (next_ == 0 ? kFirstEventAfter : 1);
  if (due && next_ < events_.size()) {
    const ScriptEvent& e = events_[next_++];
    // Clears the bit just when a scripted key set it; a Ctrl bit put there by setKeyFlags stays.
    if (ctrlDelivered_) flags_ &= static_cast<uint8_t>(~keyflag::kCtrl);  // Ctrl let go
    ctrlDelivered_ = false;
    flags_ ^= e.toggleFlags;
    switch (e.kind) {
      case ScriptEvent::Kind::Key:
        if (e.ctrl) {
          flags_ |= keyflag::kCtrl;
          ctrlDelivered_ = true;
        }
        emptyInRow_ = 0;
        return e.key;
      case ScriptEvent::Kind::Mouse:
        if (mouseInstalled_) setMouse(e.column, e.row, e.buttonDown);
        break;
      case ScriptEvent::Kind::Lock:
        break;
      case ScriptEvent::Kind::Wait:
        // Wait 0.05 has 5 reads: this one and 4 more. Wait 0 still uses up this read.
        waitLeft_ = e.reads > 0 ? e.reads - 1 : 0;  // this read is the first of them
        break;
    }
    return empty();
  }
  // An empty script gets here from its first read. The 51st read past the end throws before
  // empty() runs, so it costs no clock time, and later reads throw too.
  if (next_ == events_.size()) {
    if (afterEnd_ >= kReadsAfterEnd) {
      stopped_ = true;
      throw MachineStopped{};
    }
    ++afterEnd_;
  }
  return empty();
}

void VirtualPc::mouseCall(MouseFunction function, MouseRegisters& regs) {
  if (!mouseInstalled_) return;
  switch (function) {
    case MouseFunction::Reset:
      setMouse(41, 13, false);
      pointerLevel_ = -1;
      regs.buttons = 2;  // a reset reports the number of buttons
      break;
    case MouseFunction::Show:
      // Hides nest: after two hides it takes two shows to bring the pointer back, while extra
      // shows stop at 0.
      if (pointerLevel_ < 0) ++pointerLevel_;
      break;
    case MouseFunction::Hide:
      --pointerLevel_;
      break;
    case MouseFunction::Read:
      regs.buttons = buttons_;
      regs.x = mouseX_;
      regs.y = mouseY_;
      break;
  }
}

ClockReading VirtualPc::clock() {
  ClockReading c;
  long long days = hundredths_ / kHundredthsPerDay;
  long long within = hundredths_ % kHundredthsPerDay;
  // Dividing by 366 gives an estimate that is never too late, and the loop steps up from there.
  // Day 730485 gives 1996, then five steps reach 2001.
  long y = static_cast<long>(days / 366) + 1;  // a year no later than the true one
  while (daysBeforeYear(y + 1) <= days) ++y;
  days -= daysBeforeYear(y);
  int m = 1;
  while (days >= daysInMonth(y, m)) days -= daysInMonth(y, m++);
  c.year = static_cast<int>(y);
  c.month = m;
  c.day = static_cast<int>(days) + 1;
  c.hundredths = static_cast<int>(within % 100);
  within /= 100;
  c.second = static_cast<int>(within % 60);
  within /= 60;
  c.minute = static_cast<int>(within % 60);
  c.hour = static_cast<int>(within / 60);
  return c;
}

void VirtualPc::setVideoMode(int mode) {
  videoModes_.push_back(mode);
  Pc::setVideoMode(mode);
}

std::string VirtualPc::rowText(int row) const {
  std::string bytes;
  // One byte per cell here; the UTF-8 result can be longer than 80 bytes.
  for (int c = 1; c <= kScreenColumns; ++c) bytes += static_cast<char>(charAt(row, c));
  std::string text = cp437ToUtf8(bytes);
  // A cell holding 0 shows as a space, as the converter gives it.
  return text;
}

std::string VirtualPc::screenText() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += rowText(r) + "\n";
  return text;
}

std::string VirtualPc::attributeText() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      uint8_t a = attrAt(r, c);
      text += kHex[a >> 4];
      text += kHex[a & 15];
    }
    text += '\n';
  }
  return text;
}

void VirtualPc::advanceClock(long hundredths) { hundredths_ += hundredths; }

void VirtualPc::setMouse(int column, int row, bool buttonDown) {
  // Cells count from 1 and are 8 pixels each way in the driver's coordinates: cell 80, 25 is at
  // 632, 192.
  mouseX_ = (column - 1) * 8;
  mouseY_ = (row - 1) * 8;
  buttons_ = buttonDown ? 1 : 0;
}

std::unique_ptr<VirtualPc> makeVirtualPc(const VirtualPcSetup& setup) {
  KeyScriptError error;
  auto script = parseKeyScript(setup.keyScript, &error);
  if (!script) throw std::invalid_argument("key script line " + std::to_string(error.line) + ": " + error.message);

  std::string hostCwd = currentDirectory();
  HostDosView view(setup.drives, hostCwd.empty() ? "/" : hostCwd);
  const std::string& cd = setup.currentDirectory;
  if (!cd.empty()) {
    std::string dir = cd;
    // Splits "E:\MENUS" into a drive change and a directory on that drive. "E:" alone leaves dir
    // empty and changes just the drive.
    if (cd.size() >= 2 && cd[1] == ':') {
      if (!view.changeDrive(cd[0])) throw std::invalid_argument("no drive " + cd.substr(0, 2));
      dir = cd.substr(2);
    }
    if (!dir.empty() && !view.changeDirectory(dir)) throw std::invalid_argument("no directory " + cd);
  }

  std::map<std::string, std::string> environment = setup.environment;
  if (!environment.count("COMSPEC")) environment["COMSPEC"] = "C:\\COMMAND.COM";

  auto pc = std::make_unique<VirtualPc>(Dos(std::move(view), std::move(environment), setup.commandTail), setup.clock,
                                        setup.flags, setup.mouse);
  // Loading comes after construction because typed-ahead events change the starting flags, mouse
  // and clock.
  pc->load(*script);
  return pc;
}

}  // namespace zed
