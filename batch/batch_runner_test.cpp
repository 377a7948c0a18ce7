#include "batch/batch_runner.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <sstream>

#include "batch/program_starter.h"
#include "save/save.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// Records every program the runner would start and answers with a chosen exit code.
class RecordingStarter : public ProgramStarter {
 public:
  std::optional<int> start(const ProgramLaunch& launch) override {
    launches.push_back(launch);
    auto it = exitCodes.find(launch.arguments[0]);
    return it == exitCodes.end() ? 0 : it->second;
  }
  std::vector<ProgramLaunch> launches;
  std::map<std::string, int> exitCodes;
};

// Drive E: is a scratch directory and the current directory; D: is its subdirectory "ddrive".
class BatchRunnerTest : public ::testing::Test {
 protected:
  BatchRunnerTest() { scratch.mkdir("ddrive/SUB"); }

  void program(const std::string& relative) {
    auto p = scratch.write(relative, "#!/bin/true\n");
    ::chmod(p.c_str(), 0755);
  }

  struct Result {
    std::string output;
    std::vector<ProgramLaunch> launches;
    int errorLevel;
  };

  Result runBatch(const std::string& text, int errorLevel = 0, const std::vector<std::string>& parameters = {},
                  const std::string& path = "") {
    scratch.write("RUN.BAT", text);
    std::map<std::string, std::string> env{{"GREETING", "hello"}};
    if (!path.empty()) env["PATH"] = path;
    Dos dos(HostDosView({{'E', scratch.str()}, {'D', scratch.str() + "/ddrive"}}, scratch.str()), env, "");
    std::ostringstream out;
    BatchRunner runner(dos, starter, out);
    runner.interrupted = interrupted;
    int level = runner.runFile("E:\\RUN.BAT", parameters, errorLevel);
    return {out.str(), starter.launches, level};
  }

  ScratchDir scratch;
  RecordingStarter starter;
  std::function<bool()> interrupted;
};

struct LineCase {
  const char* name;
  const char* batch;
  int errorLevel;
  const char* output;
};

TEST_F(BatchRunnerTest, LinesHaveTheirDosMeaning) {
  const LineCase cases[] = {
      {"echo on shows each line after the prompt", "ECHO hi\r\n", 0, "E:\\>ECHO hi\nhi\n"},
      {"@ hides its own line only", "@ECHO hi\r\nREM x\r\n", 0, "hi\nE:\\>REM x\n"},
      {"ECHO OFF hides the lines after it", "@ECHO OFF\r\nECHO hi\r\nECHO\r\nECHO ON\r\nECHO\r\n", 0,
       "hi\nECHO is off\nE:\\>ECHO\nECHO is on\n"},
      {"ECHO. writes an empty line", "@ECHO OFF\nECHO.\nECHO   two  words\n", 0, "\ntwo  words\n"},
      {"REM and labels do nothing", "@ECHO OFF\nREM ECHO no\n:LABEL ECHO no\n  :OTHER\n", 0, ""},
      {"GOTO jumps to a label in any case", "@ECHO OFF\nGOTO later\nECHO skipped\n:LATER\nECHO reached\n", 0,
       "reached\n"},
      {"GOTO also takes the label with its colon", "@ECHO OFF\ngoto :END\nECHO skipped\n:end\n", 0, ""},
      {"GOTO jumps backwards", "@ECHO OFF\nGOTO B\n:A\nECHO a\nGOTO C\n:B\nECHO b\nGOTO A\n:C\n", 0, "b\na\n"},
      {"a missing label ends the batch", "@ECHO OFF\nGOTO NOWHERE\nECHO after\n", 0, "Label not found\n"},
      {"ERRORLEVEL n is false below n", "@IF ERRORLEVEL 5 ECHO yes\n", 4, ""},
      {"ERRORLEVEL n is true at n", "@IF ERRORLEVEL 5 ECHO yes\n", 5, "yes\n"},
      {"ERRORLEVEL n is true above n", "@IF ERRORLEVEL 5 ECHO yes\n", 200, "yes\n"},
      {"== separates like a blank", "@IF ERRORLEVEL==31 GOTO X\n@ECHO no\n:X\n", 31, ""},
      {"NOT turns the test round", "@IF NOT ERRORLEVEL 5 ECHO below\n@IF NOT ERRORLEVEL 4 ECHO no\n", 4, "below\n"},
      {"IF commands nest", "@IF ERRORLEVEL 3 IF NOT ERRORLEVEL 4 ECHO three\n", 3, "three\n"},
      {"nested IF stops at a false test", "@IF ERRORLEVEL 3 IF NOT ERRORLEVEL 4 ECHO three\n", 4, ""},
      {"ERRORLEVEL without a number", "@ECHO OFF\nIF ERRORLEVEL GOTO X\nIF ERRORLEVEL 2x ECHO\n", 9,
       "Syntax error\nSyntax error\n"},
      {"IF EXIST finds a file in any case", "@IF EXIST DATA.TXT ECHO yes\n@IF EXIST NONE.TXT ECHO no\n", 0, "yes\n"},
      {"IF NOT EXIST", "@IF NOT EXIST NONE.TXT ECHO none\n@IF NOT EXIST data.txt ECHO no\n", 0, "none\n"},
      {"IF compares texts", "@IF %1==go ECHO going\n@IF NOT %1==stop ECHO not stopping\n", 0, "going\nnot stopping\n"},
      {"IF without a command", "@IF EXIST DATA.TXT\n", 0, "Syntax error\n"},
      {"the end-of-file byte ends the batch", "@ECHO OFF\nECHO one\n\x1a\nECHO two\n", 0, "one\n"},
      {"a drive change", "@ECHO OFF\nD:\nCD\n", 0, "D:\\\n"},
      {"a drive that is not there", "@ECHO OFF\nQ:\nCD\n", 0, "Invalid drive\nE:\\\n"},
      {"CD takes the rest of the line, blanks included", "@ECHO OFF\nCD \\my dir  \nCD\n", 0, "E:\\My Dir\n"},
      {"CD\\ and CD.. as DOS reads them", "@ECHO OFF\nCD \\my dir\nCD..\nCD\nCD\\ddrive\nCD\n", 0,
       "E:\\\nE:\\ddrive\n"},
      {"CD to a missing directory", "@ECHO OFF\nCD \\NOWHERE\nCD\n", 0, "Invalid directory\nE:\\\n"},
      {"CD X:DIR changes that drive's directory only", "@ECHO OFF\nCD D:SUB\nCD D:\nCD\nD:\nCD\n", 0,
       "D:\\SUB\nE:\\\nD:\\SUB\n"},
      {"parameters and %%", "@ECHO OFF\nECHO %1 and %2 100%% %9.\n", 0, "go and two 100% .\n"},
      {"environment variables", "@ECHO OFF\nECHO %GREETING%, %NOT_SET%world %\n", 0, "hello, world %\n"},
      {"code page 437 text is written as UTF-8", "@ECHO \xc9\xcd\xbb\n", 0, "\u2554\u2550\u2557\n"},
      {"a command that is not found", "@ECHO OFF\nNOSUCHPROGRAM /X\nECHO goes on\n", 0,
       "Bad command or file name\ngoes on\n"},
  };
  scratch.write("data.txt", "x");
  scratch.mkdir("My Dir");
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runBatch(c.batch, c.errorLevel, {"go", "two"}).output, c.output);
  }
}

