/*
 * Builds a table from byte sequences to screen actions out of the current terminal description,
 * then reads a program's output against it and keeps the grid of cells that output would leave.
 * The constructor expands the capabilities into patterns, and feed looks them up at each position,
 * handing a match to apply and other printable bytes to write. Cursor, pen, insert mode,
 * line-drawing set and pending wrap are shared state, so the result depends on the order of the
 * bytes. Breaches of the description's rules are noted as faults, and reading goes on after them.
 */
#include "testsupport/description_screen.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

// The macro must be set before curses.h to have effect. term.h defines lines and columns as
// macros, which would rewrite identifiers such as the constructor's parameter columns, so both are
// undefined straight after it.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace zed::test {

namespace {

const char* stringOf(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives a null pointer for an absent capability and (char*)-1 for a name that is no
  // string capability; both become nullptr here, so callers need one test.
  return s && s != reinterpret_cast<const char*>(-1) ? s : nullptr;
}

// A capability's bytes without its delays ($<5>): the delays become NULs, which the model drops.
std::string withoutDelays(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      if (const char* end = std::strchr(c, '>')) {
        // The loop's own step then passes the '>'. A "$<" with no '>' after it is no delay and is
        // kept as ordinary text.
        c = end;
        continue;
      }
    }
    out.push_back(*c);
  }
  return out;
}

// PC colour order (setf, setb) to ANSI order, and back: the same exchange of 1 and 4.
int exchanged(int colour) { return (colour & ~5) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

}  // namespace

DescriptionScreen::DescriptionScreen(int rows, int columns, bool utf8)
    : rows_(rows), columns_(columns), utf8_(utf8), cells_(static_cast<size_t>(rows * columns)) {
  // tigetflag gives -1 for a name that is no boolean capability, so only a value above 0 counts as
  // set.
  am_ = tigetflag("am") > 0;
  xenl_ = tigetflag("xenl") > 0;
  bce_ = tigetflag("bce") > 0;
  msgr_ = tigetflag("msgr") > 0;
  mir_ = tigetflag("mir") > 0;
  // The first capability of a meaning wins where two have the same bytes.
  const int most = std::max(rows, columns) + 40;
  addFormatted("cup", Act::Move, most);
  addFormatted("hpa", Act::Column, most);
  addFormatted("vpa", Act::Row, most);
  // Counts start at 1 here, as for ech and ich. On a screen of 24 x 80, most is 120, so the counts
  // 1 to 120 are known.
  addFormatted("cuf", Act::Right, most, 1);
  add("cuf1", Act::Right1);
  add("cr", Act::Return);
  add("el", Act::EraseLine);
  addFormatted("ech", Act::EraseCells, most, 1);
  add("clear", Act::Clear);  // before ed: where they are the same bytes, they clear the whole screen
  add("ed", Act::EraseBelow);
  addFormatted("ich", Act::Insert, most, 1);
  add("ich1", Act::Insert1);
  add("sgr0", Act::Reset);
  // The setaf pair is used only when both of its strings exist; otherwise both colours come from
  // setf and setb, so the two number orders are not mixed.
  const bool ansi = stringOf("setaf") && stringOf("setab");
  const char* foreground = ansi ? "setaf" : "setf";
  const char* background = ansi ? "setab" : "setb";
  for (const char* name : {foreground, background})
    if (const char* text = stringOf(name))
      coloursKeepState_ = coloursKeepState_ || std::strstr(text, "%P") || std::strstr(text, "%g");
  // A missing colour count is negative and becomes 0, which adds no colour patterns. Above 16
  // colours only the first 16 are known.
  const int colours = std::clamp(tigetnum("colors"), 0, 16);
  addFormatted(foreground, Act::Foreground, colours);
  addFormatted(background, Act::Background, colours);
  // After the colours: an attribute string that is a colour's (bold as yellow) sets that colour.
  add("bold", Act::Attributes, 1);
  add("blink", Act::Attributes, 2);
  add("rev", Act::Attributes, 4);
  // The patterns hold the parameter given to setf or setb, which is in PC order, while cells hold
  // ANSI numbers. PC colour 3 (binary 011) becomes 6 (110), and 2 stays 2.
  if (!ansi)
    for (auto& [bytes, action] : patterns_)
      if (action.act == Act::Foreground || action.act == Act::Background) action.first = exchanged(action.first);
  const char* attributeNames[3] = {"bold", "blink", "rev"};
  // Where bold and rev have the same bytes, add has merged them into one action with the bits 1 |
  // 4 = 5, and both attributes are then read as 5.
  for (int k = 0; k < 3; ++k)
    if (const char* text = stringOf(attributeNames[k])) {
      auto it = patterns_.find(withoutDelays(text));
      if (it != patterns_.end() && it->second.act == Act::Attributes) attributesRead_[k] = it->second.first;
    }
  for (int colour = 0; colour < 16; ++colour) {
    foregroundRead_[colour] = backgroundRead_[colour] = colour;
    if (colour >= colours) continue;
    // Each colour is made into bytes just as a writer would make them and looked up. If colours 3
    // and 11 give the same bytes, the table kept the entry for 3, so both read as 3. Colours
    // beyond the description's count read as themselves.
    for (auto [name, read] : {std::pair{foreground, foregroundRead_}, std::pair{background, backgroundRead_}}) {
      const char* text = stringOf(name);
      const char* made = text ? tiparm(text, ansi ? colour : exchanged(colour)) : nullptr;
      if (!made) continue;
      auto it = patterns_.find(withoutDelays(made));
      if (it != patterns_.end() && (it->second.act == Act::Foreground || it->second.act == Act::Background))
        read[colour] = it->second.first;
    }
  }
  // A line-drawing set whose way in is its way out cannot be followed: neither is read.
  const char *smacs = stringOf("smacs"), *rmacs = stringOf("rmacs");
  if (!smacs || !rmacs || std::strcmp(smacs, rmacs) != 0) {
    add("smacs", Act::AltOn);
    add("rmacs", Act::AltOff);
  } else {
    add("rmacs", Act::Nothing);
  }
  add("smam", Act::MarginsOn);
  add("rmam", Act::MarginsOff);
  add("smir", Act::InsertOn);
  add("rmir", Act::InsertOff);
  // These change nothing in the grid, but must be known, or feed would fault their control bytes
  // and write the rest as text.
  for (const char* name : {"smcup", "rmcup", "civis", "cnorm", "enacs", "smkx", "rmkx"}) add(name, Act::Nothing);
  if (const char* s = stringOf("pad")) padChar_ = s[0];
  if (const char* s = stringOf("sgr0")) resetBytes_ = withoutDelays(s);
  if (const char* s = stringOf("rmacs")) altOffBytes_ = withoutDelays(s);
  // One character to show is that character on the terminal, whatever the description calls it (cuf1 or
  // setb as a space).
  for (auto it = patterns_.begin(); it != patterns_.end();) {
    const unsigned char first = static_cast<unsigned char>(it->first[0]);
    it = it->first.size() == 1 && first >= 0x20 && first < 0x7f ? patterns_.erase(it) : std::next(it);
  }
  // Longest first, so that a pattern which begins another does not cut it short: with rmacs as ESC
  // ( B and sgr0 as ESC ( B ESC [ m, the whole sgr0 must be read as the reset.
  std::set<size_t, std::greater<>> lengths;
  for (const auto& [bytes, action] : patterns_) {
    lengths.insert(bytes.size());
    startsPattern_[static_cast<unsigned char>(bytes[0])] = true;
  }
  lengths_.assign(lengths.begin(), lengths.end());
}

