// The journal of a file commit: what it replaces, with each file's bytes before and after, and the names it
// uses beside each file. Read back only on terms that keep another user's planted file from steering it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zed {

// One file of a commit.
struct JournalEntry {
  std::string target;              // the file replaced
  std::string fresh;               // its new file beside it; empty where it is written in place
  std::optional<std::string> old;  // its bytes before, or nullopt where there was none
  std::string bytes;               // its new bytes
};

// The largest journal read or written: a menu file and its launch batch are a few KB each.
constexpr size_t kJournalLimit = 512 * 1024;

std::string encodeJournal(const std::vector<JournalEntry>& entries);
// The entries of a complete journal; nullopt for one that is not (a commit killed while it wrote it).
std::optional<std::vector<JournalEntry>> decodeJournal(const std::string& text);

// 64 random bits as 16 hexadecimal digits: the part of a commit's names nobody can claim beforehand.
std::string randomPart();
// The names a commit uses: ".NAME.<random>.zed-new" beside `target` for its new file, and
// ".NAME.<random>.zed-journal" beside the first file or "NAME-<hash of its path>.<random>.zed-journal"
// in the state directory for its journal.
std::string freshNameFor(const std::string& target, const std::string& random);
std::string journalNameBeside(const std::string& target, const std::string& random);
std::string journalNameInState(const std::string& stateDirectory, const std::string& target, const std::string& random);
// Whether `path` is a name freshNameFor gives `target`, or a journal name for `target` in `directory`.
bool isFreshNameOf(const std::string& path, const std::string& target);
bool isJournalNameOf(const std::string& name, const std::string& target, bool inState);

// A journal as found on disk.
struct FoundJournal {
  enum class Kind {
    kEntries,     // a complete journal: `entries`
    kUnfinished,  // a regular file that holds no complete journal
    kRefused,     // a link, a pipe, a device or a file too large to be a journal: never read
  } kind = Kind::kRefused;
  std::vector<JournalEntry> entries;
  uid_t owner = 0;
  gid_t group = 0;
};
// Opens `path` without following a link and without waiting on a pipe, and reads it when it is a regular
// file of at most kJournalLimit bytes. nullopt when there is no such file.
std::optional<FoundJournal> readJournal(const std::string& path);

// Whether the entries name nothing but the files `targets` (each at most once) and new files beside them.
bool namesOnly(const std::vector<JournalEntry>& entries, const std::vector<std::string>& targets);

uint64_t hashOf(const std::string& bytes);
std::string hex(uint64_t value);

}  // namespace zed
