#include "launcher/doc_dir.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

TEST(InstalledDocDir, FromTheDirectoryZedRunsFrom) {
  struct Case {
    const char* ownDir;
    const char* binDir;
    const char* docDir;
    const char* expected;
  };
  const char* configured = "/usr/local/share/doc/zed";
  const Case cases[] = {
      {"/usr/bin", "bin", "share/doc/zed", "/usr/share/doc/zed"},
      {"/opt/zed/bin", "bin", "share/doc/zed", "/opt/zed/share/doc/zed"},
      {"/opt/zed/bin/", "bin", "share/doc/zed", "/opt/zed/share/doc/zed"},
      {"/bin", "bin", "share/doc/zed", "/share/doc/zed"},                   // the prefix /
      {"/opt/x/libexec/zed", "libexec/zed", "doc", "/opt/x/doc"},           // a bin directory of two names
      {"/opt/zed/bin", "bin", "/usr/share/doc/zed", "/usr/share/doc/zed"},  // an absolute doc directory
      {"/home/u/tools", "bin", "share/doc/zed", configured},                // not an installation's bin
      {"/home/u/sbin", "bin", "share/doc/zed", configured},                 // only a whole name matches
      {"/", "bin", "share/doc/zed", configured},
  };
  for (const Case& c : cases)
    EXPECT_EQ(installedDocDir(c.ownDir, c.binDir, c.docDir, configured), c.expected) << c.ownDir;
}

}  // namespace
}  // namespace zed
