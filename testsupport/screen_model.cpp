/*
 * Passes terminal output to libvterm and turns the resulting cells into plain values to compare,
 * search and print. Feeding only marks the cached Screen stale; the next call of screen copies the
 * cells over. Cursor position and key mode are asked of libvterm directly. libvterm counts rows
 * and columns from 0 and Screen from 1, so one is added on the way out.
 */
#include "testsupport/screen_model.h"

#include <vterm.h>

#include <algorithm>

#include "basis/cp437.h"

namespace zed::bench {

namespace {

// Colours as they show: the defaults kept apart from every numbered colour, reverse applied.
struct Shown {
  int foreground, background;
};
// The two defaults get different numbers so that reverse shows: a plain blank has background -2, a
// reversed one -1.
Shown shown(const CellStyle& s) {
  Shown v{s.foreground == kDefaultColour ? -1 : s.foreground, s.background == kDefaultColour ? -2 : s.background};
  if (s.reverse) std::swap(v.foreground, v.background);
  return v;
}

int colourOf(const VTermColor& c, bool foreground) {
  // Asked first, because a default colour also carries an indexed or RGB value. Direct colours
  // start at 256, clear of the palette: pure blue is 256 + 255 = 511.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 256 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
}

Cell cellOf(const VTermScreenCell& c) {
  Cell cell;
  // An erased cell holds 0 and keeps the space that Cell starts with. Only the first code point is
  // taken, so combining marks are dropped.
  if (c.chars[0] == static_cast<uint32_t>(-1))
    cell.ch = 0;  // the right half of a double-width character
  else if (c.chars[0] != 0)
    cell.ch = static_cast<char32_t>(c.chars[0]);
  cell.style.foreground = colourOf(c.fg, true);
  cell.style.background = colourOf(c.bg, false);
  cell.style.bold = c.attrs.bold;
  cell.style.italic = c.attrs.italic;
  cell.style.underline = c.attrs.underline != 0;
  cell.style.blink = c.attrs.blink;
  cell.style.reverse = c.attrs.reverse;
  return cell;
}

}  // namespace

bool sameLook(const Cell& a, const Cell& b) {
  Shown x = shown(a.style), y = shown(b.style);
  // An underlined space shows a line, so it is compared like a character.
  bool blankA = a.ch == U' ' && !a.style.underline;
  bool blankB = b.ch == U' ' && !b.style.underline;
  if (blankA || blankB) return blankA == blankB && x.background == y.background;
  return a.ch == b.ch && x.foreground == y.foreground && x.background == y.background && a.style.bold == b.style.bold &&
         a.style.italic == b.style.italic && a.style.underline == b.style.underline && a.style.blink == b.style.blink;
}

Screen::Screen(int rows, int columns) : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

// Columns outside the screen are clipped, and a cell holding 0 adds nothing, so a double-width
// character appears once.
std::string Screen::text(int row, int first, int last) const {
  std::string out;
  if (last == 0) last = columns_;
  for (int c = std::max(1, first); c <= std::min(last, columns_); ++c)
    if (char32_t ch = at(row, c).ch) appendUtf8(out, ch);
  return out;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool Screen::contains(std::string_view utf8) const {
  for (int r = 1; r <= rows_; ++r)
    if (text(r).find(utf8) != std::string::npos) return true;
  return false;
}

std::string Screen::picture(int first, int last) const {
  std::string out;
  if (last == 0) last = rows_;
  for (int r = std::max(1, first); r <= std::min(last, rows_); ++r) {
    std::string line = text(r);
    // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// The screen belongs to vt and is freed with it. The callbacks live here because libvterm keeps a
// pointer to them.
struct TerminalModel::Terminal {
  VTerm* vt;
  VTermScreen* screen;
  VTermScreenCallbacks callbacks{};

  Terminal(int rows, int columns) : vt(vterm_new(rows, columns)), screen(vterm_obtain_screen(vt)) {
    vterm_set_utf8(vt, 1);
    vterm_screen_enable_altscreen(screen, 1);
  }
  ~Terminal() { vterm_free(vt); }

  // What the terminal would send back: read and dropped, so that it never fills up.
  std::string drainOutput() {
    std::string out;
    char buffer[256];
    while (size_t n = vterm_output_read(vt, buffer, sizeof buffer)) out.append(buffer, n);
    return out;
  }
};

TerminalModel::TerminalModel(int rows, int columns)
    : vt_(std::make_unique<Terminal>(rows, columns)), shown_(rows, columns) {
  vt_->callbacks.settermprop = [](VTermProp property, VTermValue* value, void* self) {
    if (property == VTERM_PROP_ALTSCREEN) static_cast<TerminalModel*>(self)->alternateActive_ = value->boolean;
    return 1;
  };
  // libvterm hands this pointer back to the callback, so the model must stay at one address.
  vterm_screen_set_callbacks(vt_->screen, &vt_->callbacks, this);
  vterm_screen_reset(vt_->screen, 1);
}

TerminalModel::~TerminalModel() = default;

void TerminalModel::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  vterm_input_write(vt_->vt, bytes.data(), bytes.size());
  // Emptying the replies here also lets cursorKeysApplication find nothing but its own key in the
  // output.
  vt_->drainOutput();
  stale_ = true;
}

const Screen& TerminalModel::screen() const {
  // The reference returned is to the cache, so its contents change when screen is called again
  // after more input.
  if (!stale_) return shown_;
  for (int r = 0; r < shown_.rows(); ++r) {
    for (int c = 0; c < shown_.columns(); ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vt_->screen, VTermPos{r, c}, &cell);
      shown_.at(r + 1, c + 1) = cellOf(cell);
    }
  }
  stale_ = false;
  return shown_;
}

int TerminalModel::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &pos);
  return pos.row + 1;
}

int TerminalModel::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &pos);
  return pos.col + 1;
}

bool TerminalModel::cursorKeysApplication() const {
  // Presses Up and looks at what libvterm would send: ESC O A in application mode, ESC [ A
  // otherwise. Draining takes the key out again, so the probe leaves nothing behind.
  vterm_keyboard_key(vt_->vt, VTERM_KEY_UP, VTERM_MOD_NONE);
  return vt_->drainOutput() == "\x1bOA";
}

}  // namespace zed::bench
