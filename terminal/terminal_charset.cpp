#include "terminal/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

#include "basis/cp437.h"

namespace zed {

namespace {

// A line-drawing character: the terminal's `acsc` key for its double form (0: none), for its single
// form, and the ASCII that stands in where the terminal has neither (ncurses' own stand-ins, so that the
// colour editor's blocks and markers still show as something, not as "?").
struct LineDrawing {
  char32_t ch;
  // singleKey is set in every row, as it indexes lineByte without a check for 0.
  char doubleKey, singleKey, ascii;
};

// The double-line keys are ncurses' (its WACS_D_ characters); terminals with double lines list them in acsc.
constexpr LineDrawing kLineDrawing[] = {
    {U'─', 0, 'q', '-'},   {U'│', 0, 'x', '|'},   {U'┌', 0, 'l', '+'},   {U'┐', 0, 'k', '+'},   {U'└', 0, 'm', '+'},
    {U'┘', 0, 'j', '+'},   {U'├', 0, 't', '+'},   {U'┤', 0, 'u', '+'},   {U'┬', 0, 'w', '+'},   {U'┴', 0, 'v', '+'},
    {U'┼', 0, 'n', '+'},   {U'═', 'R', 'q', '-'}, {U'║', 'Y', 'x', '|'}, {U'╔', 'C', 'l', '+'}, {U'╗', 'B', 'k', '+'},
    {U'╚', 'D', 'm', '+'}, {U'╝', 'A', 'j', '+'}, {U'╠', 'F', 't', '+'}, {U'╣', 'G', 'u', '+'}, {U'╦', 'I', 'w', '+'},
    {U'╩', 'H', 'v', '+'}, {U'╬', 'E', 'n', '+'}, {U'╒', 0, 'l', '+'},   {U'╓', 0, 'l', '+'},   {U'╕', 0, 'k', '+'},
    {U'╖', 0, 'k', '+'},   {U'╘', 0, 'm', '+'},   {U'╙', 0, 'm', '+'},   {U'╛', 0, 'j', '+'},   {U'╜', 0, 'j', '+'},
    {U'╞', 0, 't', '+'},   {U'╟', 0, 't', '+'},   {U'╡', 0, 'u', '+'},   {U'╢', 0, 'u', '+'},   {U'╤', 0, 'w', '+'},
    {U'╥', 0, 'w', '+'},   {U'╧', 0, 'v', '+'},   {U'╨', 0, 'v', '+'},   {U'╪', 0, 'n', '+'},   {U'╫', 0, 'n', '+'},
    {U'░', 0, 'a', ':'},   {U'▒', 0, 'a', ':'},   {U'▓', 0, 'a', ':'},   {U'█', 0, '0', '#'},   {U'°', 0, 'f', '\''},
    {U'±', 0, 'g', '#'},   {U'·', 0, '~', 'o'},   {U'∙', 0, '~', 'o'},   {U'•', 0, '~', 'o'},   {U'≤', 0, 'y', '<'},
    {U'≥', 0, 'z', '>'},   {U'π', 0, '{', '*'},   {U'£', 0, '}', 'f'},   {U'←', 0, ',', '<'},   {U'→', 0, '+', '>'},
    {U'↑', 0, '-', '^'},   {U'↓', 0, '.', 'v'},   {U'♦', 0, '`', '+'},   {U'►', 0, '+', '>'},   {U'◄', 0, ',', '<'},
    {U'▲', 0, '-', '^'},   {U'▼', 0, '.', 'v'},
};

bool printableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Copied first because strcasecmp needs a terminating null, which a string_view need not have.
bool isUtf8(std::string_view codeset) {
  std::string name(codeset);
  return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

// One character in the set of `cd`, when it is a single byte no terminal takes as a control code.
std::string encodeSafely(iconv_t cd, char32_t ch) {
  // Laid out low byte first whatever the host's order, to match the "UTF-32LE" the descriptor was
  // opened with.
  unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                         static_cast<unsigned char>(ch >> 16), static_cast<unsigned char>(ch >> 24)};
  char out[16];
  char* inp = reinterpret_cast<char*>(in);
  char* outp = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  // Returns the descriptor to its initial state, so nothing is left over from the character
  // before.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return "";
  // A set with shift states ends with the sequence that returns to its initial state.
  if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return "";
  // Counted after the closing sequence, so a character that needs shift bytes comes to more than
  // one and is refused. 0x80 to 0x9F are refused as control codes: KOI8-R has '─' at 0x80, so
  // there it goes to the line-drawing fallback.
  size_t n = sizeof out - outLeft;
  unsigned char b = static_cast<unsigned char>(out[0]);
  if (n != 1 || !(printableAscii(b) || b >= 0xA0)) return "";
  return std::string(1, out[0]);
}

}  // namespace

// Owns an open descriptor. It is created only after iconv_open succeeds, so the destructor never
// closes the -1 of a failure.
struct TerminalCharset::Converter {
  iconv_t cd;
  ~Converter() { iconv_close(cd); }
};

TerminalCharset::TerminalCharset(std::string_view codeset, const char* acsc, bool ambiguousWide)
    : utf8_(isUtf8(codeset)) {
  if (utf8_ && !ambiguousWide) {
    for (int code = 0; code < 256; ++code) {
      char32_t ch = code == 0 ? U' ' : cp437ToUnicode(static_cast<uint8_t>(code));
      appendUtf8(glyphs_[code].text, ch);
    }
    return;
  }

  std::string name(codeset);
  // In UTF-8 with wide ambiguous characters, nothing beyond ASCII is written as a character of the set.
  iconv_t out = utf8_ ? reinterpret_cast<iconv_t>(-1) : iconv_open(name.c_str(), "UTF-32LE");
  iconv_t in = utf8_ ? reinterpret_cast<iconv_t>(-1) : iconv_open("UTF-32LE", name.c_str());
  if (in != reinterpret_cast<iconv_t>(-1)) in_.reset(new Converter{in});

  // The terminal's line-drawing set: acsc pairs a key character with the byte the terminal shows it for.
  char lineByte[128] = {};
  if (acsc)
    for (size_t i = 0; acsc[i] && acsc[i + 1]; i += 2) {
      unsigned char key = static_cast<unsigned char>(acsc[i]), shown = static_cast<unsigned char>(acsc[i + 1]);
      if (key < 128 && printableAscii(shown)) lineByte[key] = static_cast<char>(shown);
    }

  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[code];
    if (printableAscii(static_cast<unsigned char>(code)) || code == 0 || code == 255) {
      g.text.assign(1, code == 0 || code == 255 ? ' ' : static_cast<char>(code));
      continue;
    }
    char32_t ch = cp437ToUnicode(static_cast<uint8_t>(code));
    if (out != reinterpret_cast<iconv_t>(-1)) g.text = encodeSafely(out, ch);
    if (!g.text.empty()) continue;
    g.text.assign(1, '?');
    for (const LineDrawing& line : kLineDrawing) {
      if (line.ch != ch) continue;
      char key = line.doubleKey && lineByte[static_cast<int>(line.doubleKey)] ? line.doubleKey : line.singleKey;
      if (char shown = lineByte[static_cast<int>(key)]) {
        g.text.assign(1, shown);
        g.lineDrawing = lineDrawing_ = true;
      } else {
        g.text.assign(1, line.ascii);
      }
      break;
    }
  }
  if (out != reinterpret_cast<iconv_t>(-1)) iconv_close(out);
}

