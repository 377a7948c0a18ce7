#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colours/colours.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"

namespace zed {
namespace {

constexpr int kReturned = 99;  // the exit code the test body ends with once the colour editor returns

struct Values {
  int border = 0, normal = 0, set = 0;
  int colorRow = 0, opened = 0;
};

struct EditorRun {
  std::unique_ptr<VirtualPc> pc;
  int exitCode = -1;  // -1: still waiting for keys when the script ran out
  Values after;
};

// Runs the colour editor as the item screen calls it (white on black), `entries` times in a row, with
// `keys` (one key-script event per line). On the first key read, before any key, a mark is put into the
// preview's top-left cell and the first sample cell, so a later redraw of the preview shows.
EditorRun runColourEditor(Values start, const std::string& keys, int entries = 1, uint8_t flags = 0) {
  EditorRun run;
  VirtualPcSetup setup;
  setup.keyScript = keys;
  setup.flags = flags;
  run.pc = makeVirtualPc(setup);
  VirtualPc& pc = *run.pc;
  pc.keyReadFault = [&pc](long read) {
    if (read != 1) return;
    pc.video[Pc::offsetOf(1, 1)] = 'X';
    pc.video[Pc::offsetOf(2, 2)] = 'X';
  };
  auto record = [&run](const Program& p) {
    run.after = {p.menu.borderColor, p.menu.normalColor, p.highlightFg, p.colorRow, p.colorEditorOpened};
  };
  try {
    run.exitCode = runProgram(pc, [&](Program& p) {
      p.menu.borderColor = start.border;
      p.menu.normalColor = start.normal;
      p.highlightFg = start.set;
      p.con.setColors(15, 0);
      try {
        for (int i = 0; i < entries; ++i) colourEditor(p);
      } catch (const MachineStopped&) {
        record(p);
        throw;
      }
      record(p);
      p.con.endProgram(kReturned);
    });
  } catch (const MachineStopped&) {
  }
  return run;
}

std::string chars(const VirtualPc& pc, int row, int column, int count) {
  std::string s;
  for (int c = column; c < column + count; ++c) s += static_cast<char>(pc.charAt(row, c));
  return s;
}

std::string attrs(const VirtualPc& pc, int row, int column, int count) {
  std::string s;
  for (int c = column; c < column + count; ++c) s += static_cast<char>(pc.attrAt(row, c));
  return s;
}

void expectText(const VirtualPc& pc, int row, int column, const std::string& text) {
  EXPECT_EQ(chars(pc, row, column, static_cast<int>(text.size())), text) << "row " << row << ", column " << column;
}

std::string same(int count, int attribute) {
  return std::string(static_cast<size_t>(count), static_cast<char>(attribute));
}

// The marker box with its top row `top` and left column `left` in attribute `attribute`.
void expectMarker(const VirtualPc& pc, int top, int left, int attribute) {
  SCOPED_TRACE("marker at row " + std::to_string(top) + ", column " + std::to_string(left));
  EXPECT_EQ(chars(pc, top, left, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(chars(pc, top + 3, left, 4), "\xC0\xC4\xC4\xD9");
  for (int row : {top + 1, top + 2}) {
    EXPECT_EQ(pc.charAt(row, left), 0xB3);
    EXPECT_EQ(pc.charAt(row, left + 3), 0xB3);
    EXPECT_EQ(pc.attrAt(row, left), attribute);
    EXPECT_EQ(pc.attrAt(row, left + 3), attribute);
  }
  EXPECT_EQ(attrs(pc, top, left, 4), same(4, attribute));
  EXPECT_EQ(attrs(pc, top + 3, left, 4), same(4, attribute));
}

// No marker cell is visible on the rows of a line's marker box.
void expectNoMarkerShown(const VirtualPc& pc, int top) {
  const std::string boxChars = "\xDA\xC4\xBF\xB3\xC0\xD9";
  for (int row = top; row <= top + 3; ++row) {
    for (int c = 1; c <= 80; ++c) {
      if (boxChars.find(static_cast<char>(pc.charAt(row, c))) != std::string::npos) {
        EXPECT_EQ(pc.attrAt(row, c), 0) << "row " << row << ", column " << c;
      }
    }
  }
}

void expectSelectedLabel(const VirtualPc& pc, int row, const std::string& label) {
  const int width = static_cast<int>(label.size()) + 4;
  EXPECT_EQ(chars(pc, row, 1, width), std::string("\x10\xC4") + label + "\xC4\x11");
  EXPECT_EQ(attrs(pc, row, 1, width), same(1, 0x0F) + same(width - 2, 0x07) + same(1, 0x0F));
}

void expectPlainLabel(const VirtualPc& pc, int row, const std::string& label) {
  const int width = static_cast<int>(label.size()) + 4;
  EXPECT_EQ(chars(pc, row, 1, width), "  " + label + "  ");
  // The trailing blanks may still be the entry form's cleared cells: black either way.
  EXPECT_EQ(attrs(pc, row, 1, width - 2), same(width - 2, 0x07));
}

TEST(ColourEditor, EntryScreenOfANewMenu) {
  EditorRun run = runColourEditor({7, 3, 14}, "");
  const VirtualPc& pc = *run.pc;
  ASSERT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.after.opened, 1);
  EXPECT_EQ(run.after.colorRow, 1);

  // The preview frame in the frame colour, the samples in their colours.
  const std::string bar(38, '\xCD');
  EXPECT_EQ(chars(pc, 1, 2, 78), bar + "\xCB" + bar + "\xBB");
  EXPECT_EQ(chars(pc, 3, 1, 79), "\xCC" + bar + "\xCE" + bar + "\xB9");
  EXPECT_EQ(chars(pc, 5, 1, 79), "\xC8" + bar + "\xCA" + bar + "\xBC");
  EXPECT_EQ(attrs(pc, 5, 1, 79), same(79, 0x07));
  for (int row : {2, 4})
    for (int column : {1, 40, 79}) EXPECT_EQ(pc.charAt(row, column), 0xBA) << row << "," << column;
  EXPECT_EQ(chars(pc, 2, 3, 38), std::string("ighlighted menu selection") + std::string(12, ' ') + "\xBA");
  EXPECT_EQ(attrs(pc, 2, 2, 38), same(38, 0x1B));  // set 14: light cyan on blue, background 9 shown as 1
  for (auto [row, column] : {std::pair{2, 41}, {4, 2}, {4, 41}}) {
    EXPECT_EQ(chars(pc, row, column, 30), "Non-Highlighted menu selection");
    EXPECT_EQ(attrs(pc, row, column, 30), same(30, 0x03));
  }

  // Palettes: numbers, swatches under them, and the sixteen set samples.
  std::string numbers = " ";
  for (int n = 1; n <= 15; ++n) {
    if (n < 10) numbers += '0';
    numbers += std::to_string(n) + " ";
  }
  for (int row : {8, 13, 18}) {
    std::string shown = numbers;
    if (row == 8) shown[18] = shown[21] = '\xB3';  // the sides of line 1's marker around 07
    EXPECT_EQ(chars(pc, row, 1, 46), shown);
    EXPECT_EQ(attrs(pc, row, 1, 46), same(46, 0x07));
  }
  const int setAttribute[] = {0,    0x6E, 0x6F, 0x6A, 0x6B, 0x4E, 0x4D, 0x4B,
                              0x5B, 0x5A, 0x57, 0x5E, 0x74, 0x70, 0x1B, 0x21};
  for (int n = 1; n <= 15; ++n) {
    SCOPED_TRACE("colour " + std::to_string(n));
    for (int row : {9, 14}) {
      EXPECT_EQ(chars(pc, row, 3 * n - 1, 2), "\xDB\xDB");
      EXPECT_EQ(attrs(pc, row, 3 * n - 1, 2), same(2, n));
    }
    EXPECT_EQ(chars(pc, 19, 3 * n - 1, 3), "Hi ");
    EXPECT_EQ(attrs(pc, 19, 3 * n - 1, 3), same(2, setAttribute[n]) + '\0');
  }

  // Line 1 selected with its marker around 7; the other labels in their entry forms; the help texts.
  expectMarker(pc, 7, 19, 0x07);
  expectNoMarkerShown(pc, 12);
  expectNoMarkerShown(pc, 17);
  expectSelectedLabel(pc, 6, "Border Colors");
  expectPlainLabel(pc, 11, "Non-Highlighted Colors");
  EXPECT_EQ(chars(pc, 16, 1, 22), "  Highlighted Colors  ");
  EXPECT_EQ(chars(pc, 21, 1, 18), "  Return to Edit  ");
  expectText(pc, 21, 24, "Press Enter on this line to return to the edit screen.");
  expectText(pc, 23, 1, "Use up/down arrow keys to select the color set you wish to edit.");
  expectText(pc, 24, 1, "Use right/left arrow keys to alter color.");
  EXPECT_EQ(attrs(pc, 24, 1, 41), same(41, 0x0F));
}

TEST(ColourEditor, SelectingLinesMovesMarkerAndLabel) {
  struct Case {
    const char* keys;
    int line;
  };
  const Case cases[] = {
      {"Down", 2}, {"Down\nDown", 3}, {"Down\nDown\nDown", 4}, {"Down\nDown\nUp", 2}, {"Down\nUp", 1}};
  const int labelRow[] = {0, 6, 11, 16, 21};
  const char* label[] = {"", "Border Colors", "Non-Highlighted Colors", "Highlighted Colors", "Return to Edit"};
  const int markerColumn[] = {0, 19, 7, 40};  // around 7, 3 and 14
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EditorRun run = runColourEditor({7, 3, 14}, c.keys);
    const VirtualPc& pc = *run.pc;
    EXPECT_EQ(run.after.colorRow, c.line);
    for (int line = 1; line <= 4; ++line) {
      if (line == c.line)
        expectSelectedLabel(pc, labelRow[line], label[line]);
      else
        expectPlainLabel(pc, labelRow[line], label[line]);
      if (line == 4) continue;
      if (line == c.line)
        expectMarker(pc, labelRow[line] + 1, markerColumn[line], 0x07);
      else
        expectNoMarkerShown(pc, labelRow[line] + 1);
    }
    EXPECT_EQ(pc.charAt(1, 1), 'X') << "selecting a line redraws no preview";
  }
}

TEST(ColourEditor, ChangesRedrawThePreviewAndMoveTheMarker) {
  // Right on line 2 from 3 to 4: the samples turn red, the marker moves from columns 7-10 to 10-13.
  EditorRun red = runColourEditor({7, 3, 14}, "Down\nRight");
  EXPECT_EQ(red.after.normal, 4);
  for (auto [row, column] : {std::pair{2, 41}, {4, 2}, {4, 41}})
    EXPECT_EQ(attrs(*red.pc, row, column, 30), same(30, 0x04));
  expectMarker(*red.pc, 12, 10, 0x07);
  EXPECT_EQ(attrs(*red.pc, 12, 7, 3), same(3, 0x00));
  EXPECT_EQ(red.pc->charAt(1, 1), 0xC9) << "the preview was drawn again";

  // Left on line 1 and the frame follows; Right twice on line 3 from set 13 to 15 shows set 15's sample.
  EditorRun frame = runColourEditor({7, 3, 14}, "Left");
  EXPECT_EQ(frame.after.border, 6);
  EXPECT_EQ(attrs(*frame.pc, 1, 1, 79), same(79, 0x06));
  expectMarker(*frame.pc, 7, 16, 0x07);
  EXPECT_EQ(attrs(*frame.pc, 7, 20, 3), same(3, 0x00)) << "the old marker is erased";

  EditorRun set = runColourEditor({7, 3, 13}, "Down\nDown\nRight\nRight");
  EXPECT_EQ(set.after.set, 15);
  EXPECT_EQ(attrs(*set.pc, 2, 2, 38), same(38, 0x21));
  expectMarker(*set.pc, 17, 43, 0x07);
}

// Keys that do nothing leave the screen and the values exactly as the same run without them, and the
// preview is not drawn again.
TEST(ColourEditor, KeysThatDoNothing) {
  struct Case {
    Values start;
    const char* before;  // brings the editor to the line
    const char* key;
  };
  const Case cases[] = {
      {{1, 3, 14}, "", "Left"},                  // frame colour already 1
      {{15, 3, 14}, "", "Right"},                // frame colour already 15
      {{7, 1, 14}, "Down", "Left"},              // title colour already 1
      {{7, 3, 15}, "Down\nDown", "Right"},       // set already 15
      {{7, 3, 14}, "", "Up"},                    // no line above line 1
      {{7, 3, 14}, "Down\nDown\nDown", "Down"},  // no line below line 4
      {{7, 3, 14}, "Down\nDown\nDown", "Left"},
      {{7, 3, 14}, "Down\nDown\nDown", "Right"},
      {{7, 3, 14}, "", "Enter"},  // Enter leaves only from line 4
      {{7, 3, 14}, "Down", "Enter"},
      {{7, 3, 14}, "Down\nDown", "Enter"},
      {{7, 3, 14}, "", "Esc"},
      {{7, 3, 14}, "Down\nDown\nDown", "Esc"},
      {{7, 3, 14}, "", "PgDn"},
      {{7, 3, 14}, "", "Alt-C"},
      {{7, 3, 14}, "", "\"x\""},
      {{7, 3, 14}, "", "Char 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " | " + c.key);
    EditorRun without = runColourEditor(c.start, c.before);
    EditorRun with = runColourEditor(c.start, std::string(c.before) + "\n" + c.key);
    EXPECT_EQ(with.exitCode, -1) << "the editor is still running";
    EXPECT_EQ(with.pc->screenText(), without.pc->screenText());
    EXPECT_EQ(with.pc->attributeText(), without.pc->attributeText());
    EXPECT_EQ(with.after.colorRow, without.after.colorRow);
    EXPECT_EQ((std::vector{with.after.border, with.after.normal, with.after.set}),
              (std::vector{c.start.border, c.start.normal, c.start.set}));
    EXPECT_EQ(with.pc->charAt(1, 1), 'X') << "the preview was drawn again";
  }
}

// A key read while Ctrl is held, or while Num Lock is on, is dropped with the key after it, and the bit
// is cleared; the next key acts again.
TEST(ColourEditor, CtrlAndNumLockDropKeys) {
  EditorRun ctrl = runColourEditor({7, 3, 14}, "Ctrl-Right\nRight");
  EXPECT_EQ(ctrl.after.border, 8);
  EXPECT_EQ(ctrl.pc->keyFlags() & keyflag::kCtrl, 0);

  EditorRun numLock = runColourEditor({7, 3, 14}, "NumLock\nRight\nRight");
  EXPECT_EQ(numLock.after.border, 8);
  EXPECT_EQ(numLock.pc->keyFlags() & keyflag::kNumLock, 0);

  EditorRun onAtEntry = runColourEditor({7, 3, 14}, "Right\nRight", 1, keyflag::kNumLock | keyflag::kCapsLock);
  EXPECT_EQ(onAtEntry.after.border, 9) << "the first pass switches Num Lock off; no key was waiting to drop";
  EXPECT_EQ(onAtEntry.pc->keyFlags(), keyflag::kCapsLock);
}

TEST(ColourEditor, ValuesOutsideThePaletteAreBroughtIn) {
  struct Case {
    Values start;
    Values in;
  };
  const Case cases[] = {{{0, 16, 66}, {1, 15, 15}}, {{-51, 200, 0}, {1, 15, 1}}, {{15, 1, 1}, {15, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start.border) + " " + std::to_string(c.start.normal) + " " +
                 std::to_string(c.start.set));
    EditorRun run = runColourEditor(c.start, "");
    EXPECT_EQ((std::vector{run.after.border, run.after.normal, run.after.set}),
              (std::vector{c.in.border, c.in.normal, c.in.set}));
    expectMarker(*run.pc, 7, 3 * c.in.border - 2, 0x07);
  }
}

TEST(ColourEditor, EnterOnLine4ReturnsAndTheNextEntryKeepsTheValues) {
  EditorRun once = runColourEditor({7, 3, 14}, "Right\nDown\nLeft\nDown\nLeft\nDown\nEnter");
  EXPECT_EQ(once.exitCode, kReturned);
  EXPECT_EQ(once.after.border, 8);
  EXPECT_EQ(once.after.normal, 2);
  EXPECT_EQ(once.after.set, 13);
  EXPECT_EQ(once.after.opened, 1);

  EditorRun twice = runColourEditor({7, 3, 14}, "Right\nDown\nDown\nDown\nEnter", 2);
  EXPECT_EQ(twice.exitCode, -1);
  EXPECT_EQ(twice.after.colorRow, 1);
  expectSelectedLabel(*twice.pc, 6, "Border Colors");
  expectPlainLabel(*twice.pc, 21, "Return to Edit");
  expectMarker(*twice.pc, 7, 22, 0x07);
  EXPECT_EQ(attrs(*twice.pc, 1, 1, 79), same(79, 0x08));
}

}  // namespace
}  // namespace zed
