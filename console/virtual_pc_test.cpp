/*
 * Checks the headless PC by reading keys as a program would and comparing read numbers, clock,
 * flags and mouse state with values worked out by hand. Most tests build the machine with pcWith,
 * which goes through makeVirtualPc, so parsing and loading are exercised on the way. The delivery
 * tests run a script until MachineStopped or step through it read by read. The others set the
 * mouse, clock or video buffer directly and look at the result, and the last group covers drives,
 * environment and refused setups.
 */
#include "console/virtual_pc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "basis/cp437.h"
#include "basis/dos_text.h"
#include "basis/errors.h"
#include "basis/key_codes.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

std::string ext(int scan) { return key::extended(scan); }

// The clock keeps its default start, midnight on 01-01-2000, which lets hundredthsOf serve as
// elapsed time.
std::unique_ptr<VirtualPc> pcWith(const std::string& keys, uint8_t flags = 0, bool mouse = true) {
  VirtualPcSetup setup;
  setup.keyScript = keys;
  setup.flags = flags;
  setup.mouse = mouse;
  return makeVirtualPc(setup);
}

// Gives hundredths since midnight. It equals the time elapsed in a run that starts at 00:00 and
// does not cross midnight.
long hundredthsOf(VirtualPc& pc) {
  ClockReading c = pc.clock();
  return ((c.hour * 60L + c.minute) * 60 + c.second) * 100 + c.hundredths;
}

// What each read of a program that reads on every pass sees.
struct Read {
  // Counted from 1, over reads that returned.
  long number;
  std::string key;
};

TEST(VirtualPcDelivery, OneEventPerReadAfterAnEmptyRead) {
  // Read by read: 1 and 2 give the typed-ahead keys, 3 to 18 are empty, 19 is Enter, 20 is empty,
  // 21 moves the mouse, 22 is Esc, 23 is empty, 24 toggles NumLock, 25 is F1, 26 to 75 are empty,
  // and 76 throws.
  auto pc = pcWith("\"ab\"\nStart\nEnter\nMouse 5 6 down\nEsc\nNumLock\nF1\n");
  std::vector<Read> keys;
  long reads = 0;
  std::vector<long> clockAtRead;
  try {
    // Ends through MachineStopped, which readKey throws once the script and its 50 extra reads are
    // used up.
    while (true) {
      std::string k = pc->readKey();
      ++reads;
      if (!k.empty()) keys.push_back({reads, k});
      // Looks at the machine during the run, right after the read that took the mouse event.
      // Column 5, row 6 is (5 - 1) * 8 = 32 and (6 - 1) * 8 = 40.
      if (reads == 21) {
        MouseRegisters r;
        pc->mouseCall(MouseFunction::Read, r);
        EXPECT_EQ(r.buttons, 1);
        EXPECT_EQ(r.x, 32);
        EXPECT_EQ(r.y, 40);
      }
      // The lock key is next in line but still waits for this empty read, so NumLock is off here
      // and on at read 24.
      if (reads == 23) {
        EXPECT_EQ(pc->keyFlags(), 0);
      }
      if (reads == 24) {
        EXPECT_EQ(pc->keyFlags(), 32);
      }
    }
  } catch (const MachineStopped&) {
  }
  // Type-ahead at once; the first event after 16 empty reads; each later one after one empty read;
  // the mouse and the lock key take a read that finds no key.
  const std::vector<std::pair<long, std::string>> expected = {
      {1, "a"}, {2, "b"}, {19, "\r"}, {22, "\x1b"}, {25, ext(59)}};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].number, expected[i].first);
    EXPECT_EQ(keys[i].key, expected[i].second);
  }
  // 50 more empty reads after the last event, then the machine stops.
  EXPECT_EQ(reads, 25 + 50);
  EXPECT_TRUE(pc->stopped());
  // One more than `reads`, since the machine also counts the read that threw.
  EXPECT_EQ(pc->keyReads(), 76);
  // Only reads that found no key moved the clock: 16 + 1 + 1 + 1 + 1 + 50.
  EXPECT_EQ(hundredthsOf(*pc), 70);
  EXPECT_THROW(pc->readKey(), MachineStopped);
}

