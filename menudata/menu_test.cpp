/*
 * Checks the menu file format from both sides: menus encoded to exact bytes, and hand-built, cut
 * or overlong files decoded back. Most tests go through encodeMenuFile and decodeMenuFile; two
 * drive MenuFileReader with a source of their own, to record its reads or to starve it. Expected
 * bytes are put together from the signature, three colour characters and row records, where an
 * empty record is eight NUL bytes.
 */
#include "menudata/menu.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/menu_file_bytes.h"

namespace zed {
namespace {

// The colours become the characters "9B5" in the file: 7 + 50 = 57, 15 + 51 = 66 and 3 + 50 = 53.
Menu oneItemMenu() {
  Menu m;
  m.borderColor = 7;
  m.normalColor = 3;
  m.highlightSet = 15;
  m.item(1, 1) = MenuItem{"Edit", "C:\\ED", "ED.EXE", 1};
  return m;
}

TEST(MenuFile, OneItemFileByteForByte) {
  const std::string expected =
      kSignature + "9B5" + bytes({1, 0, 4, 5, 6, 0, 0, 0}) + "Edit" + "C:\\ED" + "ED.EXE" + emptyRecords(9);
  // 13 header bytes, 8 + 15 for the first row and 9 x 8 for the empty ones make 108.
  ASSERT_EQ(expected.size(), 108u);
  EXPECT_EQ(encodeMenuFile(oneItemMenu()), expected);
  EXPECT_EQ(decodeMenuFile(expected), oneItemMenu());
}

TEST(MenuFile, EmptyMenuIs93Bytes) {
  // "2" is byte 50 and gives colour 0; "4" is byte 52 and gives set 52 - 51 = 1.
  const std::string file = kSignature + "242" + emptyRecords(10);
  ASSERT_EQ(file.size(), 93u);
  std::optional<Menu> m = decodeMenuFile(file);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->borderColor, 0);
  EXPECT_EQ(m->normalColor, 0);
  EXPECT_EQ(m->highlightSet, 1);
  EXPECT_EQ(*m, (Menu{{}, 0, 0, 1}));
  EXPECT_EQ(encodeMenuFile(*m), file);
}

TEST(MenuFile, ColourBytesCarryTheirBias) {
  struct Case {
    int border, set, normal;
    std::string header;
  };
  // The header holds border, set, normal, in that order. The last case reaches both ends of a
  // byte: -50 + 50 = 0, -51 + 51 = 0 and 205 + 50 = 255.
  for (const Case& c : std::vector<Case>{
           {7, 15, 3, "9B5"}, {0, 0, 0, "232"}, {15, 1, 15, "A4A"}, {-50, -51, 205, bytes({0, 0, 255})}}) {
    Menu m;
    m.borderColor = c.border;
    m.highlightSet = c.set;
    m.normalColor = c.normal;
    std::string file = encodeMenuFile(m);
    EXPECT_EQ(file.substr(10, 3), c.header) << c.border << " " << c.set << " " << c.normal;
    EXPECT_EQ(decodeMenuFile(file), m);
  }
}

TEST(MenuFile, SignatureMustMatchExactly) {
  const std::string body = "242" + emptyRecords(10);
  // A signature that is too short takes its missing bytes from the body, so "ZDMENU_BP" is
  // compared as "ZDMENU_BP2".
  for (const std::string& signature : {std::string("zdmenu_bp6"), std::string("ZDMENU_BP5"), std::string("ZDMENU_BP"),
                                       std::string(""), std::string(10, '\0'), std::string("XZDMENU_BP6")}) {
    EXPECT_FALSE(decodeMenuFile(signature + body)) << signature;
  }
  EXPECT_TRUE(decodeMenuFile(kSignature));  // the rest reads as NUL bytes
}

TEST(MenuFile, OnlyFlagByteOneMeansPause) {
  for (auto [flag, pause] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 0}, {255, 0}}) {
    std::string file = kSignature + "242" + bytes({flag, flag, 0, 0, 0, 0, 0, 0}) + emptyRecords(9);
    std::optional<Menu> m = decodeMenuFile(file);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->item(1, 1).pauseAfter, pause) << flag;
    EXPECT_EQ(m->item(1, 2).pauseAfter, pause) << flag;
  }
}

