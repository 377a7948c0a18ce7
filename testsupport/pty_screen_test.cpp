/*
 * Runs short shell scripts on a terminal of 10 rows and 20 columns, one for a wait that is met and
 * one for a program that exits before it is.
 */
#include "testsupport/pty_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zed::bench {
namespace {

using std::chrono::milliseconds;

TEST(PtyScreen, ModelsWhatTheProgramDrawsAndKeepsItsBytes) {
  PtyScreen s({"sh", "-c", "printf '\\033[2J\\033[3;5Hmark\\033[1;1Htop'; sleep 5"}, {"PATH=/usr/bin:/bin"}, "/", 10,
              20);
  // "top" is printed last, so once it shows, "mark" is in the model too.
  s.readUntil([](const Screen& screen) { return screen.text(1, 1, 3) == "top"; }, milliseconds(5000));
  EXPECT_EQ(s.screen().text(3, 5, 8), "mark");
  EXPECT_NE(s.output().find("\x1b[3;5Hmark"), std::string::npos);
}

TEST(PtyScreen, AProgramThatEndsFirstIsAnError) {
  PtyScreen s({"sh", "-c", "printf 'other'"}, {"PATH=/usr/bin:/bin"}, "/", 10, 20);
  EXPECT_THROW(s.readUntil([](const Screen& screen) { return screen.contains("never"); }, milliseconds(5000)),
               std::runtime_error);
}

}  // namespace
}  // namespace zed::bench
