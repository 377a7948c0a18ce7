// Where the installation that zed runs from keeps its documentation.
#pragma once

#include <string>

namespace zed {

// PREFIX/`docDir` when `ownDir`, the directory of the zed executable, is PREFIX/`binDir`: an installation
// made with another prefix than the configured one (cmake --install --prefix), or moved, names its own.
// `docDir` when it is absolute; `configured` when zed is not in a directory named like `binDir`.
std::string installedDocDir(const std::string& ownDir, const std::string& binDir, const std::string& docDir,
                            const std::string& configured);

}  // namespace zed