TEST(MenuFile, SetBytesOutsideTheTableGiveNoSet) {
  for (auto [byte, set] : std::vector<std::pair<int, int>>{{51, 0}, {52, 1}, {66, 15}, {67, 16}}) {
    // The file ends after its 13 header bytes; the ten rows then read as NUL bytes and stay empty.
    std::optional<Menu> m = decodeMenuFile(kSignature + "2" + static_cast<char>(byte) + "2");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->highlightSet, set);
    EXPECT_EQ(isHighlightSet(set), set >= 1 && set <= 15);
  }
}

TEST(HighlightSets, TableEnds) {
  struct Case {
    int set, fg, bg;
  };
  for (const Case& c : std::vector<Case>{{1, 14, 6}, {6, 13, 12}, {12, 4, 15}, {13, 0, 7}, {14, 11, 9}, {15, 1, 10}}) {
    EXPECT_EQ(highlightColors(c.set).foreground, c.fg) << c.set;
    EXPECT_EQ(highlightColors(c.set).background, c.bg) << c.set;
  }
  EXPECT_FALSE(isHighlightSet(0));
  EXPECT_FALSE(isHighlightSet(16));
  EXPECT_FALSE(isHighlightSet(-1));
}

TEST(MenuFile, CutInRowFourCompletesTheTextWithNulBytes) {
  Menu full;
  for (int row = 1; row <= 5; ++row)
    full.item(row, 2) = MenuItem{"Title " + std::to_string(row), "C:\\R" + std::to_string(row), "RUN.BAT", row % 2};
  std::string file = encodeMenuFile(full);
  // Row 4's record starts after three records of 8 + 7 + 5 + 7 bytes: cut inside its right path.
  const size_t row4 = 13 + 3 * 27;
  ASSERT_EQ(file.substr(row4 + 8, 7), "Title 4");
  // Row 4 starts at 13 + 81 = 94, and the cut at 94 + 17 = 111 leaves two of the path's five
  // bytes.
  std::optional<Menu> m = decodeMenuFile(file.substr(0, row4 + 8 + 7 + 2));
  ASSERT_TRUE(m);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(m->item(row, 2), full.item(row, 2)) << row;
  EXPECT_EQ(m->item(4, 2).title, "Title 4");
  EXPECT_EQ(m->item(4, 2).path, std::string("C:") + std::string(3, '\0'));
  EXPECT_EQ(m->item(4, 2).filename, std::string(7, '\0'));
  EXPECT_EQ(m->item(4, 2).pauseAfter, 0);
  // Row 5 was filled in the full menu, but its record lies past the cut and its lengths read as 0.
  for (int row = 5; row <= 10; ++row) EXPECT_EQ(m->item(row, 2), MenuItem{}) << row;
}

TEST(MenuFile, LengthBytesPastTheEndReadNulBytes) {
  // The six lengths claim 1530 bytes where two are left, so row 2 would start at 21 + 1530 = 1551,
  // far past the end.
  std::string file = kSignature + "242" + bytes({0, 0, 255, 255, 255, 255, 255, 255}) + "ab";
  std::optional<Menu> m = decodeMenuFile(file);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->item(1, 1).title, "ab" + std::string(253, '\0'));
  EXPECT_EQ(m->item(1, 2).filename, std::string(255, '\0'));
  EXPECT_EQ(m->item(2, 1), MenuItem{});
}

