// Users and groups as the system knows them: through the name service switch (getpwnam_r, getgrnam_r,
// getgrouplist), so that accounts from LDAP, SSSD or extrausers count as those of /etc/passwd do.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zed {

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;  // the primary group
  std::string name, home, shell;
};

// What a lookup found: the account or group, none (the system has no such one), or `error` set when the
// system could not be asked (a name service down): a caller that must not guess stops then.
template <typename T>
struct Found {
  std::optional<T> value;
  std::string error;
};

Found<Account> accountNamed(const std::string& name);
Found<Account> accountWithId(uid_t uid);
Found<gid_t> groupNamed(const std::string& name);
Found<std::string> groupNameOf(gid_t gid);

// The groups `account` is a member of, its primary group among them.
std::vector<gid_t> groupsOf(const Account& account);

// This process's real user and its real, effective and supplementary groups.
uid_t processUser();
std::vector<gid_t> processGroups();

// The id a setting names as a number, when it is one an account or group can have: 0 to 2^32 - 2
// ((uid_t) -1 means "none" to the system calls). Anything else is nullopt, never wrapped.
std::optional<uint32_t> accountId(long long value);
std::optional<uint32_t> accountId(const std::string& digits);

}  // namespace zed