struct ProgramCase {
  const char* name;
  const char* line;
  const char* program;    // relative to the scratch directory; "" when nothing is started
  const char* directory;  // where it runs, relative to the scratch directory
  std::vector<std::string> arguments;
};

TEST_F(BatchRunnerTest, ProgramLinesFindAndStartTheProgram) {
  program("tool");
  program("bin1/tool");
  program("bin1/other");
  program("bin2/other");
  program("bin2/zd-menu");
  program("SUB/deep");
  scratch.write("bin2/plain", "not a program");
  const std::string path = "E:\\bin1;;E:\\bin2\\";
  const ProgramCase cases[] = {
      {"the current directory comes first", "tool", "/tool", "", {"tool"}},
      {"then PATH, in order", "other -v", "/bin1/other", "", {"other", "-v"}},
      {"a name in another case", "OTHER", "/bin1/other", "", {"OTHER"}},
      {"the .EXE ending finds the host program", "ZD-MENU.EXE /S X", "/bin2/zd-menu", "", {"ZD-MENU.EXE", "/S", "X"}},
      {"arguments split at blanks, no shell",
       "tool  a;b   $(x) 'c d'",
       "/tool",
       "",
       {"tool", "a;b", "$(x)", "'c", "d'"}},
      {"it runs in the DOS current directory", "CD SUB\r\ndeep", "/SUB/deep", "/SUB", {"deep"}},
      {"a name with a directory is not looked up on PATH", "SUB\\DEEP", "/SUB/deep", "", {"SUB\\DEEP"}},
      {"a relative name with a directory misses PATH", "bin2\\nothing", "", "", {}},
      {"an item's file name with arguments", "\\bin1\\tool x", "/bin1/tool", "", {"\\bin1\\tool", "x"}},
      {"double quotes group words and go", "tool \"my notes.txt\" -x", "/tool", "", {"tool", "my notes.txt", "-x"}},
      {"a backslash before a quote keeps it",
       "tool say\\\"hi\\\" C:\\X\\",
       "/tool",
       "",
       {"tool", "say\"hi\"", "C:\\X\\"}},
      {"a quoted argument in code page 437", "tool \"caf\x82 au lait\"", "/tool", "", {"tool", "caf\u00e9 au lait"}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    starter.launches.clear();
    Result r = runBatch(std::string("@ECHO OFF\r\n") + c.line + "\r\n", 0, {}, path);
    if (std::string(c.program).empty()) {
      EXPECT_TRUE(r.launches.empty());
      EXPECT_EQ(r.output, "Bad command or file name\n");
      continue;
    }
    ASSERT_EQ(r.launches.size(), 1u);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.launches[0].hostProgram, scratch.str() + c.program);
    EXPECT_EQ(r.launches[0].hostDirectory, scratch.str() + c.directory);
    EXPECT_EQ(r.launches[0].arguments, c.arguments);
  }
}

