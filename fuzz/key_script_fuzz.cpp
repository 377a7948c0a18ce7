// Text through the key script parser. Never a crash; a refusal names a line of the text and says why; a
// script it takes holds only events the headless runner can deliver (keys of one character or NUL + scan
// code, mouse cells on the 80 x 25 screen, the three lock keys, waits of no negative length); and, without
// a Start line, a script reads as its first line's events followed by the rest's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "basis/key_codes.h"
#include "console/key_script.h"

using namespace zed;

namespace {

void check(const std::vector<ScriptEvent>& events) {
  for (const ScriptEvent& e : events) {
    switch (e.kind) {
      case ScriptEvent::Kind::Key:
        if (!(e.key.size() == 1 || (e.key.size() == 2 && e.key[0] == '\0'))) abort();
        break;
      case ScriptEvent::Kind::Mouse:
        if (e.column < 1 || e.column > 80 || e.row < 1 || e.row > 25) abort();
        break;
      case ScriptEvent::Kind::Lock:
        if (e.toggleFlags != keyflag::kScrollLock && e.toggleFlags != keyflag::kNumLock &&
            e.toggleFlags != keyflag::kCapsLock)
          abort();
        break;
      case ScriptEvent::Kind::Wait:
        if (e.reads < 0) abort();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  KeyScriptError error{0, ""};
  auto script = parseKeyScript(text, &error);
  if (!script) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (error.line < 1 || error.line > lines || error.message.empty()) abort();
    return 0;
  }
  check(script->typeAhead);
  check(script->events);
  size_t newline = text.find('\n');
  if (script->typeAhead.empty() && newline != std::string::npos) {
    auto first = parseKeyScript(text.substr(0, newline));
    auto rest = parseKeyScript(text.substr(newline + 1));
    if (!first || !rest) abort();
    std::vector<ScriptEvent> joined = first->events;
    joined.insert(joined.end(), rest->events.begin(), rest->events.end());
    if (first->typeAhead.empty() && rest->typeAhead.empty() && joined != script->events) abort();
  }
  return 0;
}
