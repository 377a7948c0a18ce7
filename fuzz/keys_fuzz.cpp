// Bytes decoded as keys, mouse events, lock keys and short waits, run against a small menu. Never a crash or a
// hang; the exit code is always one the launcher knows; files change only through a save, which ends the
// program with exit code 3 and writes only a menu file and its launch batch in the menu's directory.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/program.h"
#include "console/console.h"
#include "console/virtual_pc.h"
#include "menudata/menu.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"

using namespace zed;

namespace {

const std::string kKeys[] = {
    key::kUp,
    key::kDown,
    key::kLeft,
    key::kRight,
    key::kPgUp,
    key::kPgDn,
    key::kHome,
    key::kEnd,
    key::kInsert,
    key::kDelete,
    key::kAltE,
    key::kAltQ,
    key::kAltP,
    key::kAltC,
    key::kAltV,
    key::kEnter,
    key::kEsc,
    key::kBackspace,
    key::kSpace,
    "*",
    "H",
    "h",
    "a",
    "Z",
    "9",
    ".",
    key::kTab,
    std::string(1, '\0'),
    key::extended(scan::kF1),
    std::string(1, '\xdb'),
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::string menuFile() {
  return encodeMenuFile(menuOf({{1, 1, {"Shell", "C:\\", "SH.BAT", 0}},
                                {1, 2, {"List", "C:\\BIN", "LS.EXE", 1}},
                                {10, 2, {std::string(38, 'W'), std::string(73, 'P'), std::string(69, 'F'), 0}}}));
}

// Decodes the fuzzer's bytes into events; each event takes one byte, mouse events three.
KeyScript decode(const uint8_t* data, size_t size) {
  KeyScript script;
  for (size_t i = 0; i < size && script.events.size() < 400; ++i) {
    uint8_t b = data[i];
    ScriptEvent e;
    if (b < 200) {
      e.kind = ScriptEvent::Kind::Key;
      e.key = kKeys[b % kKeyCount];
      e.ctrl = b >= 190;
      if (e.key == key::kInsert) e.toggleFlags = keyflag::kInsert;
    } else if (b < 230 && i + 2 < size) {
      e.kind = ScriptEvent::Kind::Mouse;
      e.column = 1 + data[i + 1] % 80;
      e.row = 1 + data[i + 2] % 25;
      e.buttonDown = b & 1;
      i += 2;
    } else if (b < 245) {
      e.kind = ScriptEvent::Kind::Lock;
      e.toggleFlags = b % 3 == 0 ? keyflag::kScrollLock : b % 3 == 1 ? keyflag::kNumLock : keyflag::kCapsLock;
    } else {
      e.kind = ScriptEvent::Kind::Wait;
      e.reads = (b - 244) * 20;  // up to 2.2 seconds
    }
    script.events.push_back(e);
  }
  return script;
}

std::set<std::string> filesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDir dir;
  static const std::string menu = menuFile();
  std::filesystem::remove_all(dir.path() / "MENUS");
  dir.write("MENUS/DEFLTMNU.ZDL", menu);

  VirtualPcSetup setup;
  setup.drives['C'] = dir.str();
  setup.currentDirectory = "C:\\";
  setup.environment = {{"ZDCT", "Z"}, {"PATH", "C:\\MENUS"}};
  auto pc = makeVirtualPc(setup);
  pc->load(decode(data, size));

  int code = -1;
  try {
    code = runMenuProgram(*pc);
  } catch (const MachineStopped&) {
  }
  bool known = code == -1 || code == 0 || code == 1 || code == 3 || (code >= 11 && code <= 50);
  if (!known) abort();

  std::set<std::string> after = filesIn(dir.path() / "MENUS");
  bool changed = after != std::set<std::string>{"DEFLTMNU.ZDL"} || dir.read("MENUS/DEFLTMNU.ZDL") != menu;
  if (changed) {
    if (code != 3) abort();
    for (const std::string& name : after) {
      auto dot = name.find('.');
      std::string ext = dot == std::string::npos ? "" : name.substr(dot);
      if (ext != ".ZDL" && ext != ".BAT") abort();
    }
  }
  return 0;
}
