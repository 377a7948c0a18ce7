/*
 * Finds the documentation directory by comparing path text alone, without consulting the file
 * system.
 */
#include "launcher/doc_dir.h"

namespace zed {

std::string installedDocDir(const std::string& ownDir, const std::string& binDir, const std::string& docDir,
                            const std::string& configured) {
  if (!docDir.empty() && docDir.front() == '/') return docDir;
  std::string dir = ownDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The leading slash makes only whole names match: "/home/u/sbin" does not end in "/bin".
  const std::string tail = "/" + binDir;
  if (binDir.empty() || dir.size() < tail.size() || dir.compare(dir.size() - tail.size(), tail.size(), tail) != 0)
    return configured;
  // "/bin" leaves an empty prefix, giving "/share/doc/zed".
  return dir.substr(0, dir.size() - tail.size()) + "/" + docDir;
}

}  // namespace zed
