// The notice shown while the terminal is too small for the PC's 80 x 25 screen, even folded: what size is
// needed, what it has, and how to leave; wrapped at word boundaries to the terminal's width. The size needed comes
// first, so that it is whole on screen down to 20 x 5; on a smaller terminal as much of it as fits.
#pragma once

#include <string>
#include <vector>

namespace zed {

// The notice's lines for a terminal of `columns` x `rows`, at most `rows` of them, none wider than `columns`.
std::vector<std::string> sizeNoticeLines(int columns, int rows);

// `text` wrapped at its spaces to lines of at most `width` characters; a longer word is cut.
std::vector<std::string> wrapWords(const std::string& text, int width);

}  // namespace zed
