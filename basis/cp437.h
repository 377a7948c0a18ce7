// Code page 437, the PC's character set, and Unicode: every one of the 256 codes has a glyph
// (1-31 and 127 as the PC shows them, 255 a no-break space, 0 a space).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zed {

// The character the PC shows for a code.
char32_t cp437ToUnicode(uint8_t code);
// The code of a character; nullopt when code page 437 has none. A space gives 32, never 0.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

void appendUtf8(std::string& out, char32_t ch);
// The next character of a UTF-8 text at `pos`, advancing `pos`; nullopt (and `pos` unchanged) for a
// malformed, overlong or truncated sequence or a surrogate.
std::optional<char32_t> nextUtf8(std::string_view text, size_t& pos);

// Code page 437 bytes as UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
// UTF-8 as code page 437 bytes; nullopt when the text is not valid UTF-8 or holds a character
// code page 437 lacks.
std::optional<std::string> utf8ToCp437(std::string_view utf8);

}  // namespace zed
