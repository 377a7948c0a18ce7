/*
 * Encodes a list of file changes as one text closed by a hash, and decodes it only if every byte
 * is accounted for. Around that format it builds and recognises the names of fresh files and
 * journals, which carry 16 random hex digits. readJournal opens a path with care and reports what
 * stands there along with its owner. namesOnly then tells whether decoded entries keep to a given
 * set of targets. Builders and recognisers must change together, as must encoder and decoder.
 */
#include "host/commit_journal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "host/host_file.h"

namespace zed {

namespace {

constexpr char kJournalHead[] = "zed journal 2\n";
constexpr char kFreshSuffix[] = ".zed-new";
constexpr char kJournalSuffix[] = ".zed-journal";
constexpr size_t kRandomDigits = 16;

// The length comes first, so the bytes may hold newlines or colons: "abc" is written as 3:abc and
// a newline.
void putField(std::string& out, const std::string& bytes) { out += std::to_string(bytes.size()) + ":" + bytes + "\n"; }

// A cursor over the text, which it only refers to, so the text must outlive it. A failed read may
// already have moved the cursor or filled its output, so the caller has to give up at the first
// false.
class JournalReader {
 public:
  explicit JournalReader(const std::string& text) : text_(text) {}
  bool literal(const std::string& s) {
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  bool number(uint64_t& value, char end) {
    size_t stop = text_.find(end, at_);
    // An empty number is refused, and twelve digits at most keep the sum below far from
    // overflowing.
    if (stop == std::string::npos || stop == at_ || stop - at_ > 12) return false;
    value = 0;
    for (size_t i = at_; i < stop; ++i) {
      if (text_[i] < '0' || text_[i] > '9') return false;
      value = value * 10 + static_cast<uint64_t>(text_[i] - '0');
    }
    at_ = stop + 1;
    return true;
  }
  bool hexNumber(uint64_t& value) {
    // Exactly the form hex() writes: 16 lower-case digits and a newline. Capitals are refused.
    if (at_ + 17 > text_.size() || text_[at_ + 16] != '\n') return false;
    value = 0;
    for (size_t i = at_; i < at_ + 16; ++i) {
      char c = text_[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<uint64_t>(digit);
    }
    at_ += 17;
    return true;
  }
  bool field(std::string& out) {
    uint64_t size = 0;
    // number() must run first, as it moves at_ to the first byte of the field. Comparing with what
    // is left, rather than adding to at_, keeps substr from silently returning a shorter field.
    if (!number(size, ':') || size > text_.size() - at_) return false;
    out = text_.substr(at_, size);
    at_ += size;
    return literal("\n");
  }
  size_t at() const { return at_; }
  bool atEnd() const { return at_ == text_.size(); }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

bool isRandomPart(const std::string& s) {
  return s.size() == kRandomDigits &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether `name` is `prefix` + a random part + `suffix`.
bool hasRandomBetween(const std::string& name, const std::string& prefix, const std::string& suffix) {
  // With the length settled first, the subtraction below cannot wrap, and prefix and suffix cannot
  // share characters.
  if (name.size() != prefix.size() + kRandomDigits + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return isRandomPart(name.substr(prefix.size(), kRandomDigits));
}

}  // namespace

// The value is part of the journal format and of the names in the state directory, so a different
// hash would no longer match journals already on disk.
uint64_t hashOf(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex(uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, four bits at a time, so the width is fixed: 255 gives fourteen zeros and
  // ff.
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 15];
  return text;
}

std::string encodeJournal(const std::vector<JournalEntry>& entries) {
  std::string out = kJournalHead;
  out += std::to_string(entries.size()) + "\n";
  for (const JournalEntry& e : entries) {
    putField(out, e.target);
    putField(out, e.fresh);
    // The flag tells no old content from empty old content, since both write the field as 0 bytes.
    out += e.old ? "1\n" : "0\n";
    putField(out, e.old.value_or(""));
    putField(out, e.bytes);
  }
  // The right side is computed before the append, so the hash covers everything from the head up
  // to, but not including, the end line.
  out += "end " + hex(hashOf(out)) + "\n";
  return out;
}

std::optional<std::vector<JournalEntry>> decodeJournal(const std::string& text) {
  JournalReader in(text);
  uint64_t count = 0;
  // The count is limited before the vector is sized, so a damaged number cannot ask for a huge
  // allocation.
  if (!in.literal(kJournalHead) || !in.number(count, '\n') || count > 16) return std::nullopt;
  std::vector<JournalEntry> entries(count);
  for (JournalEntry& e : entries) {
    std::string oldBytes;
    uint64_t hasOld = 0;
    if (!in.field(e.target) || !in.field(e.fresh) || !in.number(hasOld, '\n') || hasOld > 1 || !in.field(oldBytes) ||
        !in.field(e.bytes))
      return std::nullopt;
    // With flag 0 the field is still read, to keep the cursor in step, and its bytes are dropped.
    if (hasOld) e.old = std::move(oldBytes);
  }
  // Taken before the end line is read, so the same bytes are hashed as in encodeJournal.
  const size_t body = in.at();
  uint64_t sum = 0;
  if (!in.literal("end ") || !in.hexNumber(sum) || !in.atEnd() || sum != hashOf(text.substr(0, body)))
    return std::nullopt;
  return entries;
}

// The 64 bits become 16 digits, the length kRandomDigits expects.
std::string randomPart() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // No random source: the clock and the process, which O_EXCL still keeps from being taken over.
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 1099511628211ull ^
            static_cast<uint64_t>(::getpid());
  }
  return hex(value);
}

std::string freshNameFor(const std::string& target, const std::string& random) {
  return parentOf(target) + "/." + fileNameOf(target) + "." + random + kFreshSuffix;
}

std::string journalNameBeside(const std::string& target, const std::string& random) {
  return parentOf(target) + "/." + fileNameOf(target) + "." + random + kJournalSuffix;
}

// Adds the hash of the whole target path, so targets with equal file names in different
// directories keep separate journals in the one state directory.
std::string journalNameInState(const std::string& stateDirectory, const std::string& target,
                               const std::string& random) {
  return stateDirectory + "/" + fileNameOf(target) + "-" + hex(hashOf(target)) + "." + random + kJournalSuffix;
}

bool isFreshNameOf(const std::string& path, const std::string& target) {
  return parentOf(path) == parentOf(target) &&
         hasRandomBetween(fileNameOf(path), "." + fileNameOf(target) + ".", kFreshSuffix);
}

// Takes a bare file name, where isFreshNameOf takes a path; inState chooses which of the two
// journal name forms is expected.
bool isJournalNameOf(const std::string& name, const std::string& target, bool inState) {
  const std::string prefix =
      inState ? fileNameOf(target) + "-" + hex(hashOf(target)) + "." : "." + fileNameOf(target) + ".";
  return hasRandomBetween(name, prefix, kJournalSuffix);
}

// Gives nullopt only when open reports ENOENT. Otherwise the kind stays at its default if the file
// could not be read as a journal, and is kUnfinished if its text does not decode.
std::optional<FoundJournal> readJournal(const std::string& path) {
  FoundJournal found;
  // O_NOFOLLOW makes a link in the last place fail, and O_NONBLOCK keeps a FIFO with no writer
  // from blocking the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    struct stat link;
    // lstat, so that the owner reported is that of the link itself and not of its target.
    if (::lstat(path.c_str(), &link) == 0) found.owner = link.st_uid, found.group = link.st_gid;
    return found;  // a link (ELOOP), or one that may not be read
  }
  struct stat st;
  // Checks the open descriptor, not the path, so the answer holds for the very file read below
  // even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kJournalLimit)) {
    if (::fstat(fd, &st) == 0) found.owner = st.st_uid, found.group = st.st_gid;
    ::close(fd);
    return found;
  }
  found.owner = st.st_uid;
  found.group = st.st_gid;
  std::string text;
  // Asks for one byte over the limit, so a file that grew after fstat shows as too long instead of
  // as a cut-off journal.
  int e = readToEndAndClose(fd, text, {}, kJournalLimit + 1);
  if (e || text.size() > kJournalLimit) return found;
  std::optional<std::vector<JournalEntry>> entries = decodeJournal(text);
  found.kind = entries ? FoundJournal::Kind::kEntries : FoundJournal::Kind::kUnfinished;
  if (entries) found.entries = std::move(*entries);
  return found;
}

// True only if there is at least one entry, each target is in the list and occurs once, and each
// fresh name is either empty or one that freshNameFor could have made for that target.
bool namesOnly(const std::vector<JournalEntry>& entries, const std::vector<std::string>& targets) {
  std::vector<std::string> seen;
  for (const JournalEntry& e : entries) {
    if (std::find(targets.begin(), targets.end(), e.target) == targets.end()) return false;
    if (std::find(seen.begin(), seen.end(), e.target) != seen.end()) return false;
    seen.push_back(e.target);
    if (!e.fresh.empty() && !isFreshNameOf(e.fresh, e.target)) return false;
  }
  return !entries.empty();
}

}  // namespace zed
