/*
 * Defines the constant notice texts; their lengths matter, because they are drawn into screen
 * places of fixed width.
 */
#include "frame/frame.h"

namespace zed {

const char* const kPublisherLines[3] = {
    "zed program menu, version 1.0.",
    "Documentation: the information file READ-ZED.TXT",
    "and the manual pages zed(1) and zd-menu(1).",
};

const char kMainScreenNotice[] = "zed program menu 1.0 - see READ-ZED.TXT";

const char kHelpBarNotice[] = " zed program menu 1.0 - READ-ZED.TXT";

}  // namespace zed
