// The sample menu shipped in samples/ (DEFLTMNU.ZDL and its launch batch DEFLTMNU.BAT): a few items that
// every Debian machine can run, all in the root of drive M:, which samples/try-zed maps to a scratch copy.
#pragma once

#include "menudata/menu.h"

namespace zed {

Menu sampleMenu();

}  // namespace zed