TEST(VirtualPcDelivery, AProgramThatKeepsFindingKeysGetsNoNewEvent) {
  // 20 keys typed ahead: the 16 empty reads the first event waits for come only after them.
  auto pc = pcWith("\"abcdefghijklmnopqrst\"\nStart\n\"x\"\n");
  // Twenty reads pass the 16 that the first event waits for, but none of them is empty, so none of
  // them counts.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pc->readKey(), std::string(1, static_cast<char>('a' + i)));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pc->readKey(), "") << i;
  EXPECT_EQ(pc->readKey(), "x");
}

TEST(VirtualPcDelivery, WaitRunsIdleOnTheClock) {
  auto pc = pcWith("Wait 0.05\nEnter\nWait 1\nEsc\n");
  long reads = 0;
  std::vector<std::pair<long, long>> keyAt;  // read number, clock
  try {
    while (true) {
      std::string k = pc->readKey();
      ++reads;
      if (!k.empty()) keyAt.push_back({reads, hundredthsOf(*pc)});
    }
  } catch (const MachineStopped&) {
  }
  ASSERT_EQ(keyAt.size(), 2u);
  // Reads 1 to 16 are empty, 17 takes the Wait and 18 to 21 finish it, so Enter comes on read 22
  // with 21 empty reads on the clock.
  EXPECT_EQ(keyAt[0], (std::pair<long, long>{16 + 5 + 1, 21}));  // the Wait read is the first of 5
  // After Enter one empty read, then the Wait's 100 reads.
  EXPECT_EQ(keyAt[1], (std::pair<long, long>{22 + 1 + 100 + 1, 21 + 1 + 100}));
  // Esc comes on read 124: 23 is the empty read after Enter, and 24 to 123 are the Wait.
  EXPECT_EQ(reads, 124 + 50);
}

TEST(VirtualPcDelivery, AnEmptyScriptStopsAfterHalfASecond) {
  auto pc = pcWith("");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(pc->readKey(), "");
  // The 50th empty read does not stop the machine by itself; it takes one more read to set the
  // flag.
  EXPECT_FALSE(pc->stopped());
  EXPECT_THROW(pc->readKey(), MachineStopped);
  EXPECT_TRUE(pc->stopped());
  EXPECT_EQ(hundredthsOf(*pc), 50);
}

TEST(VirtualPcDelivery, CtrlIsHeldUntilTheNextEvent) {
  // Starts with NumLock (32) on, so the checks also show that setting and clearing Ctrl leaves
  // other bits alone.
  auto pc = pcWith("Ctrl-Space\nSpace\nCtrl-A\nCapsLock\nCtrl-Up\nEnter\n", 32);
  // Skips empty reads up to the next key. The plain readKey calls below are used where the exact
  // read matters.
  auto next = [&] {
    std::string k;
    while ((k = pc->readKey()).empty()) {
    }
    return k;
  };
  EXPECT_EQ(next(), " ");
  EXPECT_EQ(pc->keyFlags(), 32 | 4);
  EXPECT_EQ(pc->readKey(), "");
  EXPECT_EQ(pc->keyFlags(), 32 | 4);  // still held between events
  EXPECT_EQ(pc->readKey(), " ");
  EXPECT_EQ(pc->keyFlags(), 32);  // let go when the next event came
  EXPECT_EQ(next(), "\x01");
  EXPECT_EQ(pc->keyFlags(), 32 | 4);
  EXPECT_EQ(pc->readKey(), "");
  EXPECT_EQ(pc->readKey(), "");  // CapsLock: also lets go of Ctrl
  EXPECT_EQ(pc->keyFlags(), 32 | 64);
  EXPECT_EQ(next(), ext(72));
  EXPECT_EQ(pc->keyFlags(), 32 | 64 | 4);
  // The machine still remembers the Ctrl it delivered. Clearing a bit that is already clear
  // changes nothing, so Enter finds the same flags.
  pc->setKeyFlags(32 | 64);  // the program cleared it; the next event leaves the flags alone
  EXPECT_EQ(next(), "\r");
  EXPECT_EQ(pc->keyFlags(), 32 | 64);
}

