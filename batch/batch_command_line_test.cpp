/*
 * Checks the three splitting functions on literal lines and their expected parts, mostly through
 * tables of cases. Each row goes straight into the function, with no batch file or program
 * involved. The last test also feeds in lines that must be refused as a whole.
 */
#include "batch/batch_command_line.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

using Words = std::vector<std::string>;

TEST(CommandTail, SplitsAsTheDosCRunTimeDoes) {
  struct Case {
    std::string tail;
    Words args;
  };
  const Case cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"my notes.txt\"", {"my notes.txt"}},
      {"-o \"out file\" in", {"-o", "out file", "in"}},
      {"a\"b c\"d", {"ab cd"}},  // quotes inside a word group the blank
      {"\"\"", {""}},            // an empty argument
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"\\\"quoted\\\"", {"\"quoted\""}},            // \" is a quote
      {"a\\\\\"b c\"", {"a\\b c"}},                  // \\" is one backslash, and the quote groups
      {"a\\\\\\\"b", {"a\\\"b"}},                    // \\\" is one backslash and a quote
      {"C:\\DIR\\FILE.TXT", {"C:\\DIR\\FILE.TXT"}},  // other backslashes are themselves
      {"\"C:\\MY DIR\\\\\"", {"C:\\MY DIR\\"}},
      {"trailing\\", {"trailing\\"}},
      {"$HOME;ls `x` *", {"$HOME;ls", "`x`", "*"}},  // no shell: nothing else is special
  };
  // Printing the tail names the failing row, and EXPECT lets the later rows still run.
  for (const Case& c : cases) EXPECT_EQ(splitCommandTail(c.tail), c.args) << c.tail;
}

TEST(CommandTail, TheProgramNameIsTheFirstWord) {
  // The quotes stay in the tail here, for splitCommandTail to group by; around the program name,
  // as in the next case, they are removed.
  EXPECT_EQ(programAndTail("vi \"my notes.txt\""), (std::pair<std::string, std::string>{"vi", " \"my notes.txt\""}));
  EXPECT_EQ(programAndTail("  \"my prog\" -x"), (std::pair<std::string, std::string>{"my prog", " -x"}));
  EXPECT_EQ(programAndTail("GO.BAT"), (std::pair<std::string, std::string>{"GO.BAT", ""}));
}

TEST(Pipeline, RedirectionsAndPipesOutsideQuotes) {
  struct Case {
    std::string line;
    std::vector<PipelineCommand> commands;
  };
  auto cmd = [](std::string text, std::optional<std::string> in = {}, std::optional<std::string> out = {},
                bool append = false) {
    // Filled in member order: `input` and `output` share a type, so swapping them in the struct
    // would still compile and exchange the expectations.
    return PipelineCommand{std::move(text), std::move(in), std::move(out), append};
  };
  // Blanks on both sides of a removed redirection stay, so "prog >A arg" leaves two between the
  // words.
  const Case cases[] = {
      {"ECHO x", {cmd("ECHO x")}},
      {"ECHO x > F.TXT", {cmd("ECHO x", {}, "F.TXT")}},
      {"ECHO x>F.TXT", {cmd("ECHO x", {}, "F.TXT")}},
      {"ECHO x >> LOG", {cmd("ECHO x", {}, "LOG", true)}},
      {"SORT < IN.TXT > OUT.TXT", {cmd("SORT", "IN.TXT", "OUT.TXT")}},
      {"prog >A arg", {cmd("prog  arg", {}, "A")}},
      {"prog > A > B", {cmd("prog", {}, "B")}},  // the last one counts
      {"ls -l | sort -r | head", {cmd("ls -l"), cmd("sort -r"), cmd("head")}},
      {"ls|sort>OUT", {cmd("ls"), cmd("sort", {}, "OUT")}},
      {"echo \"a > b | c\"", {cmd("echo \"a > b | c\"")}},
      {"prog > \"my out.txt\"", {cmd("prog", {}, "my out.txt")}},
      {"prog >NUL", {cmd("prog", {}, "NUL")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = splitPipeline(c.line);
    // An empty optional must not be dereferenced below, so a refused line ends the test; the size
    // check likewise keeps the index within both vectors.
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), c.commands.size());
    for (size_t i = 0; i < got->size(); ++i) {
      EXPECT_EQ((*got)[i].text, c.commands[i].text);
      EXPECT_EQ((*got)[i].input, c.commands[i].input);
      EXPECT_EQ((*got)[i].output, c.commands[i].output);
      EXPECT_EQ((*got)[i].append, c.commands[i].append);
    }
  }
  // "a || b" fails on the empty command in the middle, "x >> | y" because the file name stops at
  // the pipe before taking a character.
  for (const char* bad : {"ECHO x >", "SORT <", "ls |", "| sort", "a || b", "x >> | y"})
    EXPECT_FALSE(splitPipeline(bad)) << bad;
}

}  // namespace
}  // namespace zed
