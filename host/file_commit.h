// Replacing a set of host files as one: never torn, whatever fails, whoever else writes, or wherever the
// process is killed, and never steered by what another user leaves in a shared directory.
//
// A commit holds an advisory lock on the set's first file (host/commit_lock.h), writes each new file in
// full beside the one it replaces under a name with a random part (or keeps the old bytes where the
// directory takes no new file), records the commit in a journal, synced, then renames (or writes in place)
// and removes the journal. Whoever finds a journal later finishes the commit when every new file is
// complete, and otherwise puts the old files back, as long as the files still hold what that commit left.
// A journal is acted on only when it names nothing but the set's own files and new files beside them, and
// comes from this user or one who may write the files anyway; links are followed only when they belong to
// this user or root.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zed {

// What a commit needs from its surroundings.
struct CommitSetting {
  // Called with an operation name and a host path before each host operation of a commit; may throw.
  std::function<void(const std::string& operation, const std::string& hostPath)> fault;
  // The user's state directory for zed ($XDG_STATE_HOME/zed), when known; made with mode 0700 when needed,
  // and used only while it is the user's own and no one else may write it.
  std::optional<std::string> stateDirectory;
  // The user's runtime directory ($XDG_RUNTIME_DIR), when known: it holds the lock of a file not there yet,
  // used only while it is the user's own and no one else may write it.
  std::optional<std::string> runtimeDirectory;
  // How long a commit waits for another one on the same files.
  std::chrono::milliseconds lockWait{5000};
  // Told the host path of each file a commit wrote.
  std::function<void(const std::string& hostPath)> written;
};

// Each file's bytes before a commit (nullopt: there was none), and the new bytes made from them.
using FileContents = std::vector<std::optional<std::string>>;
using ComposeFiles = std::function<std::vector<std::string>(const FileContents& old)>;

// Replaces the files `hostPaths` (a symbolic link's final target is replaced, the link stays) with the
// bytes `compose` makes from their current ones, read under the lock. Failures raise RuntimeError and leave
// every file as it was.
void commitFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths, const ComposeFiles& compose);

// Finishes or undoes a commit of `hostPaths` that a killed process left, and removes what it left behind.
// Writes nothing when there is nothing to do. Raises RuntimeError when the files cannot be made whole.
// Returns a line for each file found and left alone.
std::vector<std::string> recoverFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths);

// The user's state directory for zed from the values of XDG_STATE_HOME and HOME: $XDG_STATE_HOME/zed, or
// ~/.local/state/zed; nullopt when neither names an absolute path.
std::optional<std::string> stateDirectoryOf(const std::optional<std::string>& xdgStateHome,
                                            const std::optional<std::string>& home);
// Whether a state directory may be used: it is not there yet, or it is a directory of the user's own that no
// one else may write. Another user's directory, or one others may write, is as if there were none.
bool usableStateDirectory(const std::string& dir);

// Keeps copies of files in `directory` (made with mode 0700 where missing, as are its missing parents, and
// used only when it is the user's own and no one else may write it), each
// written whole (a temporary file, synced, then renamed) as `stem` + its extension; where an earlier copy
// has that stem, "-2", "-3" ... is added, so none is ever written over. Returns each copy's path, empty
// for one that could not be written.
std::vector<std::string> keepCopies(const std::string& directory, const std::string& stem,
                                    const std::vector<std::pair<std::string, std::string>>& extensionsAndBytes);

}  // namespace zed