TEST(VirtualPcDelivery, LockKeysAndInsToggleTheirBits) {
  auto pc = pcWith("Ins\nStart\nNumLock\nScrollLock\nIns\nCapsLock\nNumLock\n");
  EXPECT_EQ(pc->keyFlags(), 128);  // typed ahead: already toggled
  // Handing over the typed-ahead Ins must not toggle the bit a second time; the loop below starts
  // from 128.
  EXPECT_EQ(pc->readKey(), ext(82));
  std::vector<int> flagsAfter;
  try {
    uint8_t last = pc->keyFlags();
    while (true) {
      pc->readKey();
      // Records a value when it changes, so the list holds one entry per toggle. The third one
      // drops 128 because the second Ins turns Insert off again.
      if (pc->keyFlags() != last) flagsAfter.push_back(last = pc->keyFlags());
    }
  } catch (const MachineStopped&) {
  }
  EXPECT_EQ(flagsAfter, (std::vector<int>{128 | 32, 128 | 32 | 16, 32 | 16, 64 | 32 | 16, 64 | 16}));
}

TEST(VirtualPcDelivery, KeyReadFaultComesFirst) {
  auto pc = pcWith("\"abc\"\nStart\n");
  std::vector<long> seen;
  pc->keyReadFault = [&](long n) {
    seen.push_back(n);
    // Read 2 fails after it was counted but before a key was taken, so the retry is read 3 and
    // still gets "b".
    if (n == 2) throw RuntimeError{err::kDeviceIoError};
  };
  EXPECT_EQ(pc->readKey(), "a");
  EXPECT_THROW(pc->readKey(), RuntimeError);
  EXPECT_EQ(pc->readKey(), "b");  // the failed read took nothing
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
}

TEST(VirtualPcMouse, DriverFunctions) {
  auto pc = pcWith("Mouse 80 25 down\n");
  MouseRegisters r;
  pc->mouseCall(MouseFunction::Read, r);
  EXPECT_EQ(r.x, 320);  // a driver loaded before the program: at the centre, buttons up
  EXPECT_EQ(r.y, 96);
  EXPECT_EQ(r.buttons, 0);
  // Moves the pointer off centre and presses the button, so that the reset has something to undo.
  pc->setMouse(3, 4, true);
  pc->mouseCall(MouseFunction::Reset, r);
  EXPECT_EQ(pc->pointerLevel(), -1);
  pc->mouseCall(MouseFunction::Read, r);
  EXPECT_EQ(r.x, 320);
  EXPECT_EQ(r.y, 96);
  EXPECT_EQ(r.buttons, 0);

  // The level starts at -1 after the reset. The second Show has no effect at 0, while two Hides go
  // down to -2 and need two Shows to come back.
  const std::pair<MouseFunction, int> calls[] = {{MouseFunction::Show, 0},  {MouseFunction::Show, 0},
                                                 {MouseFunction::Hide, -1}, {MouseFunction::Hide, -2},
                                                 {MouseFunction::Show, -1}, {MouseFunction::Show, 0}};
  for (auto [function, level] : calls) {
    pc->mouseCall(function, r);
    EXPECT_EQ(pc->pointerLevel(), level);
  }
  // A mouse event returns no key, so the loop has to stop by read count: 16 empty reads, then the
  // 17th delivers the event.
  while (pc->readKey().empty() && pc->keyReads() < 17) {
  }
  pc->mouseCall(MouseFunction::Read, r);
  EXPECT_EQ(r.buttons, 1);
  EXPECT_EQ(r.x, 79 * 8);
  EXPECT_EQ(r.y, 24 * 8);
}

