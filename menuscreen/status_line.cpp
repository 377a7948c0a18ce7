// The status line on row 25: 12-hour time, weekday, date, month, mouse reading and lock keys, rewritten on
// every idle pass in fixed-width fields, with no clearing of the row.
#include <cmath>
#include <string>
#include <string_view>

#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

const char* const kWeekdays[7] = {"Sunday    ", "Monday    ", "Tuesday   ", "Wednesday ",
                                  "Thursday  ", "Friday    ", "Saturday  "};

struct MonthName {
  const char* key;
  const char* text;
};
const MonthName kMonths[12] = {
    {"01", " January   "}, {"02", " February  "}, {"03", " March     "}, {"04", " April     "},
    {"05", " May       "}, {"06", " June      "}, {"07", " July      "}, {"08", " August    "},
    {"09", " September "}, {"10", " October   "}, {"11", " November  "}, {"12", " December  "},
};

// The whole number that the digits at `start` give, reading at most `count` characters (0 when none).
int valueAt(std::string_view text, size_t start, size_t count) {
  int value = 0;
  for (size_t i = start; i < text.size() && i < start + count; ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Rounds down, also for negative quotients.
int floorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// 0 Sunday to 6 Saturday.
int weekdayNumber(int m, int d, int y) {
  const int c = (m == 1 || m == 2) ? 1 : 0;
  const int sum = 3 * y - floorDiv(7 * (y + floorDiv(m + 9, 12)), 4) + floorDiv(23 * m, 9) + d + 17 -
                  floorDiv(3 * (floorDiv(y - c, 100) + 1), 4);
  return ((sum % 7) + 7) % 7;
}

// "hh:mm:ss" in 24-hour form to "hh:mm:ssAM" or "hh:mm:ssPM".
std::string twelveHourTime(const std::string& time) {
  int h = valueAt(time, 0, 2);
  const char* half = h > 11 ? "PM" : "AM";
  if (h > 12) h -= 12;
  if (h == 0) {
    h = 12;
    half = "AM";
  }
  std::string text = time;
  if (text.size() < 2) text.resize(2, ' ');
  text[0] = static_cast<char>('0' + h / 10);
  text[1] = static_cast<char>('0' + h % 10);
  return text + half;
}

// A whole number right-aligned in `width` characters.
std::string rightAligned(long value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

MouseReading drawStatusLine(Program& p) {
  Console& con = p.con;

  // 1.-2. Time.
  con.setCursor(25, 1);
  con.writeText(twelveHourTime(con.timeText()) + " ");
  // 3.-4. Weekday from the date mm-dd-yyyy.
  const std::string date = con.dateText();
  con.writeText(kWeekdays[weekdayNumber(valueAt(date, 0, 2), valueAt(date, 3, 2), valueAt(date, 6, 4))]);
  // 5. The date as the clock gives it.
  con.writeText(date);
  // 6. The month whose key is the date's first two characters.
  for (const MonthName& month : kMonths) {
    if (date.compare(0, 2, month.key) == 0) con.writeText(month.text);
  }
  // 7. Mouse: buttons, then the pointer cell, each rounded for display.
  const MouseRegisters regs = con.readMouse();
  MouseReading reading;
  reading.buttons = regs.buttons;
  reading.column = static_cast<float>(regs.x) * 0.125f + 1;
  reading.row = static_cast<float>(regs.y) * 0.125f + 1;
  con.setCursor(25, 42);
  con.writeText(rightAligned(reading.buttons, 2) + rightAligned(std::lround(reading.column), 3) +
                rightAligned(std::lround(reading.row), 3));
  // 8. Lock keys, then 12 blanks over what a longer list left behind.
  con.setCursor(25, 51);
  const uint8_t f = con.keyFlags();
  std::string locks;
  if (f & keyflag::kScrollLock) locks += "SL ";
  if (f & keyflag::kNumLock) locks += "NL ";
  if (p.numLockMemory == 2) locks += "NL ";
  if (f & keyflag::kCapsLock) locks += "CL ";
  if (f & keyflag::kInsert) locks += "INS ";
  con.writeText(locks + std::string(12, ' '));
  return reading;
}

}  // namespace zed
