// A headless editor for the tests: a virtual PC driven by a key script, a Program on it, and the run of the
// editor until the program ends or the keys are used up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "console/virtual_pc.h"
#include "editor/editor.h"
#include "frame/program.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/screen_text.h"

namespace zed {

// Readable failure messages for menus.
inline void PrintTo(const MenuItem& item, std::ostream* os) {
  *os << "{\"" << item.title << "\", \"" << item.path << "\", \"" << item.filename << "\", " << item.pauseAfter << "}";
}
inline void PrintTo(const Menu& menu, std::ostream* os) {
  *os << "colours " << menu.borderColor << "/" << menu.normalColor << "/" << menu.highlightSet << ";";
  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      *os << " " << itemNumber(row, column) << "=";
      PrintTo(menu.item(row, column), os);
    }
  }
}

}  // namespace zed

namespace zed::test {

// A menu with a recognisable text in every field: "T" / "P" / "F" and the item number.
inline Menu numberedMenu() {
  Menu m = newMenu();
  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      std::string n = std::to_string(itemNumber(row, column));
      m.item(row, column) = {"T" + n, "P" + n, "F" + n, 0};
    }
  }
  return m;
}

struct EditorRig {
  ScratchDir dir;  // mapped as drive C:
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<Console> con;
  std::unique_ptr<Program> p;
  std::optional<int> exitCode;  // nullopt: the keys ran out with the editor still running

  explicit EditorRig(const Menu& startMenu = numberedMenu(), uint8_t flags = 0) : menu(startMenu) {
    dir.mkdir("MENUS");
    setup.drives = {{'C', dir.str()}};
    setup.currentDirectory = "C:\\MENUS";
    setup.flags = flags;
  }

  // Runs the editor from its entry on `keys` (one key-script event a line).
  void run(const std::string& keys) {
    setup.keyScript = "Start\n" + keys;
    pc = makeVirtualPc(setup);
    con = std::make_unique<Console>(*pc);
    p = std::make_unique<Program>(*con);
    p->trapStage = 4;
    p->menu = menu;
    p->menuName = menuName;
    p->menuDir = menuDir;
    p->menuDirTrimmed = menuDir;
    p->newMenuMode = newMenuMode;
    p->numLockMemory = numLockMemory;
    if (beforeRun) beforeRun(*p);
    if (onKeyRead) pc->keyReadFault = onKeyRead;
    try {
      enterEditor(*p);
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    } catch (const MachineStopped&) {
    }
  }

  // Raw code-page bytes of row, columns from..to.
  std::string cells(int row, int from, int to) const { return screenBytes(*pc, row, from, to); }
  // True when every cell of row, columns from..to has attribute `attr`.
  bool allAttr(int row, int from, int to, int attr) const {
    for (int c = from; c <= to; ++c)
      if (pc->attrAt(row, c) != attr) return false;
    return true;
  }
  // The cells of rows 1-20 that carry the marking attribute, as "row:column" ranges "r:a-b".
  std::string markedCells() const {
    std::string out;
    for (int r = 1; r <= 20; ++r) {
      int start = 0;
      for (int c = 1; c <= 81; ++c) {
        bool marked = c <= 80 && pc->attrAt(r, c) == 3;
        if (marked && !start) start = c;
        if (!marked && start) {
          if (!out.empty()) out += ' ';
          out += std::to_string(r) + ":" + std::to_string(start) + "-" + std::to_string(c - 1);
          start = 0;
        }
      }
    }
    return out;
  }

  VirtualPcSetup setup;
  Menu menu;
  std::string menuName = "TESTMENU";
  std::string menuDir = "C:\\MENUS";
  int newMenuMode = 0;
  int numLockMemory = 0;
  std::function<void(Program&)> beforeRun;
  std::function<void(long readNumber)> onKeyRead;  // called at every key read, p and pc set
};

// Key-script lines: `count` times `key`.
inline std::string times(int count, const std::string& key) {
  std::string s;
  for (int i = 0; i < count; ++i) s += key + "\n";
  return s;
}

}  // namespace zed::test
