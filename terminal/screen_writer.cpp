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
      rmam_(capability("rmam")) {
  if (!foreground_ || !background_) {
    foreground_ = capability("setf");
    background_ = capability("setb");
    pcColourOrder_ = foreground_ && background_;
  }
  if (foreground_ && background_) depth_ = colourDepth(number("colors"));
  noColourVideo_ = std::max(0, number("ncv"));
  attributesTakeACell_ = number("xmc") >= 0;
  erasesInColour_ = flag("bce");
  autoMargin_ = flag("am") && !flag("xenl");
  lastCellScrolls_ = autoMargin_ && !(smam_ && rmam_);
}

void ScreenWriter::setSize(int lines, int columns) {
  lines_ = lines;
  columns_ = columns;
}

std::string ScreenWriter::moveBytes(int row, int column) const {
  if (row == row_ && column == column_) return "";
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

void ScreenWriter::setStyle(const TerminalStyle& wanted) {
  // Attributes the terminal cannot show together with colours (ncv: 4 reverse, 8 blink, 32 bold) are left
  // out where colours are set; on some, bold itself is a colour.
  TerminalStyle style = wanted;
  if (attributesTakeACell_) style.bold = style.blink = style.reverse = false;
  if (style.foreground >= 0) {
    if (noColourVideo_ & 4) style.reverse = false;
    if (noColourVideo_ & 8) style.blink = false;
    if (noColourVideo_ & 32) style.bold = false;
  }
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
  if (bytes.empty()) bytes = withParameters(text, pcColourOrder_ ? pcOrder(colour & 15) : colour & 15);
  return bytes;
}

void ScreenWriter::setAlternate(bool on) {
  if (alternate_ == (on ? 1 : 0)) return;
  if (on && !smacs_) return;
  emit(out_, on ? smacs_ : rmacs_);
  alternate_ = on ? 1 : 0;
}

void ScreenWriter::put(const std::string& text, bool lineDrawing) {
  setAlternate(lineDrawing);
  const bool lastCell = row_ == lines_ - 1 && column_ == columns_ - 1;
  if (lastCell && autoMargin_) emit(out_, rmam_);
  out_ += text;
  if (lastCell && autoMargin_) emit(out_, smam_);
  if (column_ >= 0) ++column_;
  // At the right margin the cursor waits to wrap, or has wrapped: only a move with its place says where.
  if (column_ < 0 || column_ >= columns_) row_ = column_ = -1;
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
