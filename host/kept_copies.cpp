/*
 * Thins out the dated copies of a menu, reading their age from the file names and not from the
 * files' own times. copyOrder turns a name into a sortable pair or turns it down, and pruneCopies
 * groups the files by that pair and removes the oldest groups until `keep` are left. Nothing is
 * remembered between calls.
 */
#include "host/kept_copies.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "host/host_file.h"

namespace zed {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool digits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The order of a copy of `name`: its time "YYYYMMDDHHMMSS" and its number (1 without one); nullopt for a
// file that is no copy of `name`.
std::optional<std::pair<std::string, long>> copyOrder(const std::string& file, const std::string& name) {
  const size_t dot = file.find('.');
  if (dot == std::string::npos || dot + 1 == file.size()) return std::nullopt;
  const std::string stem = file.substr(0, dot);
  // name-YYYYMMDD-HHMMSS is 16 characters after the name.
  if (stem.size() < name.size() + 16 || !sameIgnoringCase(stem.substr(0, name.size()), name)) return std::nullopt;
  const size_t at = name.size();
  if (stem[at] != '-' || !digits(stem, at + 1, 8) || stem[at + 9] != '-' || !digits(stem, at + 10, 6))
    return std::nullopt;
  long number = 1;
  const size_t rest = at + 16;
  // A number may follow, as in WORK-20261225-100000-10, where count is 2. Six digits at most keep
  // std::stol in range, and a leading 0 is refused, so -0 and -02 make no copy.
  if (rest < stem.size()) {
    const size_t count = stem.size() - rest - 1;
    if (stem[rest] != '-' || count == 0 || count > 6 || !digits(stem, rest + 1, count) || stem[rest + 1] == '0')
      return std::nullopt;
    number = std::stol(stem.substr(rest + 1));
  }
  // Digits of fixed width sort as text in order of time; the number is compared as a number, so 10
  // comes after 2.
  return std::make_pair(stem.substr(at + 1, 8) + stem.substr(at + 10, 6), number);
}

}  // namespace

std::vector<std::string> pruneCopies(const std::string& directory, const std::string& name, size_t keep) {
  std::map<std::pair<std::string, long>, std::vector<std::string>> copies;  // oldest first
  for (const std::string& file : namesInDirectory(directory))
    if (auto order = copyOrder(file, name)) copies[*order].push_back(directory + "/" + file);
  std::vector<std::string> removed;
  // A copy leaves the map even when removeFile fails on its files, so an old copy that stays does
  // not cost a newer one its place.
  for (auto it = copies.begin(); copies.size() > keep && it != copies.end(); it = copies.erase(it))
    for (const std::string& path : it->second)
      if (removeFile(path)) removed.push_back(path);
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace zed
