// Any bytes as a save's journal, as another user may plant one: the reader never fails otherwise than by
// refusing, and what it accepts it writes back to the same entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/commit_journal.h"

using namespace zed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<std::vector<JournalEntry>> entries = decodeJournal(text);
  if (!entries) return 0;
  std::optional<std::vector<JournalEntry>> again = decodeJournal(encodeJournal(*entries));
  if (!again || again->size() != entries->size()) abort();
  for (size_t i = 0; i < entries->size(); ++i) {
    const JournalEntry &a = (*entries)[i], &b = (*again)[i];
    if (a.target != b.target || a.fresh != b.fresh || a.old != b.old || a.bytes != b.bytes) abort();
  }
  return 0;
}
