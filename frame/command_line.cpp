#include "frame/command_line.h"

#include "frame/frame.h"

namespace zed {

namespace {

// Positions count from 1; a position past either end holds no character.
class Tail {
 public:
  explicit Tail(std::string_view text) : text_(text) {}
  long length() const { return static_cast<long>(text_.size()); }
  bool isBlank(long p) const { return p >= 1 && p <= length() && text_[p - 1] == ' '; }
  // The two characters at p are a slash and `letter` in either case.
  bool isSwitch(long p, char letter) const {
    if (p < 1 || p + 1 > length() || text_[p - 1] != '/') return false;
    char c = text_[p];
    return c == letter || c == letter - 'A' + 'a';
  }
  // Characters `from` up to `to` (inclusive); empty when the range is empty.
  std::string range(long from, long to) const {
    if (from < 1) from = 1;
    if (to > length()) to = length();
    if (from > to) return {};
    return std::string(text_.substr(from - 1, to - from + 1));
  }

 private:
  std::string_view text_;
};

// Scan state of a switch that takes an argument: its slash, and the first blank at or after its argument.
struct ArgumentSwitch {
  bool seen = false;
  long slash = 0;
  long blank = 0;  // 0 while pending

  void mark(long p) {
    seen = true;
    slash = p;
    blank = 0;
  }
  void noteBlank(const Tail& tail, long p) {
    if (seen && blank == 0 && tail.isBlank(p)) blank = p;
  }
  // The argument: from three after the slash up to the character before the blank, or to the end.
  std::string argument(const Tail& tail) const { return tail.range(slash + 3, blank != 0 ? blank - 1 : tail.length()); }
};

}  // namespace

std::string withoutLeadingBlanks(std::string_view tail) {
  size_t first = 0;
  while (first < tail.size() && tail[first] == ' ') ++first;
  return std::string(tail.substr(first));
}

CommandLineSettings scanCommandTail(std::string_view text, CommandLineSettings s) {
  Tail tail(text);
  if (tail.isSwitch(1, 'N')) {
    s.newMenuMode = 1;
    return s;
  }

  ArgumentSwitch e, y, sw;
  const long last = tail.length() - 1;  // fixed before the scan: the last character is never looked at
  for (long p = 1; p <= last; ++p) {
    if (tail.isSwitch(p, 'E')) {
      s.searchMode = 0;
      e.mark(p);
      p += 3;
    }
    if (tail.isSwitch(p, 'Y')) {
      s.searchMode = 0;
      y.mark(p);
      p += 3;
    }
    if (tail.isSwitch(p, 'S')) {
      sw.mark(p);
      p += 3;
    }
    if (tail.isSwitch(p, 'Z')) s.searchMode = -1;
    e.noteBlank(tail, p);
    y.noteBlank(tail, p);
    sw.noteBlank(tail, p);
  }

  if (sw.seen) s.menuName = sw.argument(tail);

  if (s.searchMode == 0) {
    if (e.seen) s.cmdDrive = tail.range(e.slash + 3, e.slash + 3) + ":";
    if (y.seen) {
      s.cmdDir = y.argument(tail);
      if (!s.cmdDir.empty() && s.cmdDir.back() == ' ') s.cmdDir.pop_back();
    }
    s.menuDir = e.seen ? s.cmdDrive + s.cmdDir : s.cmdDir;
  }
  return s;
}

void readCommandLine(Program& p) {
  CommandLineSettings start;
  start.searchMode = p.searchMode;
  start.menuName = p.menuName;
  start.cmdDrive = p.cmdDrive;
  start.cmdDir = p.cmdDir;
  start.menuDir = p.menuDir;
  CommandLineSettings s = scanCommandTail(withoutLeadingBlanks(p.con.dos().commandTail()), start);
  p.newMenuMode = s.newMenuMode;
  p.searchMode = s.searchMode;
  p.menuName = s.menuName;
  p.cmdDrive = s.cmdDrive;
  p.cmdDir = s.cmdDir;
  p.menuDir = s.menuDir;
}

}  // namespace zed