// Defaulted here because Converter is a complete type only in this file, and destroying what in_
// owns needs that.
TerminalCharset::~TerminalCharset() = default;
TerminalCharset::TerminalCharset(TerminalCharset&&) noexcept = default;
TerminalCharset& TerminalCharset::operator=(TerminalCharset&&) noexcept = default;

// Answers for the locale in force, which is "C" until the program calls setlocale.
std::string TerminalCharset::localeCodeset() { return nl_langinfo(CODESET); }

// Reads one character from the front of `bytes` and reports how many bytes it took; the caller
// drops them. Though const, it changes the state of in_'s descriptor, so two threads must not call
// it on one object at once.
DecodedChar TerminalCharset::decode(std::string_view bytes) const {
  DecodedChar d;
  if (bytes.empty()) {
    d.status = DecodedChar::Incomplete;
    return d;
  }
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) return {DecodedChar::Complete, first, 1};

  if (utf8_) {
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF.
    size_t need = first >= 0xC2 && first <= 0xDF   ? 2
                  : first >= 0xE0 && first <= 0xEF ? 3
                  : first >= 0xF0 && first <= 0xF4 ? 4
                                                   : 0;
    if (need == 0) return d;
    // Checked before the length, so that E2 41 is refused at once instead of waiting for a third
    // byte.
    for (size_t i = 1; i < need && i < bytes.size(); ++i)
      if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return d;
    if (bytes.size() < need) {
      d.status = DecodedChar::Incomplete;
      return d;
    }
    // The lead byte ranges still admit sequences such as E0 80 80, an overlong form, so the result
    // of nextUtf8 decides.
    size_t pos = 0;
    if (auto ch = nextUtf8(bytes.substr(0, need), pos)) return {DecodedChar::Complete, *ch, need};
    return d;
  }

  if (!in_) return d;
  // The shortest run of bytes that makes one character.
  for (size_t n = 1; n <= bytes.size() && n <= 4; ++n) {
    char* inp = const_cast<char*>(bytes.data());
    unsigned char out[8];
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = n, outLeft = sizeof out;
    // Each try starts again from the first byte, so the state left by the shorter try must go.
    iconv(in_->cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(in_->cd, &inp, &inLeft, &outp, &outLeft);
    if (r == static_cast<size_t>(-1)) {
      // In EUC-JP, A4 alone gives EINVAL; the next try, with A4 A2, gives U+3042 and a length of
      // 2.
      if (errno == EINVAL) continue;  // a character still arriving
      return d;
    }
    // Exactly one UTF-32 unit is wanted; a shift sequence, which produces nothing, is refused
    // here.
    if (sizeof out - outLeft != 4) return d;
    char32_t ch = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
                  static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
    return {DecodedChar::Complete, ch, n};
  }
  // Every prefix tried was unfinished. Below four bytes more input may complete it; at four the
  // wait ends, so that input cannot stall.
  d.status = bytes.size() < 4 ? DecodedChar::Incomplete : DecodedChar::Invalid;
  return d;
}

}  // namespace zed
