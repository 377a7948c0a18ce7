/*
 * Turns the system's reentrant user and group calls into a Found result that is a value, nothing
 * or an error. The exported lookups each bind a name or an id into a lambda and hand it to one of
 * two templates, which own the buffer, the retry and the sorting of error codes. Group lists and
 * number checks stand apart from that path, and nothing is kept between calls.
 */
#include "host/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zed {

namespace {

constexpr uint32_t kMostId = 0xFFFFFFFEu;

constexpr int kNotFoundErrors[] = {0, ENOENT, ESRCH, EBADF, EPERM};  // what services say for "none"

bool notFound(int e) {
  for (int n : kNotFoundErrors)
    if (e == n) return true;
  return false;
}

// The record's strings point into the caller's buffer, so they are copied here before it goes. A
// null field becomes "", since a std::string cannot be built from a null pointer.
Account accountOf(const passwd& pw) {
  return Account{pw.pw_uid, pw.pw_gid, pw.pw_name ? pw.pw_name : "", pw.pw_dir ? pw.pw_dir : "",
                 pw.pw_shell ? pw.pw_shell : ""};
}

template <typename Call>
Found<Account> account(Call call, const std::string& what) {
  Found<Account> out;
  std::vector<char> buffer(1024);
  for (;;) {
    passwd record;
    passwd* result = nullptr;
    const int e = call(&record, buffer.data(), buffer.size(), &result);
    // ERANGE means the buffer was too small: it grows from 1024 by fours up to 2^24 bytes. An
    // ERANGE at that size falls through and is reported as an error, because notFound does not
    // list it.
    if (e == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    // The result pointer decides, not the code: a missing entry commonly comes back as 0 with a
    // null result.
    if (result)
      out.value = accountOf(record);
    else if (!notFound(e))
      out.error = "cannot look up " + what + ": " + std::strerror(e);
    return out;
  }
}

// Same loop as account(), but `take` must copy what it needs out of the record, which dies with
// the buffer.
template <typename T, typename Call, typename Take>
Found<T> groupLookup(Call call, Take take, const std::string& what) {
  Found<T> out;
  std::vector<char> buffer(1024);
  for (;;) {
    ::group record;
    ::group* result = nullptr;
    const int e = call(&record, buffer.data(), buffer.size(), &result);
    if (e == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (result)
      out.value = take(record);
    else if (!notFound(e))
      out.error = "cannot look up " + what + ": " + std::strerror(e);
    return out;
  }
}

}  // namespace

Found<Account> accountNamed(const std::string& name) {
  return account([&](passwd* r, char* b, size_t n, passwd** out) { return ::getpwnam_r(name.c_str(), r, b, n, out); },
                 "the user " + name);
}

Found<Account> accountWithId(uid_t uid) {
  return account([&](passwd* r, char* b, size_t n, passwd** out) { return ::getpwuid_r(uid, r, b, n, out); },
                 "uid " + std::to_string(uid));
}

Found<gid_t> groupNamed(const std::string& name) {
  return groupLookup<gid_t>(
      [&](::group* r, char* b, size_t n, ::group** out) { return ::getgrnam_r(name.c_str(), r, b, n, out); },
      [](const ::group& g) { return g.gr_gid; }, "the group " + name);
}

Found<std::string> groupNameOf(gid_t gid) {
  return groupLookup<std::string>(
      [&](::group* r, char* b, size_t n, ::group** out) { return ::getgrgid_r(gid, r, b, n, out); },
      [](const ::group& g) { return std::string(g.gr_name ? g.gr_name : ""); }, "gid " + std::to_string(gid));
}

std::vector<gid_t> groupsOf(const Account& a) {
  std::vector<gid_t> groups(32);
  for (;;) {
    int n = static_cast<int>(groups.size());
    if (::getgrouplist(a.name.c_str(), a.gid, groups.data(), &n) >= 0) {
      groups.resize(static_cast<size_t>(n));
      return groups;
    }
    // A failed call may leave the needed count in n. If n did not grow, doubling (32 to 64) keeps
    // the loop from repeating the same size.
    if (n <= static_cast<int>(groups.size())) n = static_cast<int>(groups.size()) * 2;
    // Past 65536 groups the answer falls back to the primary group alone.
    if (n > 65536) return {a.gid};
    groups.resize(static_cast<size_t>(n));
  }
}

uid_t processUser() { return ::getuid(); }

std::vector<gid_t> processGroups() {
  // getgroups need not report the effective group, so both ids go in first; the list may therefore
  // hold duplicates.
  std::vector<gid_t> groups{::getgid(), ::getegid()};
  int n = ::getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> more(static_cast<size_t>(n));
    n = ::getgroups(n, more.data());
    if (n > 0) groups.insert(groups.end(), more.begin(), more.begin() + n);
  }
  return groups;
}

std::optional<uint32_t> accountId(long long value) {
  // 4294967294 passes and 4294967295 does not, so the cast below cannot wrap.
  if (value < 0 || static_cast<unsigned long long>(value) > kMostId) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> accountId(const std::string& digits) {
  // Ten digits fit a long long, so stoll cannot throw. Signs, spaces and longer zero-padded
  // numbers are refused.
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return accountId(std::stoll(digits));
}

}  // namespace zed
