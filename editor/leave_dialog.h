// The leave-editor dialog in rows 21-25 and its Save As name entry.
#pragma once

#include "frame/program.h"

namespace zed {

// Opens the dialog over the item screen. Ends the program (Quit), hands over to saveMenu (Save, Save As),
// or returns on Continue with the screen cleared black on light grey, for the editor's entry.
void leaveEditorDialog(Program& p);

}  // namespace zed
