/*
 * Turns a Menu into the bytes of a menu file and back, and holds the table of highlight colours.
 * Writer and reader share the order of a row's texts through rowTexts and use the same biases for
 * the colour bytes, so a change of layout must reach both. The signature and colours are read at
 * fixed offsets, while the rows follow one running offset and must be read in order from row 1.
 */
#include "menudata/menu.h"

#include <algorithm>

namespace zed {

namespace {

// Highlight colour sets 1-15: foreground on background (backgrounds 8-15 show as 0-7).
constexpr std::array<HighlightColors, 15> kHighlightSets = {{
    {14, 6},
    {15, 6},
    {10, 14},
    {11, 14},
    {14, 4},
    {13, 12},
    {11, 4},
    {11, 13},
    {10, 5},
    {7, 13},
    {14, 13},
    {4, 15},
    {0, 7},
    {11, 9},
    {1, 10},
}};

// A text's length is stored in one byte, which holds no more than 255.
constexpr size_t kMaxTextLength = 255;

char byteOf(int value) { return static_cast<char>(static_cast<unsigned char>(value & 0xFF)); }

// Byte i of `s` as 0-255; a byte missing from a short read counts as NUL.
int byteAt(const std::string& s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

// The texts of one row record in file order: left title, path, filename, then the right ones.
std::array<std::string*, 6> rowTexts(Menu& menu, int row) {
  // The pointers lead into `menu` itself, so they are good only while it lives.
  MenuItem& l = menu.item(row, 1);
  MenuItem& r = menu.item(row, 2);
  return {&l.title, &l.path, &l.filename, &r.title, &r.path, &r.filename};
}

}  // namespace

bool isHighlightSet(int set) { return set >= 1 && set <= static_cast<int>(kHighlightSets.size()); }

HighlightColors highlightColors(int set) {
  return isHighlightSet(set) ? kHighlightSets[set - 1] : HighlightColors{0, 0};
}

std::string encodeMenuFile(const Menu& menu) {
  std::string out(kMenuSignature, kSignatureLength);
  out += byteOf(menu.borderColor + kBorderBias);
  out += byteOf(menu.highlightSet + kHighlightSetBias);
  out += byteOf(menu.normalColor + kNormalBias);
  // Long texts are cut in place, so the work is done on a copy and the caller's menu stays whole.
  Menu copy = menu;
  for (int row = 1; row <= kItemRows; ++row) {
    std::array<std::string*, 6> texts = rowTexts(copy, row);
    out += byteOf(menu.item(row, 1).pauseAfter != 0 ? 1 : 0);
    out += byteOf(menu.item(row, 2).pauseAfter != 0 ? 1 : 0);
    // All six lengths come before the first text, and each text is cut before its length is
    // written, so the two agree.
    for (std::string* t : texts) {
      if (t->size() > kMaxTextLength) t->resize(kMaxTextLength);
      out += byteOf(static_cast<int>(t->size()));
    }
    for (std::string* t : texts) out += *t;
  }
  return out;
}

bool MenuFileReader::signatureMatches() {
  return readAt_(0, kSignatureLength) == std::string(kMenuSignature, kSignatureLength);
}

void MenuFileReader::readColours(Menu& menu) {
  std::string b = readAt_(kSignatureLength, 3);
  menu.borderColor = byteAt(b, 0) - kBorderBias;
  menu.highlightSet = byteAt(b, 1) - kHighlightSetBias;
  menu.normalColor = byteAt(b, 2) - kNormalBias;
}

void MenuFileReader::readRow(int row, Menu& menu, const OnTitle& onTitle) {
  std::string flags = readAt_(position_, 2);
  // The offset moves by the size asked for, not the size received, so a short read does not shift
  // later records.
  position_ += 2;
  if (byteAt(flags, 0) == 1) menu.item(row, 1).pauseAfter = 1;
  if (byteAt(flags, 1) == 1) menu.item(row, 2).pauseAfter = 1;

  std::string lengths = readAt_(position_, 6);
  position_ += 6;
  std::array<std::string*, 6> texts = rowTexts(menu, row);
  for (size_t i = 0; i < texts.size(); ++i) {
    int length = byteAt(lengths, i);
    // An empty text costs no read, leaves the field as it was and calls no onTitle.
    if (length == 0) continue;
    std::string text = readAt_(position_, length);
    position_ += length;
    text.resize(static_cast<size_t>(length), '\0');  // whatever the source gave, exactly `length` bytes
    *texts[i] = text;
    if (onTitle && (i == 0 || i == 3)) onTitle(row, i == 0 ? 1 : 2, text);
  }
}

std::optional<Menu> decodeMenuFile(const std::string& bytes) {
  MenuFileReader reader([&bytes](long offset, int count) {
    std::string piece(static_cast<size_t>(std::max(count, 0)), '\0');
    for (long i = 0; i < count; ++i) {
      long at = offset + i;
      if (at >= 0 && at < static_cast<long>(bytes.size())) piece[i] = bytes[at];
    }
    return piece;
  });
  if (!reader.signatureMatches()) return std::nullopt;
  Menu menu;
  reader.readColours(menu);
  // Each call starts where the one before it stopped.
  for (int row = 1; row <= kItemRows; ++row) reader.readRow(row, menu);
  return menu;
}

}  // namespace zed
