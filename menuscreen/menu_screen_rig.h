// Test rig for the menu screen: a menu file on a scratch drive C:, the program run on a virtual PC seen
// through a wrapper that can mark the screen before each key, so a test sees which cells a key rewrote.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program.h"
#include "console/cp437.h"
#include "console/scratch_dir.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "menudata/locate.h"
#include "menuscreen/menuscreen.h"

namespace zed::test {

// Forwards everything to a VirtualPc but keeps its own video buffer, the screen the program writes.
class WatchPc : public Pc {
 public:
  explicit WatchPc(std::unique_ptr<VirtualPc> inner) : inner_(std::move(inner)) {}

  VirtualPc& inner() { return *inner_; }

  // When set, rows 1-24 are filled with the mark just before each key reaches the program.
  bool markBeforeEachKey = false;
  static constexpr uint8_t kMarkChar = 0xFE, kMarkAttr = 0xFF;

  std::string readKey() override {
    std::string k = inner_->readKey();
    if (!k.empty() && markBeforeEachKey) {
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

  bool written(int row, int column) const {
    return charAt(row, column) != kMarkChar || attrAt(row, column) != kMarkAttr;
  }
  // Columns `first` to `last` of a row as Unicode.
  std::string text(int row, int first = 1, int last = kScreenColumns) const {
    std::string bytes;
    for (int c = first; c <= last; ++c) bytes += static_cast<char>(charAt(row, c));
    return cp437ToUtf8(bytes);
  }
  // The whole screen as Unicode, one line per row.
  std::string screen() const {
    std::string s;
    for (int r = 1; r <= kScreenRows; ++r) s += text(r) + "\n";
    return s;
  }
  // True when every cell of columns `first` to `last` of the row has attribute `attr`.
  bool attrsAre(int row, int first, int last, uint8_t attr) const {
    for (int c = first; c <= last; ++c)
      if (attrAt(row, c) != attr) return false;
    return true;
  }

 private:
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
  MenuRun run(const std::string& script, bool markBeforeEachKey = false) {
    writeMenu();
    MenuRun r = start(script);
    r.pc->markBeforeEachKey = markBeforeEachKey;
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

// Script lines for `count` presses of a key.
inline std::string repeat(const std::string& keyName, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += keyName + "\n";
  return s;
}

}  // namespace zed::test
