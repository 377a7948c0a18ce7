/*
 * Checks letter folding, the comparisons built on it, and trimming and splitting under the three
 * sets of blanks. The tables run the same text through related functions, so that they are seen to
 * agree on what counts as a letter or a separator.
 */
#include "basis/dos_text.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

using namespace dostext;

TEST(DosText, UpperCaseChangesOnlyAsciiLetters) {
  // The characters @ [ ` { sit directly beside the letter ranges in ASCII, so a range that is off
  // by one would change them.
  EXPECT_EQ(upperCase("az AZ 09 @[`{ \xe9\xff\x80"), "AZ AZ 09 @[`{ \xe9\xff\x80");
}

TEST(DosText, CaseInsensitiveCompares) {
  struct Case {
    std::string_view a, b;
    bool same, starts, ends;
  };
  // An empty second string counts as both a start and an end of any text, though it equals only
  // another empty one.
  const Case cases[] = {
      {"Path", "PATH", true, true, true},
      {"path", "PATHS", false, false, false},
      {"paths", "PATH", false, true, false},
      {"prog.exe", ".EXE", false, false, true},
      {"", "", true, true, true},
      {"x", "", false, true, true},
      {"\xe9", "\xc9", false, false, false},  // only ASCII letters have two cases
      {"[", "{", false, false, false},        // nor do the characters beside them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same);
    EXPECT_EQ(startsWithIgnoringCase(c.a, c.b), c.starts);
    EXPECT_EQ(endsWithIgnoringCase(c.a, c.b), c.ends);
  }
}

TEST(DosText, BlankRulesOfCommandsAndOfKeyScripts) {
  struct Case {
    std::string_view text;
    Blanks blanks;
    std::string_view trimmed;
    std::vector<std::string_view> words;
  };
  // Trimming touches only the ends, so blanks inside the text stay. In the last row "==" is a run
  // of two separators that splits once, and the trailing ";; " adds no empty words.
  const Case cases[] = {
      {"  CD \t \\DOS  ", kCommandBlanks, "CD \t \\DOS", {"CD", "\\DOS"}},
      {"Down\r", kCommandBlanks, "Down\r", {"Down\r"}},  // a command keeps a carriage return
      {"Down\r", kScriptBlanks, "Down", {"Down"}},
      {"Wait\r1\r", kScriptBlanks, "Wait\r1", {"Wait", "1"}},
      {" \t ", kCommandBlanks, "", {}},
      {"", kScriptBlanks, "", {}},
      {"a,b;c", kCommandBlanks, "a,b;c", {"a,b;c"}},
      {" ERRORLEVEL==31,x;; ", kConditionSeparators, "ERRORLEVEL==31,x", {"ERRORLEVEL", "31", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(trim(c.text, c.blanks), c.trimmed);
    EXPECT_EQ(words(c.text, c.blanks), c.words);
  }
  // With no second argument the blanks are those of a command line.
  EXPECT_EQ(trimLeft("  a  "), "a  ");
  EXPECT_EQ(withoutTrailingBackslash("C:\\MENUS\\"), "C:\\MENUS");
  EXPECT_EQ(withoutTrailingBackslash("C:\\MENUS"), "C:\\MENUS");
  EXPECT_EQ(withoutTrailingBackslash("C:\\\\"), "C:\\");  // one backslash only
  EXPECT_EQ(withoutTrailingBackslash(""), "");
}

TEST(DosText, TakeWordStopsAtTheFirstBlank) {
  std::string_view s = "IF  EXIST";
  EXPECT_EQ(takeWord(s), "IF");
  EXPECT_EQ(s, "  EXIST");
  EXPECT_EQ(takeWord(s), "");  // a leading blank ends an empty word
  EXPECT_EQ(s, "  EXIST");
  s = "END";
  // Without a blank the word is the whole text, and nothing is left over.
  EXPECT_EQ(takeWord(s), "END");
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace zed