TEST(VirtualPcMouse, WithoutADriverMouseEventsChangeNothing) {
  auto pc = pcWith("Mouse 1 1 down\nEnter\n", 0, false);
  EXPECT_FALSE(pc->mouseInstalled());
  std::string k;
  // The mouse event still uses its read without a driver, and Enter follows it.
  while ((k = pc->readKey()).empty()) {
  }
  EXPECT_EQ(k, "\r");
  MouseRegisters r;
  // A value the driver would not report, so that an untouched register can be told from a written
  // one.
  r.buttons = 7;
  pc->mouseCall(MouseFunction::Read, r);
  EXPECT_EQ(r.buttons, 7);  // the call did nothing
  pc->mouseCall(MouseFunction::Show, r);
  EXPECT_EQ(pc->pointerLevel(), -1);
}

TEST(VirtualPcClock, CalendarAndMidnight) {
  struct Case {
    ClockReading start;
    long long advance;  // hundredths
    ClockReading expected;
  };
  // 24 * 60 * 60 * 100 hundredths.
  const long long day = 8640000;
  // Most rows cross a boundary by the smallest step. Others add a full day around the end of
  // February, or all 366 days of 2000. The row with 6123 splits into 1 minute, 1 second and 23
  // hundredths, and the last row adds nothing, to check the plain round trip at the earliest date
  // accepted.
  const Case cases[] = {
      {{2000, 2, 28, 23, 59, 59, 99}, 1, {2000, 2, 29, 0, 0, 0, 0}},  // divisible by 400: leap
      {{1900, 2, 28, 23, 59, 59, 99}, 1, {1900, 3, 1, 0, 0, 0, 0}},   // divisible by 100: not
      {{2024, 2, 28, 12, 0, 0, 0}, day, {2024, 2, 29, 12, 0, 0, 0}},
      {{2023, 2, 28, 12, 0, 0, 0}, day, {2023, 3, 1, 12, 0, 0, 0}},
      {{1999, 12, 31, 23, 59, 59, 99}, 1, {2000, 1, 1, 0, 0, 0, 0}},
      {{2001, 4, 30, 23, 59, 59, 50}, 50, {2001, 5, 1, 0, 0, 0, 0}},
      {{2000, 1, 1, 0, 0, 0, 0}, 366 * day, {2001, 1, 1, 0, 0, 0, 0}},
      {{2000, 1, 1, 0, 0, 0, 0}, 6123, {2000, 1, 1, 0, 1, 1, 23}},
      {{9999, 12, 31, 23, 59, 0, 0}, 5999, {9999, 12, 31, 23, 59, 59, 99}},
      {{1900, 1, 1, 0, 0, 0, 0}, 0, {1900, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VirtualPcSetup setup;
    setup.clock = c.start;
    auto pc = makeVirtualPc(setup);
    pc->advanceClock(static_cast<long>(c.advance));
    ClockReading r = pc->clock();
    const ClockReading& e = c.expected;
    // ClockReading has no operator==, so the fields are compared as lists.
    EXPECT_EQ(std::vector<int>({r.year, r.month, r.day, r.hour, r.minute, r.second, r.hundredths}),
              std::vector<int>({e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths}))
        << c.start.month << "-" << c.start.day << "-" << c.start.year << " + " << c.advance;
  }
}

TEST(VirtualPcClock, DatesOutsideTheCalendarAreRefused) {
  // Each row breaks a single field, so each refusal comes from that one check. 29 February 1900 is
  // refused because 1900 is not a leap year.
  const ClockReading bad[] = {{1899, 12, 31, 0, 0, 0, 0}, {10000, 1, 1, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
                              {2001, 13, 1, 0, 0, 0, 0},  {2001, 4, 31, 0, 0, 0, 0}, {2001, 1, 0, 0, 0, 0, 0},
                              {2001, 1, 1, 24, 0, 0, 0},  {2001, 1, 1, 0, 60, 0, 0}, {2001, 1, 1, 0, 0, 60, 0}};
  for (const ClockReading& c : bad) {
    VirtualPcSetup setup;
    setup.clock = c;
    EXPECT_THROW(makeVirtualPc(setup), std::invalid_argument) << c.month << "-" << c.day << "-" << c.year;
  }
}

TEST(VirtualPcScreen, DumpsHave25LinesOf80Cells) {
  auto pc = pcWith("");
  // The chosen cells cover both ends of the screen and codes that need care in conversion: 0, the
  // control-code glyph 1, 127, and 255, the no-break space.
  pc->video[Pc::offsetOf(1, 1)] = 201;
  pc->video[Pc::offsetOf(1, 2)] = 0;
  pc->video[Pc::offsetOf(2, 1)] = 1;
  pc->video[Pc::offsetOf(2, 2)] = 127;
  pc->video[Pc::offsetOf(25, 80)] = 255;
  pc->video[Pc::offsetOf(1, 1) + 1] = 0xAB;
  pc->video[Pc::offsetOf(25, 80) + 1] = 0x0F;

  std::string screen = pc->screenText();
  std::vector<std::string> lines;
  for (size_t start = 0; start < screen.size();) {
    size_t end = screen.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& line : lines) {
    // Counts characters rather than bytes, because box and symbol glyphs take several bytes in
    // UTF-8. nextUtf8 moves pos on.
    size_t pos = 0, characters = 0;
    while (pos < line.size() && nextUtf8(line, pos)) ++characters;
    EXPECT_EQ(characters, 80u);
  }
  EXPECT_EQ(lines[0].substr(0, 4), "╔ ");
  // Two glyphs of three bytes each, hence 6.
  EXPECT_EQ(lines[1].substr(0, 6), "☺⌂");
  EXPECT_EQ(lines[24].substr(lines[24].size() - 2), "\u00A0");
  EXPECT_EQ(pc->rowText(2), lines[1]);

  std::string attrs = pc->attributeText();
  // A line is 80 cells of two digits plus a newline, 161 bytes.
  ASSERT_EQ(attrs.size(), 25u * 161);
  // The first cell's AB, then the untouched 07 of the cell beside it.
  EXPECT_EQ(attrs.substr(0, 4), "AB07");
  EXPECT_EQ(attrs.substr(25 * 161 - 3), "0F\n");
  for (size_t i = 0; i < attrs.size(); ++i) {
    bool hex = (attrs[i] >= '0' && attrs[i] <= '9') || (attrs[i] >= 'A' && attrs[i] <= 'F');
    EXPECT_EQ(i % 161 == 160 ? attrs[i] == '\n' : hex, true) << i;
  }
}

TEST(VirtualPcScreen, ModeSetsAreRecordedAndClear) {
  auto pc = pcWith("");
  // The byte count can be 80 here because a blank is one byte in UTF-8.
  EXPECT_EQ(pc->rowText(1), std::string(80, ' '));  // light grey blanks before any clear
  EXPECT_EQ(pc->attrAt(13, 40), 0x07);
  // Marks one cell so that the clearing by a mode set can be seen.
  pc->video[0] = 'X';
  pc->video[1] = 0x1F;
  pc->setVideoMode(6);
  pc->setVideoMode(2);
  EXPECT_EQ(pc->videoModes(), (std::vector<int>{6, 2}));
  EXPECT_EQ(pc->charAt(1, 1), ' ');
  EXPECT_EQ(pc->attrAt(1, 1), 0x07);
}

class MakeVirtualPcTest : public ::testing::Test {
 protected:
  // A directory for the drives to point at; the fixture makes a new one for each test.
  ScratchDir s;
};

TEST_F(MakeVirtualPcTest, EnvironmentDrivesAndDirectory) {
  s.mkdir("Menus/Sub");
  ::setenv("ZED_DRIVE_D", s.str().c_str(), 1);
  VirtualPcSetup setup;
  setup.drives['E'] = s.str();
  // Given in lower case on purpose: the drive and the path must be found regardless of case, and
  // the text read back shows the names as created, E:\Menus\Sub.
  setup.currentDirectory = "e:\\menus\\sub";
  setup.environment = {{"ZDCT", "Z"}, {"PATH", "C:\\DOS;E:\\MENUS"}};
  setup.commandTail = "/S MINE";
  setup.flags = 32;
  auto pc = makeVirtualPc(setup);
  ::unsetenv("ZED_DRIVE_D");
  Dos& dos = pc->dos();
  EXPECT_EQ(dos.getEnv("ZDCT"), "Z");
  EXPECT_EQ(dos.getEnv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(dos.getEnv("PATH"), "C:\\DOS;E:\\MENUS");
  EXPECT_FALSE(dos.getEnv("HOME").has_value());  // nothing from the host
  EXPECT_FALSE(dos.getEnv("ZED_DRIVE_D").has_value());
  EXPECT_EQ(dos.view().drives().count('D'), 0u);  // host drive variables do not reach it
  EXPECT_EQ(dos.view().currentDirectoryText(), "E:\\Menus\\Sub");
  EXPECT_EQ(dos.commandTail(), "/S MINE");
  EXPECT_EQ(pc->keyFlags(), 32);
  EXPECT_TRUE(pc->mouseInstalled());

  // The same setup serves again, as makeVirtualPc takes it by const reference. A COMSPEC that is
  // given wins over the default.
  setup.environment["COMSPEC"] = "C:\\OTHER.COM";
  EXPECT_EQ(makeVirtualPc(setup)->dos().getEnv("COMSPEC"), "C:\\OTHER.COM");
}

TEST_F(MakeVirtualPcTest, TheHostWorkingDirectoryByDefault) {
  std::filesystem::path before = std::filesystem::current_path();
  s.mkdir("Work");
  // The working directory belongs to the whole process and makeVirtualPc reads it during the call,
  // so both machines are built before it is put back.
  std::filesystem::current_path(s.path() / "Work");
  VirtualPcSetup setup;
  auto onC = makeVirtualPc(setup);
  setup.drives['W'] = s.str();
  auto onW = makeVirtualPc(setup);
  std::filesystem::current_path(before);
  // C: stands for the host's root, so the DOS text is the host path with backslashes after "C:".
  std::string expected = "C:" + s.str() + "/Work";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(onC->dos().view().currentDirectoryText(), expected);
  // Both C: and W: reach this directory here; the one rooted closer to it, W:, is used.
  EXPECT_EQ(onW->dos().view().currentDirectoryText(), "W:\\Work");
}

TEST_F(MakeVirtualPcTest, BadSetupsAreRefused) {
  struct Case {
    std::string cd, keys;
  };
  // One fault per row: a directory that does not exist, a drive that is not set up, and a script
  // whose second line is no event.
  const Case cases[] = {{"C:\\NO\\SUCH\\DIR", ""}, {"Q:\\", ""}, {"", "Enter\nBogus\n"}};
  for (const Case& c : cases) {
    VirtualPcSetup setup;
    // Points C: at the scratch directory, so the lookup does not depend on the host's own files.
    setup.drives['C'] = s.str();
    setup.currentDirectory = c.cd;
    setup.keyScript = c.keys;
    EXPECT_THROW(makeVirtualPc(setup), std::invalid_argument) << c.cd << c.keys;
  }
  try {
    VirtualPcSetup setup;
    setup.keyScript = "Enter\nBogus\n";
    makeVirtualPc(setup);
  } catch (const std::invalid_argument& e) {
    // The message must carry the script's line number, which is how a user finds the bad line.
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zed
