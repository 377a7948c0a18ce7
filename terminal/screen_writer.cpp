#include "terminal/screen_writer.h"

#include <algorithm>
#include <cstring>

#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these would clash with ordinary names.
#undef lines
#undef columns

namespace zed {

namespace {

// setf and setb number the colours as the PC does (1 blue, 4 red); setaf and setab as ANSI does.
int pcOrder(int colour) { return (colour & ~5) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

// Whether `text` uses only literal bytes, %i, %p1, %p2, %d and %% and has no padding: the cursor moves of
// most terminals, which are formatted here for a fraction of what the terminfo library's general
// interpreter costs.
bool simpleParameters(const char* text) {
  for (const char* c = text; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') return false;
    if (*c != '%') continue;
    ++c;
    if (*c == 'p' && (c[1] == '1' || c[1] == '2')) {
      ++c;
    } else if (*c != 'i' && *c != 'd' && *c != '%') {
      return false;
    }
  }
  return true;
}

std::string formatSimple(const char* text, int first, int second) {
  std::string out;
  int parameters[2] = {first, second};
  int stack[4], depth = 0;
  for (const char* c = text; *c; ++c) {
    if (*c != '%') {
      out.push_back(*c);
      continue;
    }
    switch (*++c) {
      case 'i':
        ++parameters[0];
        ++parameters[1];
        break;
      case 'p':
        ++c;
        if (depth < 4) stack[depth++] = parameters[*c - '1'];
        break;
      case 'd':
        out += std::to_string(depth > 0 ? stack[--depth] : 0);
        break;
      default:
        out.push_back(*c);
        break;
    }
  }
  return out;
}

std::string withParameters(const char* text, int first, int second = 0) {
  std::string out;
  if (!text) return out;
  if (simpleParameters(text)) return formatSimple(text, first, second);
  emit(out, tiparm(text, first, second));
  return out;
}

std::string plain(const char* text) {
  std::string out;
  emit(out, text);
  return out;
}

// Whether `text` holds `part` (both with their padding as they stand).
bool holds(const char* text, const char* part) { return text && part && std::strstr(text, part) != nullptr; }

}  // namespace

ScreenWriter::ScreenWriter()
    : cup_(capability("cup")),
      hpa_(capability("hpa")),
      vpa_(capability("vpa")),
      cuf_(capability("cuf")),
      cuf1_(capability("cuf1")),
      cr_(capability("cr")),
      ech_(capability("ech")),
      el_(capability("el")),
      ed_(capability("ed")),
      clear_(capability("clear")),
      sgr0_(capability("sgr0")),
      bold_(capability("bold")),
      blink_(capability("blink")),
      rev_(capability("rev")),
      foreground_(capability("setaf")),
      background_(capability("setab")),
      smacs_(capability("smacs")),
      rmacs_(capability("rmacs")),
      smam_(capability("smam")),
      rmam_(capability("rmam")),
      ich_(capability("ich")),
      ich1_(capability("ich1")),
      smir_(capability("smir")),
      rmir_(capability("rmir")) {
  decidePadding();
  if (!foreground_ || !background_) {
    foreground_ = capability("setf");
    background_ = capability("setb");
    pcColourOrder_ = foreground_ && background_;
  }
  // A string that is one character to show (cuf1 or setb as a space, in some descriptions) would show it:
  // it is not used. Only a string that computes its bytes (from "%") is formatted to see.
  auto controlFirst = [](const char* text) {
    const char* made = text && text[0] == '%' ? tiparm(text, 1, 1) : text;
    if (!made || !*made) return false;
    const unsigned char first = static_cast<unsigned char>(*made);
    return made[1] != '\0' || first < 0x20 || first >= 0x7f;
  };
  if (!controlFirst(foreground_) || !controlFirst(background_)) foreground_ = background_ = nullptr;
  for (const char** text :
       {&hpa_, &vpa_, &cuf_, &cuf1_, &cr_, &ech_, &el_, &ed_, &clear_, &ich_, &ich1_, &smir_, &rmir_})
    if (*text && !controlFirst(*text)) *text = nullptr;
  if (foreground_ && background_) depth_ = colourDepth(number("colors"));
  coloursKeepState_ =
      holds(foreground_, "%P") || holds(foreground_, "%g") || holds(background_, "%P") || holds(background_, "%g");
  // A string that is the reset itself (or the other half of the line-drawing set) turns nothing on.
  for (const char** attribute : {&bold_, &blink_, &rev_})
    if (*attribute && sgr0_ && std::strcmp(*attribute, sgr0_) == 0) *attribute = nullptr;
  if (smacs_ && rmacs_ && std::strcmp(smacs_, rmacs_) == 0) smacs_ = rmacs_ = nullptr;
  // Bold or blink that is reverse by another name would show in blanks, where the display takes it not
  // to: they are left out.
  for (const char** attribute : {&bold_, &blink_})
    if (*attribute && rev_ && std::strcmp(*attribute, rev_) == 0) *attribute = nullptr;
  noColourVideo_ = std::max(0, number("ncv"));
  attributesTakeACell_ = number("xmc") >= 0;
  erasesInColour_ = flag("bce");
  autoMargin_ = flag("am") && !flag("xenl");
  wrapWaits_ = flag("am") && flag("xenl");
  noMargin_ = !flag("am");
  lastCellScrolls_ = autoMargin_ && !(smam_ && rmam_);
  canInsert_ = ich_ || ich1_ || (smir_ && rmir_ && std::strcmp(smir_, rmir_) != 0);
  movesKeepAttributes_ = flag("msgr");
  // Without a way to turn them off again, attributes are never turned on.
  if (!sgr0_) bold_ = blink_ = rev_ = nullptr;
}

void ScreenWriter::setSize(int lines, int columns) {
  lines_ = lines;
  columns_ = columns;
}

std::string ScreenWriter::moveBytes(int row, int column) const {
  if (row == row_ && column == column_) return "";
  // Waiting to wrap at the margin, terminals differ in what a relative move does: cup says where.
  if (column_ >= columns_) return withParameters(cup_, row, column);
  if (column_ >= 0 && row == row_) {
    // Along the row: the left margin, one on, or the shorter of hpa and cuf (hpa is never longer than cup).
    if (column == 0 && cr_) return plain(cr_);
    if (column == column_ + 1 && cuf1_) return plain(cuf1_);
    std::string along = hpa_ ? withParameters(hpa_, column) : withParameters(cup_, row, column);
    if (column > column_ && cuf_) {
      std::string on = withParameters(cuf_, column - column_);
      if (on.size() < along.size()) along = std::move(on);
    }
    return along;
  }
  std::string best = withParameters(cup_, row, column);
  if (column_ == column && row_ >= 0 && vpa_) {
    std::string down = withParameters(vpa_, row);
    if (down.size() < best.size()) best = std::move(down);
  }
  return best;
}

void ScreenWriter::moveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  if (!movesKeepAttributes_) {
    // Where moves do not keep them, attributes, colours and the line-drawing set are off before a move.
    if (!penKnown_ || !(pen_ == TerminalStyle())) resetPen();
    setAlternate(false);
  }
  out_ += moveBytes(row, column);
  row_ = row;
  column_ = column;
}

void ScreenWriter::resetPen() {
  emit(out_, sgr0_);
  pen_ = TerminalStyle();
  penKnown_ = true;
  // sgr0 never turns the line-drawing set on; where it holds rmacs, it turns it off.
  if (holds(sgr0_, rmacs_))
    alternate_ = 0;
  else if (alternate_ == 1)
    alternate_ = -1;
}

TerminalStyle ScreenWriter::shownStyle(const TerminalStyle& wanted) const {
  // Attributes the terminal cannot show together with colours (ncv: 4 reverse, 8 blink, 32 bold) are left
  // out where colours are set; on some, bold itself is a colour.
  TerminalStyle style = wanted;
  if (attributesTakeACell_) style.bold = style.blink = style.reverse = false;
  if (style.foreground >= 0) {
    if (noColourVideo_ & 4) style.reverse = false;
    if (noColourVideo_ & 8) style.blink = false;
    if (noColourVideo_ & 32) style.bold = false;
  }
  if (!bold_) style.bold = false;
  if (!blink_) style.blink = false;
  if (!rev_) style.reverse = false;
  return style;
}

void ScreenWriter::setStyle(const TerminalStyle& wanted) {
  const TerminalStyle style = shownStyle(wanted);
  if (penKnown_ && style == pen_) return;
  const bool dropped = (pen_.bold && !style.bold) || (pen_.blink && !style.blink) || (pen_.reverse && !style.reverse) ||
                       (pen_.foreground >= 0 && style.foreground < 0) || (pen_.background >= 0 && style.background < 0);
  if (!penKnown_ || dropped) resetPen();
  if (style.bold && !pen_.bold) emit(out_, bold_);
  if (style.blink && !pen_.blink) emit(out_, blink_);
  if (style.reverse && !pen_.reverse) emit(out_, rev_);
  if (style.foreground >= 0 && style.foreground != pen_.foreground)
    out_ += colour(foreground_, foregrounds_, style.foreground);
  if (style.background >= 0 && style.background != pen_.background)
    out_ += colour(background_, backgrounds_, style.background);
  pen_ = style;
}

const std::string& ScreenWriter::colour(const char* text, std::string (&made)[16], int colour) {
  std::string& bytes = made[colour & 15];
  // A string that keeps values in the library's variables (%P, %g) may differ from one use to the next.
  if (bytes.empty() || coloursKeepState_)
    bytes = withParameters(text, pcColourOrder_ ? pcOrder(colour & 15) : colour & 15);
  return bytes;
}

bool ScreenWriter::canErase() const {
  return penKnown_ && !pen_.reverse && (erasesInColour_ || (pen_.foreground < 0 && pen_.background < 0));
}

void ScreenWriter::setAlternate(bool on) {
  if (alternate_ == (on ? 1 : 0)) return;
  if (on ? !smacs_ : !rmacs_) return;
  emit(out_, on ? smacs_ : rmacs_);
  alternate_ = on ? 1 : 0;
}

void ScreenWriter::put(const std::string& text, bool lineDrawing) {
  setAlternate(lineDrawing);
  const bool lastCell = row_ == lines_ - 1 && column_ == columns_ - 1;
  if (lastCell && autoMargin_) emit(out_, rmam_);
  out_ += text;
  if (lastCell && autoMargin_) emit(out_, smam_);
  if (column_ < 0 || row_ < 0) {
    row_ = column_ = -1;
    return;
  }
  if (column_ >= columns_) {  // written while waiting to wrap: where that went is not followed
    row_ = column_ = -1;
    return;
  }
  if (++column_ < columns_) return;
  if (noMargin_) {
    column_ = columns_ - 1;
  } else if (wrapWaits_) {
    column_ = columns_;  // on the last column, waiting to wrap
  } else if (lastCell && !(rmam_ && smam_)) {
    row_ = column_ = -1;  // scrolled
  } else if (lastCell) {
    column_ = columns_ - 1;  // the margins were off
  } else {
    ++row_;
    column_ = 0;
    // The wrap was a move: where moves do not keep attributes, they are off after it.
    if (!movesKeepAttributes_ && !(pen_ == TerminalStyle())) resetPen();
  }
}

void ScreenWriter::putCorner(const std::string& text, bool lineDrawing, const TerminalStyle& style,
                             const std::string& beforeText, bool beforeLineDrawing, const TerminalStyle& beforeStyle) {
  const int row = lines_ - 1, column = columns_ - 1;
  if (!lastCellScrolls_ || column < 1) {
    moveTo(row, column);
    setStyle(style);
    put(text, lineDrawing);
    return;
  }
  moveTo(row, column - 1);
  setStyle(style);
  put(text, lineDrawing);
  moveTo(row, column - 1);
  setStyle(beforeStyle);
  setAlternate(beforeLineDrawing);
  if (ich_) {
    out_ += withParameters(ich_, 1);
    out_ += beforeText;
  } else if (smir_ && rmir_ && std::strcmp(smir_, rmir_) != 0) {
    emit(out_, smir_);
    out_ += beforeText;
    emit(out_, rmir_);
  } else {
    emit(out_, ich1_);
    out_ += beforeText;
  }
  column_ = column;
}

void ScreenWriter::rest() {
  if (erasesInColour_ && !attributesTakeACell_ && penKnown_ && !(pen_ == TerminalStyle())) resetPen();
}

void ScreenWriter::normal() {
  if (!penKnown_ || !(pen_ == TerminalStyle())) resetPen();
  setAlternate(false);
}

bool ScreenWriter::erase(int cells, bool toLineEnd) {
  if (toLineEnd && el_) {
    emit(out_, el_);
    return true;
  }
  if (!ech_) return false;
  out_ += withParameters(ech_, cells);
  return true;
}

bool ScreenWriter::clear(const TerminalStyle& style) {
  if (!clear_ && !ed_) return false;
  setStyle(style);
  if (clear_) {
    emit(out_, clear_);
  } else {
    out_ += withParameters(cup_, 0, 0);
    emit(out_, ed_);
  }
  row_ = column_ = 0;
  return true;
}

void ScreenWriter::send(const char* name) { emit(out_, capability(name)); }

void ScreenWriter::sendOpaque(const std::string& bytes) {
  out_ += bytes;
  forget();
}

void ScreenWriter::forget() {
  row_ = column_ = -1;
  penKnown_ = false;
  alternate_ = -1;
}

std::string ScreenWriter::take() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

}  // namespace zed
