#include "menudata/toml_shield.h"

#include "basis/cp437.h"

namespace zed {

namespace {

// toml++ 3.3.0, the version Debian 12 ships, reaches an "unreachable" branch (undefined behaviour) when it
// asks whether a character of one of these ranges is whitespace, as it does for such a character outside a
// string (its table misses them: Cyrillic and Greek letters, CJK punctuation and the first kana, Arabic
// presentation forms). The parser therefore gets those characters as private-use stand-ins of plane 15,
// which it takes as any other character that is no whitespace, and every text that comes out of it gets
// them back.
struct ShieldedRange {
  char32_t first, last, standIn;  // standIn: the stand-in of `first`
};
constexpr ShieldedRange kShielded[] = {
    {0xA1, 0x499, 0xF0001},
    {0x2C5E, 0x2FFF, 0xF1000},
    {0x3001, 0x3057, 0xF2000},
    {0xFB26, 0xFEFE, 0xF3000},
};

char32_t standInOf(char32_t ch) {
  for (const ShieldedRange& r : kShielded)
    if (ch >= r.first && ch <= r.last) return ch - r.first + r.standIn;
  return ch;
}

// The character a stand-in stands for, or nullopt for a character that is no stand-in.
std::optional<char32_t> shieldedOf(char32_t ch) {
  for (const ShieldedRange& r : kShielded)
    if (ch >= r.standIn && ch <= r.standIn + (r.last - r.first)) return ch - r.standIn + r.first;
  return std::nullopt;
}

bool isStandIn(char32_t ch) { return shieldedOf(ch).has_value(); }

// `text` with each character put through `map`; bytes that are no UTF-8 pass unchanged, for the parser to
// report.
template <typename Map>
std::string mapped(std::string_view text, Map map) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (std::optional<char32_t> ch = nextUtf8(text, pos)) {
      appendUtf8(out, map(*ch));
    } else {
      out += text[pos++];
    }
  }
  return out;
}

// `text` with each shielded character replaced; nullopt, with the line in `line`, when the text holds a
// stand-in of its own.
}  // namespace

std::optional<std::string> shieldedForToml(std::string_view text, int& line) {
  line = 1;
  bool standIn = false;
  std::string out = mapped(text, [&](char32_t ch) {
    standIn = standIn || isStandIn(ch);
    if (ch == '\n' && !standIn) ++line;
    return standInOf(ch);
  });
  if (standIn) return std::nullopt;
  return out;
}

std::string unshieldedFromToml(std::string_view text) {
  return mapped(text, [](char32_t ch) { return shieldedOf(ch).value_or(ch); });
}

}  // namespace zed
