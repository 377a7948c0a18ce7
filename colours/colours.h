// The colour editor: frame colour, item colour and highlight colour set, with a live preview.
#pragma once

#include "frame/program.h"

namespace zed {

// Runs the colour editor until Enter on "Return to Edit"; the caller then redraws the editor's page.
void colourEditor(Program& p);

}  // namespace zed