// A file that DOS would take for a program but this user may not run: the search goes on along PATH, and
// when nothing else is found, DOS's message for it and the host's reason. Other files are no programs.
TEST_F(BatchRunnerTest, AProgramThatMayNotBeRunSaysSo) {
  program("bin/tool");
  scratch.write("tool", "not a program");
  scratch.write("plain", "not a program");
  scratch.write("PLAIN.EXE", "not a program");
  scratch.write("notes.txt", "not a program");
  const std::string denied = "Access denied\n" + scratch.str();
  const LineCase cases[] = {
      {"one on PATH runs instead", "@tool\n", 0, ""},
      {"nothing else of the name", "@plain\n", 0, "/plain may not be run: Permission denied\n"},
      {"a DOS program's ending", "@PLAIN.EXE\n", 0, "/PLAIN.EXE may not be run: Permission denied\n"},
      {"another ending is no program at all", "@notes.txt\n", 0, "Bad command or file name\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    starter.launches.clear();
    Result r = runBatch(c.batch, 0, {}, "E:\\bin");
    const bool refused = std::string(c.output).find("may not") != std::string::npos;
    EXPECT_EQ(r.output, refused ? denied + c.output : std::string(c.output));
    EXPECT_EQ(r.launches.size(), std::string(c.output).empty() ? 1u : 0u);
  }
}

// A starter whose programs write "<name> read [<their input>]" to their output, as a filter would.
class FilterStarter : public ProgramStarter {
 public:
  std::optional<int> start(const ProgramLaunch& launch) override {
    std::string input;
    if (launch.input >= 0) {
      char buffer[256];
      for (ssize_t n; (n = ::read(launch.input, buffer, sizeof buffer)) > 0;)
        input.append(buffer, static_cast<size_t>(n));
    }
    std::string text = launch.arguments[0] + " read [" + input + "]\n";
    if (launch.output >= 0)
      EXPECT_EQ(::write(launch.output, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    else
      terminal += text;
    return 0;
  }
  std::string terminal;
};

TEST_F(BatchRunnerTest, RedirectionsAndPipesConnectCommandsAndFiles) {
  program("f1");
  program("f2");
  scratch.write("IN.TXT", "from a file");
  scratch.write("OLD.TXT", "old\n");
  scratch.write("SUB.BAT", "@ECHO OFF\r\nECHO one\r\nECHO two > MORE.TXT\r\nECHO three\r\n");
  struct Case {
    const char* name;
    const char* lines;
    const char* terminal;                                    // what the runner and the programs wrote there
    std::vector<std::pair<std::string, std::string>> files;  // host file, its contents afterwards
  };
  const Case cases[] = {
      {"> creates the file with what ECHO shows", "ECHO x > NEW.TXT", "", {{"NEW.TXT", "x\n"}}},
      {"> writes over, >> adds",
       "ECHO one > OLD.TXT\nECHO two>>OLD.TXT\nECHO three >> MORE.TXT",
       "",
       {{"OLD.TXT", "one\ntwo\n"}, {"MORE.TXT", "three\n"}}},
      {"a program's output", "f1 > OUT.TXT", "", {{"OUT.TXT", "f1 read []\n"}}},
      {"< gives a program its input", "f1 < IN.TXT", "f1 read [from a file]\n", {}},
      {"both at once", "f1 <IN.TXT >OUT.TXT", "", {{"OUT.TXT", "f1 read [from a file]\n"}}},
      {"a pipe", "f1 < IN.TXT | f2", "f2 read [f1 read [from a file]\n]\n", {}},
      {"ECHO into a pipe, into a file",
       "ECHO hi | f1 | f2 > OUT.TXT",
       "",
       {{"OUT.TXT", "f2 read [f1 read [hi\n]\n]\n"}}},
      {"NUL takes everything, any ending or directory", "ECHO x > NUL\nf1 > \\DEV\\NUL.TXT", "", {}},
      {"quotes keep the signs in the text", "ECHO \"a > b | c\"", "\"a > b | c\"\n", {}},
      {"a file name in code page 437", "ECHO x > CAF\x82.TXT", "", {{"CAF\u00e9.TXT", "x\n"}}},
      {"a missing input file", "f1 < NONE.TXT > OUT2.TXT\nECHO after", "File not found\nafter\n", {}},
      {"an output file that cannot be made", "f1 > \\NODIR\\OUT.TXT", "File creation error\n", {}},
      {"a sign without a file name", "ECHO x >", "Syntax error\n", {}},
      {"the redirection of an IF's command", "IF EXIST IN.TXT ECHO yes > YES.TXT", "", {{"YES.TXT", "yes\n"}}},
      {"a CALLed batch writes where the CALL says, but where its lines say otherwise",
       "CALL SUB.BAT > OUT.TXT\nECHO back",
       "back\n",
       {{"OUT.TXT", "one\nthree\n"}, {"MORE.TXT", "two\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"NEW.TXT", "OUT.TXT", "OUT2.TXT", "MORE.TXT", "YES.TXT", "NUL", "CAF\u00e9.TXT"})
      std::filesystem::remove(scratch.path() / f);
    scratch.write("OLD.TXT", "old\n");
    FilterStarter filters;
    scratch.write("RUN.BAT", std::string("@ECHO OFF\r\n") + c.lines + "\r\n");
    Dos dos(HostDosView({{'E', scratch.str()}}, scratch.str()), {}, "");
    std::ostringstream out;
    BatchRunner runner(dos, filters, out);
    runner.runFile("E:\\RUN.BAT", {}, 0);
    EXPECT_EQ(out.str() + filters.terminal, c.terminal);
    for (const auto& [file, contents] : c.files) EXPECT_EQ(scratch.read(file), contents) << file;
    EXPECT_FALSE(scratch.exists("NUL"));
    EXPECT_FALSE(scratch.exists("OUT2.TXT"));
  }
}

TEST_F(BatchRunnerTest, ADryRunOpensNoRedirection) {
  program("f1");
  scratch.write("RUN.BAT", "@ECHO OFF\r\nf1 < IN.TXT > OUT.TXT\r\nECHO x >> LOG.TXT\r\n");
  Dos dos(HostDosView({{'E', scratch.str()}}, scratch.str()), {}, "");
  std::ostringstream out;
  BatchRunner runner(dos, starter, out);
  runner.dryRun = true;
  runner.runFile("E:\\RUN.BAT", {}, 0);
  EXPECT_EQ(out.str(), "Would read " + scratch.str() + "/IN.TXT\nWould write " + scratch.str() +
                           "/OUT.TXT\nWould append to " + scratch.str() + "/LOG.TXT\nx\n");
  EXPECT_FALSE(scratch.exists("OUT.TXT"));
  EXPECT_FALSE(scratch.exists("LOG.TXT"));
  ASSERT_EQ(starter.launches.size(), 1u);
  EXPECT_EQ(starter.launches[0].output, -1);
}

TEST_F(BatchRunnerTest, AProgramsExitCodeBecomesTheErrorLevel) {
  program("tool");
  starter.exitCodes["tool"] = 7;
  Result r = runBatch("@ECHO OFF\ntool\nIF ERRORLEVEL 8 ECHO eight\nIF ERRORLEVEL 7 ECHO seven\nNOSUCH\n", 40);
  EXPECT_EQ(r.output, "seven\nBad command or file name\n");
  EXPECT_EQ(r.errorLevel, 7);
  EXPECT_EQ(r.launches[0].dosDirectory, "E:\\");
}

TEST_F(BatchRunnerTest, ABatchProgramContinuesThereAndCallReturns) {
  program("tool");
  scratch.write("GO.BAT", "@ECHO in go %1\r\n@tool\r\n\x1a");
  const LineCase cases[] = {
      {"a program line never comes back", "@GO.BAT x\n@ECHO back\n", 0, "in go x\n"},
      {"the .BAT ending may be left out", "@go\n@ECHO back\n", 0, "in go \n"},
      {"CALL comes back", "@CALL GO.BAT y\n@ECHO back\n", 0, "in go y\nback\n"},
      {"CALL of a program starts it", "@CALL tool\n@ECHO back\n", 0, "back\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    starter.launches.clear();
    Result r = runBatch(c.batch, c.errorLevel);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.launches.size(), 1u);
  }
}

TEST_F(BatchRunnerTest, EndlessBatchesStop) {
  // A batch that calls itself runs out of nesting, as DOS runs out of memory; it never crashes.
  scratch.write("SELF.BAT", "@CALL SELF.BAT\r\n");
  EXPECT_EQ(runBatch("@CALL SELF.BAT\n@ECHO done\n").output, "Batch files nested too deeply\ndone\n");

  // Ctrl+C ends an endless loop.
  int checks = 0;
  interrupted = [&] { return ++checks > 1000; };
  EXPECT_EQ(runBatch("@ECHO OFF\n:A\nGOTO A\n").output, "");
  EXPECT_GT(checks, 1000);
}

TEST_F(BatchRunnerTest, AMissingBatchIsABadCommand) {
  // DOS's message, and the host's reason.
  scratch.mkdir("DIR.BAT");
  const std::string s = scratch.str();
  const std::pair<const char*, std::string> cases[] = {
      {"E:\\NONE.BAT", "Bad command or file name\n" + s + "/NONE.BAT does not exist\n"},
      {"E:\\DIR.BAT", "Bad command or file name\n" + s + "/DIR.BAT is not a regular file\n"},
  };
  for (const auto& [batch, output] : cases) {
    SCOPED_TRACE(batch);
    Dos dos(HostDosView({{'E', s}}, s), {}, "");
    std::ostringstream out;
    BatchRunner runner(dos, starter, out);
    EXPECT_EQ(runner.runFile(batch, {}, 12), 12);
    EXPECT_EQ(out.str(), output);
  }
}

// The launch batch a save writes, run for every exit code the menu can give and some it cannot.
TEST_F(BatchRunnerTest, LaunchBatchReachesTheBlockOfEveryExitCode) {
  struct Item {
    std::string path, filename;
    std::string program;  // relative host path of what runs; "" when the item's program is missing
    std::string directory;
  };
  std::vector<Item> items;
  for (int n = 1; n <= 20; ++n) {
    std::string dir = (n < 10 ? "I0" : "I") + std::to_string(n);
    std::string name = "p" + std::to_string(n);
    program(dir + "/" + name);
    // The path forms a user may type: with and without drive, a final backslash, lower case.
    const std::string paths[] = {"E:\\" + dir, "E:\\" + dir + "\\", "\\" + dir, "e:" + dir};
    items.push_back({paths[n % 4], "P" + std::to_string(n) + ".EXE", "/" + dir + "/" + name, "/" + dir});
  }
  // Item 5 runs a batch file, which goes on with its own program; item 6's program is missing.
  scratch.write("I05/GO.BAT", "@ECHO OFF\r\nECHO from go\r\np5\r\n\x1a");
  items[4].filename = "GO.BAT";
  items[5].filename = "GONE.EXE";
  items[5].program = "";
  Menu menu;
  for (int n = 1; n <= 20; ++n) {
    MenuItem& item = menu.item((n + 1) / 2, 2 - n % 2);
    item.title = "Item " + std::to_string(n);
    item.path = items[n - 1].path;
    item.filename = items[n - 1].filename;
  }
  const std::string batch = launchBatchText(menu);
  const std::string er1 =
      "Please run ZED.BAT to use corvane menu.\nMake sure the menu directory is in the search path.\n"
      "Read the documentation files for more information.\n";

  for (int code = 0; code <= 55; ++code) {
    SCOPED_TRACE("exit code " + std::to_string(code));
    starter.launches.clear();
    Result r = runBatch(batch, code);
    if (code <= 10) {
      EXPECT_EQ(r.output, er1);
      EXPECT_TRUE(r.launches.empty());
      continue;
    }
    int number = code <= 30 ? code - 10 : code <= 50 ? code - 30 : 20;
    const Item& item = items[number - 1];
    if (item.program.empty()) {
      EXPECT_EQ(r.output, "Bad command or file name\n");
      EXPECT_TRUE(r.launches.empty());
      continue;
    }
    EXPECT_EQ(r.output, number == 5 ? "from go\n" : "");
    ASSERT_EQ(r.launches.size(), 1u);
    EXPECT_EQ(r.launches[0].hostProgram, scratch.str() + item.program);
    EXPECT_EQ(r.launches[0].hostDirectory, scratch.str() + item.directory);
  }
}

// An item whose directory or drive is missing does not run elsewhere: the launch batch's block stops at
// the failing line, says why and waits for a key. A batch of the user's keeps the usual rules.
TEST_F(BatchRunnerTest, AnItemWhoseDirectoryOrDriveIsMissingIsNotStarted) {
  program("tool");
  program("M\u00fcsik/tool");
  struct Case {
    const char* path;
    std::string output;  // "" when the item runs
    std::string ranIn;
  };
  const std::string s = scratch.str();
  const Case cases[] = {
      {"E:\\NO\\SUCH",
       "Invalid directory\nE:\\NO\\SUCH is the host directory " + s +
           "/NO/SUCH, which does not exist; the item was not started.\n",
       ""},
      {"\\no\\dir",
       "Invalid directory\nE:\\no\\dir is the host directory " + s +
           "/no/dir, which does not exist; the item was not started.\n",
       ""},
      {"E:\\tool",
       "Invalid directory\nE:\\tool is the host directory " + s +
           "/tool, which is not a directory; the item was not started.\n",
       ""},
      {"Q:\\X",
       "Invalid drive\nDrive Q: stands for no host directory: set ZED_DRIVE_Q=DIRECTORY (the directory "
       "it is to be) and start zed again; the item was not started.\n",
       ""},
      {"F:\\",
       "Invalid drive\nDrive F: is the host directory " + s +
           "/gone (ZED_DRIVE_F), which does not exist; the item was not started.\n",
       ""},
      {"E:\\M\x81SIK", "", "/M\u00fcsik"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Menu menu;
    menu.item(1, 1) = {"Item", c.path, "tool", 0};
    menu.item(1, 2) = {"Other", "", "tool", 0};
    scratch.write("MENU.BAT", launchBatchText(menu));
    Dos dos(HostDosView({{'E', s}, {'F', s + "/gone"}}, s), {}, "");
    std::ostringstream out;
    starter.launches.clear();
    BatchRunner runner(dos, starter, out);
    int waits = 0;
    runner.waitForKey = [&] { ++waits; };
    runner.runLaunchBatch("E:\\MENU.BAT", 11);
    if (c.output.empty()) {
      EXPECT_EQ(out.str(), "");
      ASSERT_EQ(starter.launches.size(), 1u);
      EXPECT_EQ(starter.launches[0].hostDirectory, s + c.ranIn);
      EXPECT_EQ(waits, 0);
      continue;
    }
    EXPECT_EQ(out.str(), c.output + "Press any key to return to the menu.\n");
    EXPECT_TRUE(starter.launches.empty());
    EXPECT_EQ(waits, 1);
  }

  // An item's program named like the menu, found along PATH, is the launch batch itself: never run again
  // in a loop at the same errorlevel.
  {
    Menu menu;
    menu.item(1, 1) = {"Item", "E:\\", "menu", 0};
    scratch.write("MENU.BAT", launchBatchText(menu));
    Dos dos(HostDosView({{'E', s}}, s), {{"PATH", "E:\\"}}, "");
    std::ostringstream out;
    starter.launches.clear();
    BatchRunner runner(dos, starter, out);
    int waits = 0, lines = 0;
    runner.waitForKey = [&] { ++waits; };
    runner.interrupted = [&] { return ++lines > 10000; };
    runner.runLaunchBatch("E:\\MENU.BAT", 11);
    EXPECT_EQ(out.str(), "menu is this menu's own launch batch " + s +
                             "/MENU.BAT; the item was not started.\nPress any key to return to the menu.\n");
    EXPECT_LT(lines, 10000);
    EXPECT_EQ(waits, 1);
  }

  // The same lines run as a batch of one's own: the DOS message, and the program runs all the same.
  starter.launches.clear();
  Result own = runBatch("@ECHO OFF\r\nQ:\r\nCD \\NO\\SUCH\r\ntool\r\n");
  EXPECT_EQ(own.output, "Invalid drive\nInvalid directory\n");
  EXPECT_EQ(own.launches.size(), 1u);
}

// An item whose file name is a menu file in its directory opens that menu instead of starting a program.
TEST_F(BatchRunnerTest, AMenuFileAsAnItemsProgramOpensThatMenu) {
  const std::string s = scratch.str();
  scratch.write("M/TOOLS.ZDL", "menu");
  struct Case {
    const char* name;
    const char* file;
    bool hooked;
    std::optional<std::string> refusal;
    std::string output;
    std::vector<std::string> requested;  // name, DOS directory, host file
    size_t launches;
  };
  const Case cases[] = {
      {"a menu file in the item's directory",
       "TOOLS.ZDL",
       true,
       std::nullopt,
       "",
       {"TOOLS", "E:\\M", s + "/M/TOOLS.ZDL"},
       0},
      {"in any case, the name kept as written",
       "tools.zdl",
       true,
       std::nullopt,
       "",
       {"tools", "E:\\M", s + "/M/TOOLS.ZDL"},
       0},
      {"a refused menu is a refused item",
       "TOOLS.ZDL",
       true,
       std::string("too deep"),
       "too deep\nPress any key to return to the menu.\n",
       {"TOOLS", "E:\\M", s + "/M/TOOLS.ZDL"},
       0},
      {"a missing menu file is a bad command", "OTHER.ZDL", true, std::nullopt, "Bad command or file name\n", {}, 0},
      {"a menu file named with a directory is a program line",
       "\\M\\TOOLS.ZDL",
       true,
       std::nullopt,
       "Bad command or file name\n",
       {},
       0},
      {"without the hook it is a program line", "TOOLS.ZDL", false, std::nullopt, "Bad command or file name\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu menu;
    menu.item(1, 1) = {"Tools", "E:\\M", c.file, 0};
    scratch.write("MENU.BAT", launchBatchText(menu) + "");
    Dos dos(HostDosView({{'E', s}}, s), {}, "");
    std::ostringstream out;
    starter.launches.clear();
    BatchRunner runner(dos, starter, out);
    runner.waitForKey = [] {};
    std::vector<std::string> requested;
    if (c.hooked)
      runner.openMenu = [&](const MenuRequest& r) {
        requested = {r.name, r.dosDirectory, r.hostFile};
        return c.refusal;
      };
    runner.runLaunchBatch("E:\\MENU.BAT", 11);
    EXPECT_EQ(out.str(), c.output);
    EXPECT_EQ(requested, c.requested);
    EXPECT_EQ(starter.launches.size(), c.launches);
  }

  // A batch of one's own runs no menu, and what comes after the menu's line in the launch batch is not run.
  int opened = 0;
  scratch.write("MENU.BAT", "@ECHO OFF\r\nCD \\M\r\nTOOLS.ZDL\r\nECHO after\r\n");
  Dos dos(HostDosView({{'E', s}}, s), {}, "");
  std::ostringstream out;
  BatchRunner runner(dos, starter, out);
  runner.openMenu = [&](const MenuRequest&) {
    ++opened;
    return std::optional<std::string>();
  };
  runner.runLaunchBatch("E:\\MENU.BAT", 11);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(opened, 1);
  runner.runFile("E:\\MENU.BAT", {}, 11);
  EXPECT_EQ(out.str(), "Bad command or file name\nafter\n");
  EXPECT_EQ(opened, 1);
}

// Runs `work` in a child process and gives back what it returned; "child failed" when it ended otherwise.
std::string inChildProcess(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result = work();
    bool written = ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// The same as the user and group `id` (no account needed).
std::string asUser(uid_t id, const std::function<std::string()>& work) {
  return inChildProcess([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0) ::_exit(1);
    return work();
  });
}

// A program file in the item's directory that another user may have dropped there never stands in for the
// program of that name on PATH; the launcher says which file it passed over. With nothing on PATH, it runs.
TEST_F(BatchRunnerTest, AnotherUsersFileInASharedDirectoryNeverShadowsAProgramOnPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
  constexpr uid_t kOther = 4242, kVictim = 4243;
  const std::string s = scratch.str();
  ::chmod(s.c_str(), 0777);  // the victim writes its batch here
  program("bin/ls");
  for (const char* dir : {"shared", "team", "kept"}) scratch.mkdir(dir);
  ::chmod((s + "/shared").c_str(), 01777);
  ::chmod((s + "/team").c_str(), 02775);
  ::chown((s + "/team").c_str(), 0, kOther);
  ::chmod((s + "/kept").c_str(), 0755);  // only root writes here
  auto plant = [&](const std::string& file, uid_t owner) {
    std::string host = scratch.write(file, "@ECHO " + file + " ran\r\n").string();
    ::chown(host.c_str(), owner, owner);
    ::chmod(host.c_str(), 0644);
  };
  plant("shared/LS.BAT", kOther);
  plant("team/LS.BAT", kOther);
  plant("kept/LS.BAT", kOther);
  plant("shared/MINE.BAT", kVictim);
  plant("kept/ROOT.BAT", 0);  // a link of another user's to root's file is still theirs
  ASSERT_EQ(::symlink((s + "/kept/ROOT.BAT").c_str(), (s + "/shared/dir.bat").c_str()), 0);
  ::lchown((s + "/shared/dir.bat").c_str(), kOther, kOther);
  scratch.write("bin/MINE.BAT", "@ECHO bin mine ran\r\n");
  scratch.write("bin/DIR.BAT", "@ECHO bin dir ran\r\n");

  const std::string skipped = " was skipped: it belongs to another user (uid 4242), in a directory others may write; ";
  struct Case {
    const char* lines;
    const char* path;
    std::string result;  // the output, then "started " and each program started
  };
  const Case cases[] = {
      {"CD \\shared\r\nls", "E:\\bin", s + "/shared/LS.BAT" + skipped + "ls is taken from PATH.\nstarted /bin/ls"},
      {"CD \\team\r\nLS -l", "E:\\bin", s + "/team/LS.BAT" + skipped + "LS is taken from PATH.\nstarted /bin/ls"},
      {"CD \\shared\r\ndir", "E:\\bin", s + "/shared/dir.bat" + skipped + "dir is taken from PATH.\nbin dir ran\n"},
      // PATH names the item's directory too, under another spelling: it is the same host file.
      {"CD \\shared\r\nls", "e:\\SHARED;E:\\bin",
       s + "/shared/LS.BAT" + skipped + "ls is taken from PATH.\nstarted /bin/ls"},
      // Nothing of that name on PATH: a team's own program in its team directory runs.
      {"CD \\team\r\nls", "E:\\nowhere", "team/LS.BAT ran\n"},
      {"CD \\shared\r\nls", "", "shared/LS.BAT ran\n"},
      // The user's own file, and one in a directory no other user may write, run as DOS finds them.
      {"CD \\shared\r\nmine", "E:\\bin", "shared/MINE.BAT ran\n"},
      {"CD \\kept\r\nls", "E:\\bin", "kept/LS.BAT ran\n"},
      // A name with its directory is that file: there is nothing to look up.
      {"\\shared\\ls", "E:\\bin", "shared/LS.BAT ran\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string result = asUser(kVictim, [&] {
      starter.launches.clear();
      Result r = runBatch(std::string("@ECHO OFF\r\n") + c.lines + "\r\n", 0, {}, c.path);
      std::string text = r.output;
      for (const ProgramLaunch& launch : r.launches) text += "started " + launch.hostProgram.substr(s.size());
      return text;
    });
    EXPECT_EQ(result, c.result);
  }
}

// With C: elsewhere (a shared directory), a directory on PATH that lies outside every drive is still named as
// itself, never as C:'s root: the item's `ls` is the one on PATH, not the one another user planted in C:.
TEST_F(BatchRunnerTest, WithCElsewhereAProgramOnPathOutsideTheDrivesIsNeverTheSharedDirectorysFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
  constexpr uid_t kOther = 4242, kVictim = 4243;
  const std::string s = scratch.str();
  ::chmod(s.c_str(), 0755);
  program("bin/ls");
  scratch.mkdir("shared");
  ::chmod((s + "/shared").c_str(), 01777);
  program("shared/ls");
  ::chown((s + "/shared/ls").c_str(), kOther, kOther);
  const std::string result = asUser(kVictim, [&] {
    scratch.write("shared/RUN.BAT", "@ECHO OFF\r\nls\r\n");
    Dos dos(HostDosView({{'C', s + "/shared"}}, s + "/shared"), {{"PATH", s + "/bin"}}, "");
    std::ostringstream out;
    BatchRunner runner(dos, starter, out);
    runner.runFile("C:\\RUN.BAT", {}, 0);
    std::string text = out.str();
    for (const ProgramLaunch& launch : starter.launches) text += "started " + launch.hostProgram.substr(s.size());
    return text;
  });
  EXPECT_EQ(result, s + "/shared/ls was skipped: it belongs to another user (uid 4242), in a directory others may "
                        "write; ls is taken from PATH.\nstarted /bin/ls");
}

// The commands of a pipe run at the same time: a first command that never ends by itself ends as soon as
// the last one has read what it wants (by the pipe it writes to), nothing is kept in a file meanwhile, and
// the errorlevel is the last command's.
TEST_F(BatchRunnerTest, APipesCommandsRunAtOnceAndTheFirstEndsWithTheLast) {
  scratch.mkdir("tmp");
  scratch.mkdir("SUB");
  const std::string result = inChildProcess([&] {
    // Were the output kept in a file, the file would end `yes` (SIGXFSZ) long before the disk is full.
    const rlimit fileSize{8 << 20, 8 << 20};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    ::signal(SIGPIPE, SIG_DFL);
    ::setenv("TMPDIR", (scratch.str() + "/tmp").c_str(), 1);
    scratch.write("RUN.BAT",
                  "@ECHO OFF\r\n"
                  "yes | head -n 3 > OUT.TXT\r\n"
                  "sh -c \"yes; echo $? > STATUS.TXT\" | sh -c \"head -n 1 >/dev/null; exit 5\"\r\n"
                  "IF ERRORLEVEL 5 ECHO five\r\n"
                  "sh -c \"exit 5\" | sh -c \"cat; exit 0\" > NUL\r\n"
                  "IF NOT ERRORLEVEL 1 ECHO zero\r\n"
                  // The launcher's own commands and batch files take part as well.
                  "ECHO hello | tr a-z A-Z > UP.TXT\r\n"
                  "ECHO passed on | CALL KEEP.BAT\r\n"
                  // as in a shell, what such a command changes stays within the pipe
                  "CD SUB | sort\r\n"
                  "CD > WHERE.TXT\r\n");
    scratch.write("KEEP.BAT", "@cat > KEPT.TXT\r\n");
    Dos dos(HostDosView({{'C', "/"}, {'E', scratch.str()}}, scratch.str()), {{"PATH", "C:\\usr\\bin;C:\\bin"}}, "");
    std::ostringstream out;
    HostProgramStarter host(out);
    BatchRunner runner(dos, host, out);
    runner.runFile("E:\\RUN.BAT", {}, 0);
    return out.str();
  });
  EXPECT_EQ(result, "five\nzero\n");
  EXPECT_EQ(scratch.read("OUT.TXT"), "y\ny\ny\n");
  EXPECT_EQ(scratch.read("UP.TXT"), "HELLO\n");
  EXPECT_EQ(scratch.read("KEPT.TXT"), "passed on\n");
  EXPECT_EQ(scratch.read("WHERE.TXT"), "E:\\\n");
  EXPECT_EQ(scratch.read("STATUS.TXT"), std::to_string(128 + SIGPIPE) + "\n");  // ended by its pipe
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path() / "tmp"));
}

}  // namespace
}  // namespace zed
