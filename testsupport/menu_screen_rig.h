// Test rig for the menu screen: a menu file on a scratch drive C:, the program run on a virtual PC seen
// through a wrapper that can mark the screen before each key, so a test sees which cells a key rewrote.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "menuload/locate.h"
#include "menuscreen/menuscreen.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/screen_text.h"

namespace zed::test {

// Forwards everything to a VirtualPc but keeps its own video buffer, the screen the program writes.
class WatchPc : public Pc {
 public:
  explicit WatchPc(std::unique_ptr<VirtualPc> inner) : inner_(std::move(inner)) {}

  VirtualPc& inner() { return *inner_; }

  // When set, rows 1-24 are filled with the mark just before each key or mouse change reaches the program.
  bool markBeforeEachEvent = false;
  static constexpr uint8_t kMarkChar = 0xFE, kMarkAttr = 0xFF;

  std::string readKey() override {
    const MouseRegisters before = mouseNow();
    std::string k = inner_->readKey();
    const MouseRegisters after = mouseNow();
    const bool mouseMoved = before.buttons != after.buttons || before.x != after.x || before.y != after.y;
    if (markBeforeEachEvent && (!k.empty() || mouseMoved)) {
      for (int i = 0; i < 160 * 24; i += 2) {
        video[i] = kMarkChar;
        video[i + 1] = kMarkAttr;
      }
    }
    return k;
  }
  uint8_t keyFlags() override { return inner_->keyFlags(); }
  void setKeyFlags(uint8_t value) override { inner_->setKeyFlags(value); }
  bool mouseInstalled() override { return inner_->mouseInstalled(); }
  // When set, a driver reading gives these registers (pixel positions the virtual mouse cannot take).
  std::optional<MouseRegisters> mouseReading;
  void mouseCall(MouseFunction function, MouseRegisters& regs) override {
    inner_->mouseCall(function, regs);
    if (function == MouseFunction::Read && mouseReading) regs = *mouseReading;
  }
  ClockReading clock() override { return inner_->clock(); }
  Dos& dos() override { return inner_->dos(); }
  void setVideoMode(int mode) override {
    inner_->setVideoMode(mode);
    Pc::setVideoMode(mode);
  }

  // Cells of rows 1-24 written since the last mark.
  std::set<std::pair<int, int>> writtenCells() const {
    std::set<std::pair<int, int>> cells;
    for (int row = 1; row <= 24; ++row)
      for (int column = 1; column <= kScreenColumns; ++column)
        if (written(row, column)) cells.insert({row, column});
    return cells;
  }
  bool written(int row, int column) const {
    return charAt(row, column) != kMarkChar || attrAt(row, column) != kMarkAttr;
  }
  // Columns `first` to `last` of a row as Unicode.
  std::string text(int row, int first = 1, int last = kScreenColumns) const {
    return screenText(*this, row, first, last);
  }
  // True when every cell of columns `first` to `last` of the row has attribute `attr`.
  bool attrsAre(int row, int first, int last, uint8_t attr) const {
    for (int c = first; c <= last; ++c)
      if (attrAt(row, c) != attr) return false;
    return true;
  }

 private:
  MouseRegisters mouseNow() {
    MouseRegisters r;
    inner_->mouseCall(MouseFunction::Read, r);
    return r;
  }
  std::unique_ptr<VirtualPc> inner_;
};

// What the program left when it ended or when the script was used up.
struct MenuRun {
  int exitCode = -1;
  bool stopped = false;  // the script was used up with the program still running
  std::unique_ptr<WatchPc> pc;
};

// The state right after the main screen was built.
struct BuiltScreen {
  MenuRun run;
  int cursorRow = 0, cursorColumn = 0;
  int currentRow = 0, currentColumn = 0, highlightScreenRow = 0, highlightScreenColumn = 0;
  int pointerLevel = 0;
};

// The colours of the test menu and the attributes they give.
constexpr int kBorder = 9, kNormal = 3, kHighlightSet = 5;  // set 5: yellow on red
constexpr uint8_t kBorderAttr = 0x09, kNormalAttr = 0x03, kHighlightAttr = 0x4E;

class MenuRig {
 public:
  MenuRig() {
    menu.borderColor = kBorder;
    menu.normalColor = kNormal;
    menu.highlightSet = kHighlightSet;
    setup.drives['C'] = dir.str();
    setup.currentDirectory = "C:\\";
    setup.environment["ZDCT"] = kLauncherMarker;
    setup.environment["PATH"] = "C:\\MENUS";
  }

  // Runs the whole program with the menu on the PATH; each script line is one event.
  MenuRun run(const std::string& script, bool markBeforeEachEvent = false) {
    writeMenu();
    MenuRun r = start(script);
    r.pc->markBeforeEachEvent = markBeforeEachEvent;
    try {
      r.exitCode = runMenuProgram(*r.pc);
    } catch (const MachineStopped&) {
      r.stopped = true;
    }
    return r;
  }

  // Runs start-up, the search and the main screen only, and records the state it leaves.
  BuiltScreen build() {
    writeMenu();
    BuiltScreen b;
    b.run = start("");
    WatchPc& pc = *b.run.pc;
    b.run.exitCode = runProgram(pc, [&b, &pc](Program& p) {
      startUp(p);
      readCommandLine(p);
      locateMenuFile(p);
      showMainScreen(p);
      b.cursorRow = p.con.cursorRow();
      b.cursorColumn = p.con.cursorColumn();
      b.currentRow = p.currentRow;
      b.currentColumn = p.currentColumn;
      b.highlightScreenRow = p.highlightScreenRow;
      b.highlightScreenColumn = p.highlightScreenColumn;
      b.pointerLevel = pc.inner().pointerLevel();
    });
    return b;
  }

  ScratchDir dir;
  Menu menu;
  VirtualPcSetup setup;
  std::string menuFileBytes;  // when set, written in place of the encoded menu

 private:
  void writeMenu() { dir.write("MENUS/DEFLTMNU.ZDL", menuFileBytes.empty() ? encodeMenuFile(menu) : menuFileBytes); }
  MenuRun start(const std::string& script) {
    VirtualPcSetup s = setup;
    s.keyScript = script;
    MenuRun r;
    r.pc = std::make_unique<WatchPc>(makeVirtualPc(s));
    return r;
  }
};

// The 38 cells of the item line of item row `row`, column `column`.
inline std::set<std::pair<int, int>> itemLineCells(int row, int column) {
  std::set<std::pair<int, int>> cells;
  for (int i = 0; i < 38; ++i) cells.insert({2 * row, (column == 1 ? 2 : 41) + i});
  return cells;
}

// A menu with every slot titled by its place ("L3" is the left item of row 3), so a moved highlight shows.
inline void titleEverySlot(Menu& menu) {
  for (int row = 1; row <= kItemRows; ++row)
    for (int column = 1; column <= kItemColumns; ++column)
      menu.item(row, column).title = std::string(column == 1 ? "L" : "R").append(std::to_string(row));
}

// The item row and column whose line carries the highlight colours, or {0, 0} when none does.
inline std::pair<int, int> highlighted(const WatchPc& pc) {
  for (int row = 1; row <= kItemRows; ++row)
    for (int column = 1; column <= kItemColumns; ++column)
      if (pc.attrsAre(2 * row, column == 1 ? 2 : 41, column == 1 ? 39 : 78, kHighlightAttr)) return {row, column};
  return {0, 0};
}

// Script lines for `count` presses of a key.
inline std::string repeat(const std::string& keyName, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += keyName + "\n";
  return s;
}

}  // namespace zed::test
