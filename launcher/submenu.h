// Submenus: an item whose file name is a menu file opens that menu in the same zed. The menus open at once
// form a chain, the first one (the switches zed was given) and the submenus opened on it; ESC on a submenu
// goes back to the menu before it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "host/descriptor_io.h"

namespace zed {

class MenuStack {
 public:
  // The most menus open at once, the first one counted.
  static constexpr size_t kMaxDepth = 8;

  explicit MenuStack(std::vector<std::string> firstSwitches);

  // The menu program's switches for the menu open now.
  const std::vector<std::string>& switches() const { return menus_.back().switches; }
  size_t depth() const { return menus_.size(); }
  // The name of the menu that opened the one open now; nullopt on the first menu.
  std::optional<std::string> openedFrom() const {
    if (menus_.size() < 2) return std::nullopt;
    return menus_[menus_.size() - 2].label;
  }
  // Names the host file of the menu open now, once it is known (the first menu's is found with its launch
  // batch), so that a submenu that is the same file is known for a loop.
  void identify(const std::string& hostMenuFile);
  // Opens the menu `request` names on the one open now; returns why it cannot be, or nullopt.
  std::optional<std::string> open(const MenuRequest& request);
  // Goes back to the menu that opened the one open now; false on the first menu.
  bool leave();
  // Whether a menu was opened since the last call.
  bool takeOpened();
  // From now on a menu file is opened only when `check` finds nothing against it (a locked menu).
  void requireTrusted(std::function<std::optional<std::string>(const std::string& hostFile)> check) {
    check_ = std::move(check);
  }

 private:
  struct Entry {
    std::vector<std::string> switches;
    std::string label;                     // the menu's name, for the line that refuses a submenu
    std::optional<FileIdentity> identity;  // once known
  };
  std::string chain() const;

  std::vector<Entry> menus_;
  bool opened_ = false;
  std::function<std::optional<std::string>(const std::string&)> check_;
};

// The launch batch runner's openMenu for `stack`; with `dryRunOut` it also says there which menu opens.
std::function<std::optional<std::string>(const MenuRequest&)> menuOpener(MenuStack& stack, std::ostream* dryRunOut);

}  // namespace zed