TEST(MenuFile, BytesAfterTheTenthRecordAreNeverRead) {
  std::string file = encodeMenuFile(oneItemMenu());
  std::vector<std::pair<long, int>> reads;
  MenuFileReader reader([&](long offset, int count) {
    reads.emplace_back(offset, count);
    std::string piece = offset < static_cast<long>(file.size()) ? file.substr(offset, count) : "";
    piece.resize(static_cast<size_t>(count), '\0');
    return piece;
  });
  EXPECT_TRUE(reader.signatureMatches());
  Menu m;
  reader.readColours(m);
  std::vector<std::string> titles;
  for (int row = 1; row <= 10; ++row)
    reader.readRow(row, m, [&](int r, int c, const std::string& t) {
      titles.push_back(std::to_string(r) + "," + std::to_string(c) + ":" + t);
    });
  EXPECT_EQ(m, oneItemMenu());
  // The callback runs for non-empty titles only, hence one call for twenty items.
  EXPECT_EQ(titles, std::vector<std::string>{"1,1:Edit"});
  // Small pieces in file order: signature, colours, then flags, lengths and each text of a row.
  std::vector<std::pair<long, int>> expected = {{0, 10}, {10, 3}, {13, 2}, {15, 6}, {21, 4}, {25, 5}, {30, 6}};
  // Row 1 ends at offset 36. Each of the nine empty rows takes two reads and eight bytes, up to
  // 108.
  for (long at = 36; at < 108; at += 8) {
    expected.emplace_back(at, 2);
    expected.emplace_back(at + 2, 6);
  }
  EXPECT_EQ(reads, expected);
  EXPECT_EQ(decodeMenuFile(file + "garbage after the menu"), oneItemMenu());
}

TEST(MenuFile, ShortReadsFromTheSourceAreSafe) {
  // A source that gives back less than asked (never more than one byte) must not be read past.
  MenuFileReader reader([](long offset, int) { return offset == 13 ? std::string("\x01") : std::string(); });
  Menu m;
  reader.readColours(m);
  for (int row = 1; row <= 10; ++row) reader.readRow(row, m);
  // A missing colour byte counts as 0, and 0 - 50 = -50.
  EXPECT_EQ(m.borderColor, -50);
  EXPECT_EQ(m.item(1, 1).pauseAfter, 1);
  EXPECT_EQ(m.item(1, 1).title, "");
}

// Any menu within the format's range (texts of 0-255 bytes of any value, flags 0/1, colour bytes 0-255)
// reads back equal, and the file is 93 bytes plus the sixty text lengths.
TEST(MenuFile, RoundTrip) {
  // The fixed seed makes a failing trial come back on the next run.
  std::mt19937 rng(12345);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto text = [&]() {
    // Lengths of 255 and 0 are picked more often than chance would give, as they are the ends of
    // the length byte's range.
    int length = pick(0, 5) == 0 ? 255 : pick(0, 40);
    if (pick(0, 3) == 0) length = 0;
    std::string t;
    for (int i = 0; i < length; ++i) t += static_cast<char>(pick(0, 255));
    return t;
  };
  for (int trial = 0; trial < 200; ++trial) {
    Menu m;
    // These ranges are the bytes 0-255 less each bias, 50 for the two colours and 51 for the set.
    // A value outside them would wrap in its byte and not read back equal.
    m.borderColor = pick(-50, 205);
    m.normalColor = pick(-50, 205);
    m.highlightSet = pick(-51, 204);
    size_t textBytes = 0;
    for (auto& row : m.items)
      for (MenuItem& item : row) {
        item = MenuItem{text(), text(), text(), pick(0, 1)};
        textBytes += item.title.size() + item.path.size() + item.filename.size();
      }
    std::string file = encodeMenuFile(m);
    ASSERT_EQ(file.size(), 93 + textBytes);
    ASSERT_EQ(decodeMenuFile(file), m) << "trial " << trial;
  }
}

TEST(MenuFile, WriterCutsTextsTo255Bytes) {
  Menu m;
  // Uncut, the length 300 would be stored as 300 - 256 = 44. The item is the last in the file, so
  // its text ends it.
  m.item(10, 2).filename = std::string(300, 'x');
  std::optional<Menu> back = decodeMenuFile(encodeMenuFile(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->item(10, 2).filename, std::string(255, 'x'));
}

}  // namespace
}  // namespace zed
