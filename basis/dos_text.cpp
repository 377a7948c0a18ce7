/*
 * Compares, trims and splits text by DOS rules. Letters are folded through upper, so bytes outside
 * a-z compare as they are. The trimming and splitting functions return views into the caller's
 * text, which must outlive them.
 */
#include "basis/dos_text.h"

namespace zed {

namespace dostext {

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && sameIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
  // The length test comes first, as the subtraction would wrap for a tail longer than s.
  return s.size() >= tail.size() && sameIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

std::string_view trimLeft(std::string_view s, Blanks blank) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

std::string withoutTrailingBackslash(std::string_view dir) {
  if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
  return std::string(dir);
}

std::string_view trim(std::string_view s, Blanks blank) {
  s = trimLeft(s, blank);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s, Blanks blank) {
  std::vector<std::string_view> out;
  // trimLeft leaves a non-blank in front, so takeWord removes at least one character each time and
  // the loop ends without producing empty words.
  for (s = trimLeft(s, blank); !s.empty(); s = trimLeft(s, blank)) out.push_back(takeWord(s, blank));
  return out;
}

std::string_view takeWord(std::string_view& s, Blanks blank) {
  size_t end = 0;
  while (end < s.size() && !blank(s[end])) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

}  // namespace dostext

}  // namespace zed
