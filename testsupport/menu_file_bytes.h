// Building menu files byte by byte, for the tests of the reader, writer and loader.
#pragma once

#include <initializer_list>
#include <string>

namespace zed {

inline std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

inline const std::string kSignature = "ZDMENU_BP6";

inline std::string emptyRecords(int count) { return std::string(8 * static_cast<size_t>(count), '\0'); }

}  // namespace zed
