/*
 * Turns letters and key script names into the codes and key texts of the PC keyboard. Both lookups
 * ignore case and report an unknown key by an empty result, 0 or an empty text, rather than an
 * error.
 */
#include "basis/key_codes.h"

#include "basis/dos_text.h"

namespace zed::key {

int letterScanCode(char letter) {
  // Indexed by distance from 'A', in alphabet order though the codes follow the keyboard rows: M
  // is entry 12 and gives 50.
  static constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  char c = dostext::upper(letter);
  return c >= 'A' && c <= 'Z' ? kLetterScan[c - 'A'] : 0;
}

NamedKey byName(std::string_view name) {
  struct Name {
    const char* name;
    int scan;        // an extended key's scan code, or 0
    char character;  // an ordinary key's character
  };
  static constexpr Name kNames[] = {
      {"Up", scan::kUp, 0},      {"Down", scan::kDown, 0},  {"Left", scan::kLeft, 0}, {"Right", scan::kRight, 0},
      {"PgUp", scan::kPgUp, 0},  {"PgDn", scan::kPgDn, 0},  {"Home", scan::kHome, 0}, {"End", scan::kEnd, 0},
      {"Ins", scan::kInsert, 0}, {"Del", scan::kDelete, 0}, {"Enter", 0, '\r'},       {"Esc", 0, '\x1b'},
      {"Space", 0, ' '},         {"Backspace", 0, '\b'},    {"Tab", 0, '\t'},         {"F1", scan::kF1, 0},
      {"F2", scan::kF1 + 1, 0},  {"F3", scan::kF1 + 2, 0},  {"F4", scan::kF1 + 3, 0}, {"F5", scan::kF1 + 4, 0},
      {"F6", scan::kF1 + 5, 0},  {"F7", scan::kF1 + 6, 0},  {"F8", scan::kF1 + 7, 0}, {"F9", scan::kF1 + 8, 0},
      {"F10", scan::kF1 + 9, 0},
  };
  for (const Name& n : kNames) {
    if (!dostext::sameIgnoringCase(name, n.name)) continue;
    // A scan code of 0 marks an ordinary key, whose text is one character with no NUL in front.
    if (n.scan == 0) return {std::string(1, n.character), 0};
    return {extended(n.scan), n.scan == scan::kInsert ? keyflag::kInsert : uint8_t{0}};
  }
  return {};
}

}  // namespace zed::key
