// The built-in command interpreter: the two command lines the program runs, and nothing else.
// It never starts a host process.
#pragma once

#include <string>

namespace zed {

class Console;

// "IF EXIST <path> ECHO <text>" prints the text and a line break when the file exists; "cd" prints the
// current drive and directory and a line break; anything else prints "Bad command or file name".
void interpretCommand(Console& console, const std::string& commandLine);

}  // namespace zed
