/*
 * Reads the system-wide setting for locking and logging, and works out whom the lock is for.
 * readSystemSetting() checks the file and its directory before it hands the text to
 * parseSystemSetting(). currentIdentity() gathers the process's ids and the account files for
 * identityFrom(), which turns them into names and groups. lockedFor() then matches that identity
 * against the setting.
 */
#include "launcher/system_setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/host_file.h"

namespace zed {

namespace {

// The words of a list of names or numbers; false when the value is not such a list.
bool namesOf(const toml::node& node, std::set<std::string>& out) {
  // Numbers are stored as decimal text, so 1000 and "1000" are the same entry; a negative number
  // is refused. On failure `out` may hold the elements before the bad one, and
  // parseSystemSetting() then drops its setting.
  const toml::array* list = node.as_array();
  if (!list) return false;
  for (const toml::node& element : *list) {
    if (element.is_string())
      out.insert(*element.value<std::string>());
    else if (element.is_integer() && *element.value<int64_t>() >= 0)
      out.insert(std::to_string(*element.value<int64_t>()));
    else
      return false;
  }
  return true;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fields of each line of an account file (name:password:id:...).
std::vector<std::vector<std::string>> records(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
      size_t colon = line.find(':', start);
      // An empty field is kept, so "wheel:x:10:" gives four fields, the last one empty.
      fields.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    // Callers read fields[2] without a test of their own, so shorter lines are dropped here.
    if (fields.size() >= 3) out.push_back(std::move(fields));
  }
  return out;
}

// An empty field is no number, and neither is one with a sign, such as -1.
bool isNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// The setting is filled in when the whole text fits; on an error it is left out, even if earlier
// keys were good. Empty text is valid TOML and gives a setting as it is first constructed.
SystemSettingResult parseSystemSetting(const std::string& text) {
  SystemSettingResult result;
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    result.error = "line " + std::to_string(e.source().begin.line) + ": not TOML: " + std::string(e.description());
    return result;
  }
  SystemSetting setting;
  for (auto&& [key, node] : parsed.table()) {
    const std::string name(key.str());
    bool fits = true;
    if (name == "locked" || name == "log") {
      std::optional<bool> value = node.value<bool>();
      // is_boolean() insists on a written true or false, where the conversion alone may take an
      // integer.
      fits = value.has_value() && node.is_boolean();
      if (fits) (name == "locked" ? setting.lockEveryone : setting.logEveryone) = *value;
    } else if (name == "locked_users" || name == "locked_groups") {
      fits = namesOf(node, name == "locked_users" ? setting.lockedUsers : setting.lockedGroups);
    } else {
      // An unknown key fails the whole text, so a misspelt "lockd" is reported instead of leaving
      // the lock out unnoticed.
      result.error = "unknown key " + name;
      return result;
    }
    if (!fits) {
      result.error =
          name + (name.rfind("locked_", 0) == 0 ? " is to be a list of names or numbers" : " is to be true or false");
      return result;
    }
  }
  result.setting = setting;
  return result;
}

SystemSettingResult readSystemSetting(const std::string& path) {
  SystemSettingResult result;
  // O_NOFOLLOW makes a link as the last part of the path fail with ELOOP, and O_NONBLOCK keeps the
  // open from waiting on a FIFO that has no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // With no file there is neither a setting nor an error, which callers can tell from a file
    // that was refused.
    if (errno == ENOENT || errno == ENOTDIR) return result;
    result.error = path + (errno == ELOOP ? " is a symbolic link, not the file itself"
                                          : std::string(" cannot be read: ") + std::strerror(errno));
    return result;
  }
  struct stat st, dir;
  std::string why;
  // For /etc/x this is /etc. For /x the slash is at 0, and the minimum of 1 keeps the root from
  // becoming an empty path.
  const std::string parent = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  // fstat looks at the descriptor, so the file checked is the one read even if the path is
  // replaced meanwhile. The first reason found ends the row of checks.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "is not a regular file";
  else if (std::string file = changeableByOthers(st, 0, false); !file.empty())
    why = file;
  else if (::stat(parent.c_str(), &dir) != 0)
    why = "is in a directory that cannot be read";
  else if (std::string in = changeableByOthers(dir, 0, false); !in.empty())
    why = "is in " + parent + ", which " + in;
  std::string text;
  // A refused file is not read, so this branch has to close the descriptor itself.
  if (why.empty())
    readToEndAndClose(fd, text);
  else
    ::close(fd);
  if (!why.empty()) {
    result.error = path + " " + why;
    return result;
  }
  result = parseSystemSetting(text);
  if (!result.error.empty()) result.error = path + ": " + result.error;
  return result;
}

