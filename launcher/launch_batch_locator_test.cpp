#include "launcher/launch_batch_locator.h"

#include <gtest/gtest.h>

#include "console/dos.h"
#include "testsupport/scratch_dir.h"
#include "menudata/menu.h"

namespace zed {
namespace {

TEST(LaunchBatchLocator, FindsTheBatchBesideTheMenuFileAsTheMenuProgramDoes) {
  ScratchDir scratch;
  scratch.write("menus/DEFLTMNU.ZDL", encodeMenuFile(Menu{}));
  scratch.write("menus/work.zdl", encodeMenuFile(Menu{}));
  scratch.write("here/DEFLTMNU.ZDL", encodeMenuFile(Menu{}));
  scratch.write("other/DEFLTMNU.ZDL", "not a menu file, but there");
  const std::string menus = scratch.str() + "/menus";
  const std::string here = scratch.str() + "/here";
  HostDosView view({}, "/");
  const std::string menusDos = view.dosNameOf(menus);
  const std::string hereDos = view.dosNameOf(here);

  struct Case {
    const char* name;
    std::string tail;
    std::string path;
    std::map<char, std::string> drives;
    std::optional<std::string> batch;
  };
  const Case cases[] = {
      {"along PATH, in its order", "", "/nowhere:" + menus + ":" + scratch.str() + "/other", {},
       menusDos + "\\DEFLTMNU.BAT"},
      {"a PATH entry with a final backslash", "", menusDos + "\\;C:\\", {}, menusDos + "\\DEFLTMNU.BAT"},
      {"/S names the menu", "/S WORK", menus, {}, menusDos + "\\WORK.BAT"},
      {"/Y gives the directory", "/y " + menusDos, "", {}, menusDos + "\\DEFLTMNU.BAT"},
      {"/E and /Y with a mapped drive", "/E M /Y \\menus", "", {{'M', scratch.str()}}, "M:\\menus\\DEFLTMNU.BAT"},
      {"/Z the current directory", "/Z", menus, {}, hereDos + "\\DEFLTMNU.BAT"},
      {"no menu file", "/S NONE", menus, {}, std::nullopt},
      {"a new menu has no batch yet", "/N", menus, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env{{"PATH", c.path}, {"RTMS", "1"}};
    EXPECT_EQ(findLaunchBatch(c.tail, env, c.drives, here), c.batch);
  }
}

}  // namespace
}  // namespace zed
