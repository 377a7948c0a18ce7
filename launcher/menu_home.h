// Each user's own menu directory: where zed's menus live unless the user keeps them elsewhere.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zed {

// $ZED_MENUS when set, else $XDG_DATA_HOME/zed when set, else $HOME/.local/share/zed; nullopt without an
// absolute HOME. A relative ZED_MENUS or XDG_DATA_HOME is passed over (it would name another directory
// wherever zed starts), with a line on `warnings` that says so.
std::optional<std::string> menuHomeDirectory(const std::map<std::string, std::string>& environment,
                                             std::ostream& warnings);

enum class MenuHomeState { Ready, WithoutLink, Missing };

// Makes `dir` (and its missing parents, private to the user) and, unless one is already there, a link
// zed_exe to `menuProgram` in it, the name a new menu looks for along PATH so that it is saved there.
// WithoutLink when the directory is there but the link cannot be made (a shared menu directory the user
// may not write), Missing when the directory cannot be made; `error` then says why.
MenuHomeState prepareMenuHome(const std::string& dir, const std::string& menuProgram, std::string& error);

// The drive letter of the menu directory `dir`: the drive that maps to it already, else M:, else the last
// letter no drive takes (from Z: down to D:); nullopt when all are taken. Its DOS path is then the root of
// that drive, plain whatever the host path holds (blanks, letters code page 437 lacks).
std::optional<char> menuHomeDrive(const std::string& dir, const std::map<char, std::string>& drives);

// The PATH the menu program sees: the root of `drive` first, then `path` (a host list, or a DOS one when
// it holds ";").
std::string pathWithMenuHome(char drive, const std::string& dir, const std::string& path);

// The environment entries for the menu program: `entries` with the menu directory, made when missing, as
// a drive of its own (added to `drives`, and to the entries as ZED_DRIVE_x) and first on PATH. When it
// cannot be made or no letter is free, `entries` as they are and a line on `warnings` that says why; a
// relative XDG_STATE_HOME, which saves pass over, is said there too.
// `home`, when given, is set to the menu directory when the menu program sees it.
std::vector<std::string> withMenuHome(const std::vector<std::string>& entries, std::map<char, std::string>& drives,
                                      const std::string& menuProgram, std::ostream& warnings,
                                      std::optional<std::string>* home = nullptr);

}  // namespace zed