bool lockedFor(const SystemSetting& setting, const Identity& who) {
  if (setting.lockEveryone) return true;
  // Ids are compared as text, the way namesOf() stores them. An account without a known name is
  // matched by its uid alone, not by an empty entry in the list.
  if (setting.lockedUsers.count(std::to_string(who.uid)) || (!who.user.empty() && setting.lockedUsers.count(who.user)))
    return true;
  for (gid_t g : who.groups)
    if (setting.lockedGroups.count(std::to_string(g))) return true;
  for (const std::string& g : who.groupNames)
    if (setting.lockedGroups.count(g)) return true;
  return false;
}

// For uid 1000, the line "guest:x:1000:100:..." gives the user guest and group 100, and
// "wheel:x:10:guest" then adds group 10 and the name wheel. The account lines must come first,
// since the group lines are matched against the user and groups found there.
Identity identityFrom(uid_t uid, const std::vector<gid_t>& processGroups, const std::string& passwdText,
                      const std::string& groupText) {
  Identity who;
  who.uid = uid;
  who.groups = processGroups;
  for (const auto& fields : records(passwdText)) {
    if (fields.size() < 4 || fields[2] != std::to_string(uid)) continue;
    who.user = fields[0];
    if (isNumber(fields[3])) who.groups.push_back(static_cast<gid_t>(std::stoul(fields[3])));
    // The first line with this uid settles the name, even where several accounts share it.
    break;
  }
  for (const auto& fields : records(groupText)) {
    if (!isNumber(fields[2])) continue;
    const gid_t gid = static_cast<gid_t>(std::stoul(fields[2]));
    // A group held by number already counts as joined, and its line just adds the name; otherwise
    // the member list decides. A gid added here also makes a later line with the same gid count,
    // so that name is collected too.
    bool member = std::find(who.groups.begin(), who.groups.end(), gid) != who.groups.end();
    if (!member && fields.size() >= 4 && !who.user.empty()) {
      std::istringstream members(fields[3]);
      std::string m;
      while (std::getline(members, m, ','))
        if (m == who.user) member = true;
      if (member) who.groups.push_back(gid);
    }
    if (member) who.groupNames.push_back(fields[0]);
  }
  // unique() drops equal neighbours only, hence the sort: 100, 20, 100 becomes 20, 100.
  std::sort(who.groups.begin(), who.groups.end());
  who.groups.erase(std::unique(who.groups.begin(), who.groups.end()), who.groups.end());
  return who;
}

Identity currentIdentity() {
  // POSIX leaves open whether getgroups() lists the effective group, so it is put in here;
  // identityFrom() removes the duplicates.
  std::vector<gid_t> groups{::getgid(), ::getegid()};
  // A size of 0 asks for the count alone. The second call's own count is then used, so entries it
  // did not fill are not taken for group 0.
  int n = ::getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> more(static_cast<size_t>(n));
    n = ::getgroups(n, more.data());
    if (n > 0) groups.insert(groups.end(), more.begin(), more.begin() + n);
  }
  return identityFrom(::getuid(), groups, fileText("/etc/passwd"), fileText("/etc/group"));
}

}  // namespace zed
