// Bytes as a terminal sends them, through the terminal's key and mouse decoder. Never a crash; every key is
// one character or NUL + scan code, every mouse report names buttons 1, 2 and 4 only; nothing is held once
// the escape delay has passed; and the events do not depend on how the bytes were split into reads.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/terminal_decoder.h"

using namespace zed;

namespace {

void check(const std::vector<TerminalEvent>& events) {
  for (const TerminalEvent& e : events) {
    if (e.kind == TerminalEvent::Kind::Key) {
      const std::string &k = e.key.key, &alt = e.key.eighthBitAlt;
      // One character or NUL + scan code; no character, for one the PC lacks, only with its Alt key.
      if (!(k.size() == 1 || (k.size() == 2 && k[0] == '\0') || (k.empty() && !alt.empty()))) abort();
      if (!alt.empty() && !(alt.size() == 2 && alt[0] == '\0')) abort();
    } else if (e.buttons < 0 || e.buttons > 7) {
      abort();
    }
  }
}

std::vector<TerminalEvent> decode(std::string_view bytes, size_t step) {
  TerminalDecoder d;
  std::vector<TerminalEvent> events;
  for (size_t at = 0; at < bytes.size(); at += step) {
    std::vector<TerminalEvent> more = d.feed(bytes.substr(at, step));
    events.insert(events.end(), more.begin(), more.end());
  }
  std::vector<TerminalEvent> rest = d.timeout();
  events.insert(events.end(), rest.begin(), rest.end());
  if (d.holding()) abort();
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is split into reads.
  size_t step = 1 + data[0] % 7;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<TerminalEvent> whole = decode(bytes, bytes.size() + 1);
  check(whole);
  if (decode(bytes, step) != whole) abort();
  return 0;
}
