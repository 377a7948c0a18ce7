// The PC as the menu program sees it: the colour text buffer, the keyboard and its flag byte,
// the mouse driver, the clock and DOS. VirtualPc (headless) and the terminal front end implement it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zed {

class Dos;

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kVideoBytes = kScreenRows * kScreenColumns * 2;

// Date and time as the clock gives them.
struct ClockReading {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Registers of a mouse driver call (interrupt 33h): AX in, BX/CX/DX out.
struct MouseRegisters {
  int buttons = 0;  // BX
  int x = 0;        // CX, pixels
  int y = 0;        // DX, pixels
};

// Mouse driver functions the program calls.
enum class MouseFunction { Reset = 0, Show = 1, Hide = 2, Read = 3 };

class Pc {
 public:
  Pc();
  virtual ~Pc() = default;
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // The colour text buffer at B800:0000: character byte, then attribute byte, per cell.
  std::array<uint8_t, kVideoBytes> video;

  // BIOS video mode set; every mode set clears the buffer to light grey blanks.
  virtual void setVideoMode(int mode);
  // One key from the keyboard queue without waiting: "" when none, one character, or NUL + scan code.
  virtual std::string readKey() = 0;
  // The BIOS keyboard flag byte at 0040:0017.
  virtual uint8_t keyFlags() = 0;
  virtual void setKeyFlags(uint8_t value) = 0;
  // False when interrupt 33h's vector is zero: no driver installed.
  virtual bool mouseInstalled() = 0;
  virtual void mouseCall(MouseFunction function, MouseRegisters& regs) = 0;
  virtual ClockReading clock() = 0;
  virtual Dos& dos() = 0;

  // Where the screen on show has its focus (the highlighted title, the current field, the chosen line), row
  // 1-25 and column 1-80; 0, 0 for none. The terminal rests its hidden cursor there, for screen readers.
  // `typing`: text is typed there (a field or a name being edited), so that a character stays a character
  // even where a terminal gives it for Alt and a key (Alt-E as "å").
  void setFocus(int row, int column, bool typing = false) {
    focus_ = {row, column};
    typing_ = typing;
  }
  bool typing() const { return typing_; }
  struct Cell {
    int row = 0, column = 0;
    bool operator==(const Cell&) const = default;
  };
  Cell focus() const { return focus_; }

  // What the program does when its terminal goes away, before it ends (keeping edits no screen can save
  // any more); the front end runs it once, from a read of the keyboard, then ends the program.
  void setHangUpHook(std::function<void()> hook) { hangUpHook_ = std::move(hook); }
  void runHangUpHook() {
    if (std::function<void()> hook = std::exchange(hangUpHook_, nullptr)) hook();
  }
  // The rows the screen on show can do without (a separator, a frame or blank row), in the order a terminal
  // with fewer than 25 rows leaves them out.
  void setSpareRows(std::initializer_list<int> rows) { spareRows_.assign(rows); }
  void clearSpareRows() { spareRows_.clear(); }
  const std::vector<int>& spareRows() const { return spareRows_; }

  uint8_t charAt(int row, int column) const { return video[offsetOf(row, column)]; }
  uint8_t attrAt(int row, int column) const { return video[offsetOf(row, column) + 1]; }
  static int offsetOf(int row, int column) { return 160 * (row - 1) + 2 * (column - 1); }

 private:
  Cell focus_;
  bool typing_ = false;
  std::function<void()> hangUpHook_;
  std::vector<int> spareRows_;
};

}  // namespace zed
