// Each user's own menu directory: where zed's menus live unless the user keeps them elsewhere.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/dos.h"

namespace zed {

// $ZED_MENUS when set (relative to `cwd` when relative), else $XDG_DATA_HOME/zed when that is absolute,
// else $HOME/.local/share/zed; nullopt without an absolute HOME.
std::optional<std::string> menuHomeDirectory(const std::map<std::string, std::string>& environment,
                                             const std::string& cwd);

enum class MenuHomeState { Ready, WithoutLink, Missing };

// Makes `dir` (and its missing parents, private to the user) and, unless one is already there, a link
// zed_exe to `menuProgram` in it, the name a new menu looks for along PATH so that it is saved there.
// WithoutLink when the directory is there but the link cannot be made (a shared menu directory the user
// may not write), Missing when the directory cannot be made; `error` then says why.
MenuHomeState prepareMenuHome(const std::string& dir, const std::string& menuProgram, std::string& error);

// The PATH the menu program sees: `dir` first, then `path` (a host list, or a DOS one when it holds ";").
// nullopt when `view` has no DOS name that leads back to `dir` (a directory under no drive, or a name
// with a character code page 437 lacks) or its DOS name holds a blank.
std::optional<std::string> pathWithMenuHome(const std::string& dir, const std::string& path, const HostDosView& view);

// The environment entries for the menu program: `entries` with the menu directory, made when missing,
// first on PATH. When it cannot be made or has no usable DOS name, `entries` as they are and a line on
// `warnings` that says why.
std::vector<std::string> withMenuHome(const std::vector<std::string>& entries, const std::string& cwd,
                                      const std::map<char, std::string>& drives, const std::string& menuProgram,
                                      std::ostream& warnings);

}  // namespace zed