void DescriptionScreen::add(const char* capability, Act act, int first) {
  const char* s = stringOf(capability);
  if (!s) return;
  std::string bytes = withoutDelays(s);
  if (bytes.empty()) return;
  // emplace leaves an existing entry alone, which is what makes the order of the calls in the
  // constructor decide between equal strings.
  auto [it, added] = patterns_.emplace(bytes, Action{act, first});
  // Attributes of the same bytes are one: the terminal turns on all of them.
  if (!added && act == Act::Attributes && it->second.act == Act::Attributes) it->second.first |= first;
}

void DescriptionScreen::attributesAsRead(DescriptionCell& cell) const {
  // With bold and rev sharing bytes (5 each), a cell that is only bold comes out both bold and
  // reverse, as the pen would after those bytes.
  const int mask = (cell.bold ? attributesRead_[0] : 0) | (cell.blink ? attributesRead_[1] : 0) |
                   (cell.reverse ? attributesRead_[2] : 0);
  cell.bold = mask & 1;
  cell.blink = mask & 2;
  cell.reverse = mask & 4;
}

// Negative means the terminal's own colour and passes unchanged; the mask keeps other values
// inside the table of 16.
int DescriptionScreen::foregroundAsRead(int colour) const { return colour < 0 ? colour : foregroundRead_[colour & 15]; }
int DescriptionScreen::backgroundAsRead(int colour) const { return colour < 0 ? colour : backgroundRead_[colour & 15]; }

