// Any bytes, twice: as a menu text, which is either refused with messages or read into a menu that writes
// back to the same menu; and as a menu file, whose text reads back into the menu the editor takes up, unless
// a text is longer than the editor's field, or a path or file name would break the launch batch or holds a
// control character.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menudata/menu.h"
#include "menudata/menu_text.h"

using namespace zed;

namespace {

bool refusedOnlyForWhatTheEditorCannotHold(const MenuTextResult& r) {
  for (const MenuTextError& e : r.errors) {
    bool tooLong = e.message.find(" characters long; the editor's ") != std::string::npos;
    bool breaksBatch = e.message.find("would break its line in the launch batch") != std::string::npos;
    bool control = e.message.find("a path or file name holds no control character") != std::string::npos;
    if (!tooLong && !breaksBatch && !control) return false;
  }
  return !r.errors.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  MenuTextResult asText = readMenuText(input);
  if (asText.menu.has_value() == !asText.errors.empty()) abort();
  for (const MenuTextError& e : asText.errors)
    if (e.line < 1 || e.message.empty()) abort();
  if (asText.menu) {
    MenuTextResult again = readMenuText(writeMenuText(*asText.menu));
    if (!again.menu || *again.menu != *asText.menu) abort();
  }

  std::optional<Menu> file = decodeMenuFile(std::string(kMenuSignature, kSignatureLength) + input);
  if (!file) abort();
  MenuTextResult back = readMenuText(writeMenuText(*file));
  if (back.menu) {
    Menu edited = *file;
    for (int* colour : {&edited.borderColor, &edited.normalColor, &edited.highlightSet})
      *colour = std::clamp(*colour, 1, 15);
    if (encodeMenuFile(*back.menu) != encodeMenuFile(edited)) abort();
  } else if (!refusedOnlyForWhatTheEditorCannotHold(back)) {
    abort();
  }
  return 0;
}
