/*
 * Translates DOS names to host paths and passes them, with a setting built afresh for each call,
 * to the host-level commit and recovery. Both replace forms end in commitFiles; recover uses the
 * same setting and translation. The Dos is held by reference, so it must outlive this object.
 */
#include "console/dos_file_commit.h"

namespace zed {

DosFileCommit::DosFileCommit(Dos& dos) : dos_(dos) {}

CommitSetting DosFileCommit::setting() const {
  CommitSetting setting;
  if (dos_.faultHook) setting.fault = dos_.faultHook;
  setting.stateDirectory = stateDirectory();
  // Only an absolute path counts: "run/user" or an empty value leaves the runtime directory unset.
  if (std::optional<std::string> runtime = dos_.getEnv("XDG_RUNTIME_DIR"); runtime && runtime->rfind('/', 0) == 0)
    setting.runtimeDirectory = *runtime;
  setting.lockWait = lockWait;
  setting.written = [this](const std::string& hostPath) { dos_.noteWritten(hostPath); };
  return setting;
}

std::vector<std::string> DosFileCommit::hostPaths(const std::vector<std::string>& dosPaths) const {
  std::vector<std::string> paths;
  // A name that hostFileOf refuses raises here, before the commit or recovery starts.
  for (const std::string& dosPath : dosPaths) paths.push_back(hostFileOf(dos_.view(), dosPath));
  return paths;
}

std::optional<std::string> DosFileCommit::stateDirectory() const {
  std::optional<std::string> dir = stateDirectoryOf(dos_.getEnv("XDG_STATE_HOME"), dos_.getEnv("HOME"));
  // An unusable directory counts as none, for the commit setting and kept copies alike.
  if (dir && !usableStateDirectory(*dir)) return std::nullopt;
  return dir;
}

std::vector<std::string> DosFileCommit::keepCopies(
    const std::string& subdirectory, const std::string& stem,
    const std::vector<std::pair<std::string, std::string>>& extensionsAndBytes) {
  std::optional<std::string> state = stateDirectory();
  // One empty path per extension, so results still match the input by index.
  if (!state) return std::vector<std::string>(extensionsAndBytes.size());
  std::string name = HostDosView::hostText(stem);
  // A slash would split the name into directories: "A/B" becomes "A_B".
  for (char& c : name)
    if (c == '/') c = '_';
  return zed::keepCopies(*state + "/" + subdirectory, name, extensionsAndBytes);
}

void DosFileCommit::replace(const std::vector<std::string>& dosPaths, const ComposeFiles& compose) {
  commitFiles(setting(), hostPaths(dosPaths), compose);
}

void DosFileCommit::replace(const std::vector<FileImage>& images) {
  std::vector<std::string> dosPaths;
  for (const FileImage& image : images) dosPaths.push_back(image.dosPath);
  // Ignores the current contents; the bytes must follow the order of dosPaths.
  replace(dosPaths, [&images](const FileContents&) {
    std::vector<std::string> bytes;
    for (const FileImage& image : images) bytes.push_back(image.bytes);
    return bytes;
  });
}

std::vector<std::string> DosFileCommit::recover(const std::vector<std::string>& dosPaths) {
  return recoverFiles(setting(), hostPaths(dosPaths));
}

}  // namespace zed
