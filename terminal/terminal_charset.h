// The terminal's character set, as the locale names it (nl_langinfo(CODESET) after setlocale(LC_CTYPE, "")),
// and code page 437. UTF-8 shows every code page 437 character as itself. Any other set shows the characters
// it holds in its own bytes, the line and box characters through the terminal's line-drawing set (its
// terminfo `acsc` pairs; double lines as single ones where the terminal has no double ones), and anything
// else as "?". No byte that a terminal may take as a control code is ever part of a glyph: outside UTF-8,
// only printable ASCII and single bytes from 0xA0 up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zed {

// What the terminal is sent for one code page 437 character.
struct Glyph {
  std::string text;          // bytes in the terminal's set; with lineDrawing, the one line-drawing character
  bool lineDrawing = false;  // to be written between smacs and rmacs (ncurses: A_ALTCHARSET)
  bool operator==(const Glyph&) const = default;
};

// The first character of some bytes typed on the terminal.
struct DecodedChar {
  enum Status { Complete, Incomplete, Invalid };
  Status status = Invalid;  // Incomplete: more bytes may complete it; Invalid: the first byte is no character
  char32_t ch = 0;          // with Complete: the Unicode character
  size_t length = 0;        // with Complete: the bytes it took
};

class TerminalCharset {
 public:
  // `codeset` as nl_langinfo(CODESET) gives it; `acsc` the terminal's line-drawing pairs (nullptr: none).
  // `ambiguousWide`: the terminal draws the characters of ambiguous width (box and block characters,
  // accented and Greek letters: all of code page 437 beyond ASCII) two cells wide, as some are set to; in
  // UTF-8 they are then shown as outside it, one cell each: ASCII, the line-drawing set, stand-ins, "?".
  explicit TerminalCharset(std::string_view codeset, const char* acsc = nullptr, bool ambiguousWide = false);
  ~TerminalCharset();
  TerminalCharset(TerminalCharset&&) noexcept;
  TerminalCharset& operator=(TerminalCharset&&) noexcept;

  // The set of the locale's character type as it stands now.
  static std::string localeCodeset();

  bool utf8() const { return utf8_; }
  // Some glyph is of the line-drawing set (the terminal is to enable it, enacs).
  bool usesLineDrawing() const { return lineDrawing_; }

  // What shows code page 437 code `code` (0 and 255 are blanks).
  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }

  // The first character of `bytes`, sent in this set; an ASCII byte (control codes and ESC included) is
  // always a character of its own.
  DecodedChar decode(std::string_view bytes) const;

 private:
  bool utf8_ = false;
  bool lineDrawing_ = false;
  Glyph glyphs_[256];
  struct Converter;
  std::unique_ptr<Converter> in_;  // this set to Unicode, outside UTF-8
};

}  // namespace zed
