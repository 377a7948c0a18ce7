// The menu: twenty items in ten rows of two columns, its colours, and the one reader and writer of the
// menu file format.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace zed {

struct MenuItem {
  std::string title;
  std::string path;      // drive and directory the item runs in
  std::string filename;  // the program to run
  int pauseAfter = 0;    // 1: wait for the space bar after the program has run

  bool operator==(const MenuItem&) const = default;
};

constexpr int kItemRows = 10;
constexpr int kItemColumns = 2;

struct Menu {
  // items[row - 1][column - 1], rows 1-10 from the top, column 1 left, 2 right.
  std::array<std::array<MenuItem, kItemColumns>, kItemRows> items;  // MenuItem starts empty
  int borderColor = 0;
  int normalColor = 0;
  int highlightSet = 0;

  MenuItem& item(int row, int column) { return items[row - 1][column - 1]; }
  const MenuItem& item(int row, int column) const { return items[row - 1][column - 1]; }
  bool operator==(const Menu&) const = default;
};

// An empty menu in the colours a new menu starts in: border 7, normal 3, highlight set 14.
inline Menu newMenu() {
  Menu m;
  m.borderColor = 7;
  m.normalColor = 3;
  m.highlightSet = 14;
  return m;
}

// Item number 1-20 of row 1-10, column 1-2.
constexpr int itemNumber(int row, int column) { return 2 * (row - 1) + column; }

struct HighlightColors {
  int foreground;
  int background;
};

// The highlight colour sets 1-15.
bool isHighlightSet(int set);
HighlightColors highlightColors(int set);  // set must be 1-15

// Menu file layout.
inline constexpr char kMenuSignature[] = "ZDMENU_BP6";  // ten bytes, no terminator in the file
constexpr int kSignatureLength = 10;
constexpr int kBorderBias = 50, kNormalBias = 50, kHighlightSetBias = 51;
constexpr int kHeaderLength = 13;
constexpr int kEmptyMenuFileLength = 93;
inline constexpr char kMenuFileExtension[] = ".ZDL";

// The bytes a path or file name never holds: each is written into a line of its own in the launch batch,
// which a NUL, a line feed, a carriage return or an end-of-file mark (26) would break.
constexpr bool breaksBatchLine(unsigned char code) { return code == 0 || code == 10 || code == 13 || code == 26; }

// The bytes of a menu file for `menu` (texts of up to 255 bytes; longer texts are cut to 255).
std::string encodeMenuFile(const Menu& menu);

// The menu file reader. Reads in the file's own order and in small pieces at explicit offsets, so the
// loader can draw each title as soon as it has been read: the 10 signature bytes, the 3 colour bytes,
// then per item row 2 flag bytes, 6 length bytes and each non-empty text. It only ever sets values.
class MenuFileReader {
 public:
  // Returns exactly `count` bytes at `offset`, NUL bytes past the end of the file.
  using ReadAt = std::function<std::string(long offset, int count)>;
  using OnTitle = std::function<void(int row, int column, const std::string& title)>;

  explicit MenuFileReader(ReadAt readAt) : readAt_(std::move(readAt)) {}
  bool signatureMatches();
  void readColours(Menu& menu);
  // Item rows 1-10, in order.
  void readRow(int row, Menu& menu, const OnTitle& onTitle = {});

 private:
  ReadAt readAt_;
  long position_ = kHeaderLength;
};

// Whole-file reading, for tests and tools: nullopt when the signature does not match.
std::optional<Menu> decodeMenuFile(const std::string& bytes);

}  // namespace zed