void DescriptionScreen::addFormatted(const char* capability, Act act, int count, int offset) {
  const size_t before = patterns_.size();
  const char* s = stringOf(capability);
  if (!s) return;
  // For a move the count passed in is replaced: 24 x 80 gives rows 0 to 25 and columns 0 to 81,
  // which is 26 * 82 = 2132 strings.
  if (act == Act::Move) count = rows_ + 2;  // and a row and a column more for the change of size
  for (int first = offset; first < count + offset; ++first) {
    if (act == Act::Move) {
      for (int second = 0; second < columns_ + 2; ++second) {
        const char* made = tiparm(s, first, second);
        if (made && *made) patterns_.emplace(withoutDelays(made), Action{act, first, second});
      }
    } else if (const char* made = tiparm(s, first)) {
      if (*made) patterns_.emplace(withoutDelays(made), Action{act, first});
    }
  }
  // Equal strings are stored once, so fewer new patterns than positions means that some positions
  // share their bytes.
  if (act == Act::Move && patterns_.size() - before < static_cast<size_t>(count * (columns_ + 2))) everyCell_ = false;
}

void DescriptionScreen::fault(const std::string& what, size_t at) {
  // Only the first 20 faults are kept, so one early mistake cannot flood the list.
  if (faults_.size() < 20) faults_.push_back(what + " at byte " + std::to_string(at));
}

bool DescriptionScreen::penNormal() const { return !alternate_ && penPlain(); }

bool DescriptionScreen::penPlain() const {
  return pen_.foreground < 0 && pen_.background < 0 && !pen_.bold && !pen_.blink && !pen_.reverse;
}

// Each call must hold whole sequences and whole characters: nothing left unfinished at the end is
// carried into the next call. Offsets in faults count bytes after the padding has been dropped.
void DescriptionScreen::feed(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size());
  for (char c : bytes)
    if (c != '\0' && c != padChar_) s.push_back(c);  // padding
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = fed_ + i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    bool matched = false;
    if (startsPattern_[c]) {
      for (size_t length : lengths_) {
        if (i + length > s.size()) continue;
        auto it = patterns_.find(std::string_view(s).substr(i, length));
        if (it == patterns_.end()) continue;
        apply(it->second, at);
        // A reset leaves the line-drawing set only if the sgr0 string contains the bytes of rmacs;
        // apply cannot see the bytes, so it is settled here.
        if (it->second.act == Act::Reset && !altOffBytes_.empty() && it->first.find(altOffBytes_) != std::string::npos)
          alternate_ = false;
        i += length;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    // Only this one byte is skipped. The rest of an unknown escape sequence is then read as
    // further patterns or as characters in the grid.
    if (c < 0x20 || c == 0x7f) {
      fault("a control byte that is no capability (" + std::to_string(c) + ")", at);
      ++i;
      continue;
    }
    size_t length = 1;
    // The lead byte gives the length: 0xc3 means 2 bytes, 0xe2 means 3, 0xf0 means 4. Each
    // character takes one cell, whatever its width.
    if (utf8_ && c >= 0xc0) length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    write(std::string_view(s).substr(i, std::min(length, s.size() - i)), at);
    i += length;
  }
  fed_ += s.size();
}

// Only notes faults; the caller makes the move all the same.
void DescriptionScreen::beforeMove(size_t at) {
  if (insertMode_ && !mir_) fault("a move in insert mode", at);
  if (!msgr_ && !penNormal()) fault("a move with attributes, colours or the line-drawing set on, without msgr", at);
}

void DescriptionScreen::blank(int row, int from, int to) {
  DescriptionCell b;
  if (bce_) {
    b.foreground = pen_.foreground;
    b.background = pen_.background;
  }
  for (int c = std::max(0, from); c < std::min(to, columns_); ++c) cell(row, c) = b;
}

void DescriptionScreen::scrollUp(size_t at) {
  fault("the screen scrolled", at);
  // The top row goes round to the bottom and is blanked there, while the cursor's row stays as it
  // is.
  std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
  blank(rows_ - 1, 0, columns_);
}

