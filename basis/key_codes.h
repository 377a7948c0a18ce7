// The PC's keyboard, named once: the bits of the BIOS keyboard flag byte, the scan codes that follow NUL
// for an extended key, the key texts the program reads, and the key names of key scripts. The console,
// the key scripts and the terminal front end all take their codes from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zed {

// BIOS keyboard flag bits.
namespace keyflag {
constexpr uint8_t kRightShift = 1, kLeftShift = 2, kCtrl = 4, kAlt = 8;
constexpr uint8_t kScrollLock = 16, kNumLock = 32, kCapsLock = 64, kInsert = 128;
constexpr uint8_t kLocks = kScrollLock | kNumLock | kCapsLock;  // the bits the lock lights show
}  // namespace keyflag

// Scan codes of the extended keys (the PC's scan code set 1 and the codes its BIOS gives with Shift, Ctrl
// and Alt).
namespace scan {
constexpr int kShiftTab = 15;
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kKeypad5 = 76, kRight = 77;
constexpr int kEnd = 79, kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83;
// F1-F10 are runs of ten codes each: alone, with Shift, with Ctrl, with Alt.
constexpr int kF1 = 59, kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119;
constexpr int kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145, kCtrlInsert = 146, kCtrlDelete = 147;
constexpr int kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltRight = 157;
constexpr int kAltEnd = 159, kAltDown = 160, kAltPgDn = 161, kAltInsert = 162, kAltDelete = 163;
// Alt with the top row: 1-9 are a run from kAlt1, then 0, '-' and '='.
constexpr int kAlt1 = 120, kAlt0 = 129, kAltMinus = 130, kAltEquals = 131;
}  // namespace scan

namespace key {

// The key text of an extended key: a zero byte, then the scan code.
inline std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
// The scan code of a letter key, either case (Alt+letter gives it); 0 for any other character.
int letterScanCode(char letter);

// Key texts as readKeyNoWait gives them.
inline const std::string kUp = extended(scan::kUp), kDown = extended(scan::kDown);
inline const std::string kLeft = extended(scan::kLeft), kRight = extended(scan::kRight);
inline const std::string kPgUp = extended(scan::kPgUp), kPgDn = extended(scan::kPgDn);
inline const std::string kHome = extended(scan::kHome), kEnd = extended(scan::kEnd);
inline const std::string kInsert = extended(scan::kInsert), kDelete = extended(scan::kDelete);
inline const std::string kAltE = extended(letterScanCode('E')), kAltQ = extended(letterScanCode('Q'));
inline const std::string kAltP = extended(letterScanCode('P')), kAltC = extended(letterScanCode('C'));
inline const std::string kAltV = extended(letterScanCode('V'));
inline const std::string kEnter = "\r", kEsc = "\x1b", kBackspace = "\b", kSpace = " ", kTab = "\t";

// A key by the name key scripts give it: its text, and the flag bits the key toggles when it is read
// (Ins: the Insert bit).
struct NamedKey {
  std::string key;
  uint8_t toggles = 0;
};
// Up Down Left Right PgUp PgDn Home End Ins Del Enter Esc Space Backspace Tab F1..F10, in any case; a key
// with an empty text for any other name.
NamedKey byName(std::string_view name);

}  // namespace key

}  // namespace zed
