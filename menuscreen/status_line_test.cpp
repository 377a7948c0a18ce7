/*
 * Checks the text that drawStatusLine puts on screen row 25, field by field: time, weekday, date,
 * month, mouse and lock indicators. Most tests build a virtual PC with a chosen clock, key flags
 * and mouse state, draw the line directly and compare slices of the row; the substr offsets are
 * 0-based, so offset 11 is column 12. The last test reads the same row from the running main
 * screen instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

// drawStatusLine on its own, over a virtual PC set up by the test.
struct StatusLine {
  // The order of the fields matters: members are built in the order they are declared, and con
  // needs a finished pc just as p needs a finished con.
  explicit StatusLine(const VirtualPcSetup& setup) : pc(makeVirtualPc(setup)), con(pc), p(con) { con.setColors(0, 7); }
  std::string draw() {
    reading = drawStatusLine(p);
    return pc.text(25);
  }
  WatchPc pc;
  Console con;
  Program p;
  MouseReading reading;
};

VirtualPcSetup at(ClockReading clock, uint8_t flags = 0, bool mouse = false) {
  VirtualPcSetup s;
  s.clock = clock;
  s.flags = flags;
  s.mouse = mouse;
  return s;
}

TEST(StatusLine, TimeInTwelveHourForm) {
  struct Case {
    int hour, minute, second;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, "12:00:00AM"},    {0, 15, 0, "12:15:00AM"},  {9, 5, 33, "09:05:33AM"},
      {11, 59, 59, "11:59:59AM"}, {12, 0, 0, "12:00:00PM"},  {12, 30, 1, "12:30:01PM"},
      {13, 0, 0, "01:00:00PM"},   {13, 5, 33, "01:05:33PM"}, {23, 59, 59, "11:59:59PM"},
  };
  for (const Case& c : cases) {
    StatusLine s(at({2000, 1, 1, c.hour, c.minute, c.second, 0}));
    EXPECT_EQ(s.draw().substr(0, 11), std::string(c.shown) + " ") << c.shown;
  }
}

TEST(StatusLine, WeekdayDateAndMonth) {
  struct Case {
    ClockReading clock;
    const char* weekday;  // columns 12-21
    const char* date;     // columns 22-31
    const char* month;    // columns 32-41
  };
  // 1900 is no leap year although 4 divides it, so its March 1 must be a Thursday; with a February
  // 29 it would come out as Friday. September fills its ten columns with no blank behind it.
  const std::vector<Case> cases = {
      {{1996, 2, 29}, "Thursday  ", "02-29-1996", " February "},
      {{1900, 3, 1}, "Thursday  ", "03-01-1900", " March    "},
      {{1999, 12, 31}, "Friday    ", "12-31-1999", " December "},
      {{2000, 1, 1}, "Saturday  ", "01-01-2000", " January  "},
      {{1900, 1, 1}, "Monday    ", "01-01-1900", " January  "},
      {{9999, 12, 31}, "Friday    ", "12-31-9999", " December "},
      {{2024, 9, 8}, "Sunday    ", "09-08-2024", " September"},
  };
  for (const Case& c : cases) {
    StatusLine s(at(c.clock));
    EXPECT_EQ(s.draw().substr(11, 30), std::string(c.weekday) + c.date + c.month) << c.date;
  }
}

// The formula is meant to hold for every Gregorian date; compare each day of three centuries with the calendar.
TEST(StatusLine, WeekdayOfEveryDayFrom1900To2199) {
  const char* const names[7] = {"Sunday    ", "Monday    ", "Tuesday   ", "Wednesday ",
                                "Thursday  ", "Friday    ", "Saturday  "};
  // These entries have eleven characters, one more than the field; the comparison cuts them to ten
  // because column 42 already belongs to the mouse fields.
  const char* const months[12] = {" January   ", " February  ", " March     ", " April     ",
                                  " May       ", " June      ", " July      ", " August    ",
                                  " September ", " October   ", " November  ", " December  "};
  StatusLine s(at({1900, 1, 1, 12, 0, 0, 0}));
  using namespace std::chrono;
  for (sys_days day = sys_days{year{1900} / 1 / 1}; day < sys_days{year{2200} / 1 / 1}; day += days{1}) {
    const year_month_day ymd{day};
    const std::string line = s.draw();
    const unsigned m = static_cast<unsigned>(ymd.month());
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%04d", m, static_cast<unsigned>(ymd.day()),
                  static_cast<int>(ymd.year()));
    // c_encoding counts from Sunday as 0, which fixes the order of names. ASSERT ends the test at
    // the first wrong day instead of reporting up to 109,573 of them.
    ASSERT_EQ(line.substr(11, 10), names[weekday{day}.c_encoding()]) << date;
    ASSERT_EQ(line.substr(21, 10), date);
    ASSERT_EQ(line.substr(31, 10), std::string(months[m - 1]).substr(0, 10)) << date;
    // One day is 8,640,000 hundredths of a second. The virtual clock has to move in step with day,
    // or the comparisons after this one are off.
    s.pc.inner().advanceClock(24L * 60 * 60 * 100);
  }
}

TEST(StatusLine, MouseFields) {
  struct Case {
    const char* why;
    bool driver;
    std::optional<MouseRegisters> registers;
    const char* shown;  // columns 42-49
    MouseReading reading;
  };
  // A cell is 8 pixels wide and high, counted from 1: pixel 632, 192 gives 632 / 8 + 1 = 80 and
  // 192 / 8 + 1 = 25. Pixel 4, 3 gives 1.5 and 1.375, shown as 2 and 1 while the reading keeps the
  // fractions; both are exact in binary, so plain equality works.
  const std::vector<Case> cases = {
      {"no driver: 0 buttons at pixel 0, 0", false, std::nullopt, " 0  1  1", {0, 1, 1}},
      {"top left cell", true, MouseRegisters{0, 0, 0}, " 0  1  1", {0, 1, 1}},
      {"bottom right cell, button down", true, MouseRegisters{1, 632, 192}, " 1 80 25", {1, 80, 25}},
      {"two buttons", true, MouseRegisters{3, 8, 16}, " 3  2  3", {3, 2, 3}},
      {"between cells: rounded for display only", true, MouseRegisters{0, 4, 3}, " 0  2  1", {0, 1.5f, 1.375f}},
  };
  for (const Case& c : cases) {
    StatusLine s(at({2000, 1, 1}, 0, c.driver));
    s.pc.mouseReading = c.registers;
    EXPECT_EQ(s.draw().substr(41, 8), c.shown) << c.why;
    EXPECT_EQ(s.reading.buttons, c.reading.buttons) << c.why;
    EXPECT_EQ(s.reading.column, c.reading.column) << c.why;
    EXPECT_EQ(s.reading.row, c.reading.row) << c.why;
  }
}

TEST(StatusLine, LockIndicators) {
  using namespace keyflag;
  struct Case {
    uint8_t flags;
    int numLockMemory;
    const char* shown;  // from column 51
  };
  // NL has two sources, the key flag and a numLockMemory of 2, and appears twice when both hold.
  // Alt and Left Shift add nothing.
  const std::vector<Case> cases = {
      {0, 0, ""},
      {kScrollLock, 1, "SL "},
      {kNumLock, 1, "NL "},
      {0, 2, "NL "},
      {kNumLock, 2, "NL NL "},
      {kCapsLock | kInsert, 2, "NL CL INS "},
      {kScrollLock | kNumLock | kCapsLock | kInsert | kAlt | kLeftShift, 2, "SL NL NL CL INS "},
  };
  for (const Case& c : cases) {
    StatusLine s(at({2000, 1, 1}, c.flags));
    s.p.numLockMemory = c.numLockMemory;
    const std::string line = s.draw();
    EXPECT_EQ(line.substr(50), c.shown + std::string(30 - std::string(c.shown).size(), ' ')) << c.shown;
    EXPECT_EQ(line[49], ' ');
  }
}

TEST(StatusLine, AShorterListIsWipedByTheTrailingBlanks) {
  StatusLine s(at({2000, 1, 1}, keyflag::kCapsLock | keyflag::kInsert));
  s.p.numLockMemory = 2;
  EXPECT_EQ(s.draw().substr(50, 10), "NL CL INS ");
  // The second draw goes over the same screen, where the ten characters of the first list still
  // stand; INS and its blank cover only four of them.
  s.pc.setKeyFlags(keyflag::kInsert);
  s.p.numLockMemory = 1;
  EXPECT_EQ(s.draw().substr(50), "INS " + std::string(26, ' '));
}

// On the running main screen, every idle pass writes the line in black on light grey.
TEST(StatusLine, DrawnByTheIdlePassesOfTheMainScreen) {
  MenuRig rig;
  rig.setup.mouse = false;
  rig.setup.clock = {1999, 12, 31, 23, 59, 59, 0};
  rig.setup.flags = keyflag::kScrollLock;
  MenuRun r = rig.run("Wait 0.5");
  ASSERT_TRUE(r.stopped);
  // The clock starts one second before midnight, so time, weekday, date and month must all have
  // rolled over by the end of the run.
  EXPECT_EQ(r.pc->text(25), "12:00:00AM Saturday  01-01-2000 January   0  1  1 SL " + std::string(27, ' '));
  EXPECT_TRUE(r.pc->attrsAre(25, 1, 80, 0x70));
}

}  // namespace
}  // namespace zed::test