void DescriptionScreen::apply(const Action& a, size_t at) {
  auto eraseChecks = [&] {
    if (pen_.reverse) fault("an erase with reverse on", at);
    if (!bce_ && (pen_.foreground >= 0 || pen_.background >= 0))
      fault("an erase in colours where the terminal erases in its own", at);
  };
  switch (a.act) {
    case Act::Move:
      beforeMove(at);
      // Patterns reach past the screen, and may come from a larger size before a resize, so
      // targets are held to the last row and column.
      row_ = std::min(a.first, rows_ - 1);
      column_ = std::min(a.second, columns_ - 1);
      waiting_ = false;
      break;
    case Act::Column:
      beforeMove(at);
      if (waiting_) fault("a column move while waiting to wrap", at);
      column_ = std::min(a.first, columns_ - 1);
      waiting_ = false;
      break;
    case Act::Row:
      beforeMove(at);
      if (waiting_) fault("a row move while waiting to wrap", at);
      row_ = std::min(a.first, rows_ - 1);
      waiting_ = false;
      break;
    case Act::Right:
    case Act::Right1:
      beforeMove(at);
      if (waiting_) fault("a move on while waiting to wrap", at);
      column_ = std::min(column_ + (a.act == Act::Right ? a.first : 1), columns_ - 1);
      waiting_ = false;
      break;
    case Act::Return:
      beforeMove(at);
      if (waiting_) fault("a return while waiting to wrap", at);
      column_ = 0;
      waiting_ = false;
      break;
    case Act::EraseLine:
      eraseChecks();
      blank(row_, column_, columns_);
      break;
    case Act::EraseCells:
      eraseChecks();
      blank(row_, column_, column_ + a.first);
      break;
    case Act::EraseBelow:
      eraseChecks();
      blank(row_, column_, columns_);
      for (int r = row_ + 1; r < rows_; ++r) blank(r, 0, columns_);
      break;
    case Act::Clear:
      eraseChecks();
      for (int r = 0; r < rows_; ++r) blank(r, 0, columns_);
      row_ = column_ = 0;
      waiting_ = false;
      break;
    case Act::Insert:
    case Act::Insert1: {
      const int n = a.act == Act::Insert ? a.first : 1;
      for (int k = 0; k < n; ++k) {
        // Copied from the right edge leftwards, so that no cell is overwritten before it has
        // moved; the last column's cell is lost each time.
        for (int c = columns_ - 1; c > column_; --c) cell(row_, c) = cell(row_, c - 1);
        blank(row_, column_, column_ + 1);
      }
      break;
    }
    case Act::Reset:
      pen_ = DescriptionCell();
      break;
    case Act::Attributes:
      // Attributes add up; only a reset turns them off.
      pen_.bold = pen_.bold || (a.first & 1);
      pen_.blink = pen_.blink || (a.first & 2);
      pen_.reverse = pen_.reverse || (a.first & 4);
      break;
    case Act::Foreground:
      pen_.foreground = a.first;
      break;
    case Act::Background:
      pen_.background = a.first;
      break;
    case Act::AltOn:
      alternate_ = true;
      break;
    case Act::AltOff:
      alternate_ = false;
      break;
    case Act::MarginsOn:
      marginsOff_ = false;
      break;
    case Act::MarginsOff:
      marginsOff_ = true;
      break;
    case Act::InsertOn:
      insertMode_ = true;
      break;
    case Act::InsertOff:
      insertMode_ = false;
      break;
    case Act::Nothing:
      break;
  }
}

void DescriptionScreen::write(std::string_view text, size_t at) {
  if (waiting_) {  // the wrap that waited happens now
    waiting_ = false;
    column_ = 0;
    if (row_ == rows_ - 1)
      scrollUp(at);
    else
      ++row_;
  }
  if (insertMode_)
    for (int c = columns_ - 1; c > column_; --c) cell(row_, c) = cell(row_, c - 1);
  DescriptionCell& target = cell(row_, column_);
  target = pen_;
  target.text = std::string(text);
  target.lineDrawing = alternate_;
  if (column_ < columns_ - 1) {
    ++column_;
    return;
  }
  // Without automatic margins the cursor stays on the last column, and the next character replaces
  // this one.
  if (!am_ || marginsOff_) return;
  if (xenl_) {
    waiting_ = true;
    return;
  }
  // Without xenl the wrap comes at once, so a character in the bottom right cell scrolls the
  // screen by itself.
  column_ = 0;
  if (row_ == rows_ - 1)
    scrollUp(at);
  else
    ++row_;
}

// The patterns are not made again, so cursor addressing reaches at most two rows and two columns
// beyond the size given to the constructor.
void DescriptionScreen::resize(int rows, int columns) {
  std::vector<DescriptionCell> cells(static_cast<size_t>(rows * columns));
  DescriptionCell filled;
  if (bce_) {
    filled.foreground = pen_.foreground;
    filled.background = pen_.background;
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      cells[static_cast<size_t>(r * columns + c)] = r < rows_ && c < columns_ ? at(r, c) : filled;
  // The old sizes must stand until the copy is done, because at() finds the old cells with them.
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(cells);
  row_ = std::min(row_, rows_ - 1);
  column_ = std::min(column_, columns_ - 1);
}

}  // namespace zed::test
