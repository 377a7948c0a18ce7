// The TOML texts zed reads (a menu's text form, the system setting) go to toml++ through this shield:
// toml++ 3.3.0, the version Debian 12 ships, reaches an "unreachable" branch (undefined behaviour) for some
// characters outside a string, so the parser gets them as private-use stand-ins and every text that comes
// out of it gets them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zed {

// `text` with each such character replaced by its stand-in; nullopt, with the line in `line`, when the text
// holds a stand-in of its own (it would come out as another character).
std::optional<std::string> shieldedForToml(std::string_view text, int& line);

// A text from the parser (a value, a key, an error message) with the characters its stand-ins stand for.
std::string unshieldedFromToml(std::string_view text);

}  // namespace zed
