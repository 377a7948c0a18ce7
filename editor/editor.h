// The menu editor: the item screen with its two pages, the field line editor and the leave-editor dialog.
#pragma once

#include "frame/program.h"

namespace zed {

// Entry of the item screen: page 1, the title of item block 0, navigation mode. Never returns: the
// editor is left through the leave-editor dialog, which ends the program or saves.
[[noreturn]] void enterEditor(Program& p);

}  // namespace zed
