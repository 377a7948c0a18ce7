// zd-menu: the menu program on the terminal. The words after the program name, joined with single
// blanks, are its command tail; it ends with the exit code the launcher acts on.
#include <string>
#include <vector>

#include "app/menu_main.h"

int main(int argc, char** argv) { return zed::runMenuOnTerminal(std::vector<std::string>(argv + 1, argv + argc)); }
