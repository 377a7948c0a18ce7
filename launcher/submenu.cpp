/*
 * Keeps the open menus as a vector whose last entry is the menu in use. Opening pushes an entry,
 * leaving pops one, and the first entry stays, so back() is valid throughout. Loops are found by
 * comparing file identities, not names. The callback from menuOpener drives open(), and
 * takeOpened() reads and clears the flag a successful open sets.
 */
#include "launcher/submenu.h"

#include "basis/cp437.h"

namespace zed {

namespace {

std::string menuFileText(const MenuRequest& request) {
  std::string dir = request.dosDirectory;
  // M:\menus and WORK give M:\menus\WORK.ZDL; an empty directory gives just WORK.ZDL.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return cp437ToUtf8(dir + request.name + ".ZDL");
}

}  // namespace

MenuStack::MenuStack(std::vector<std::string> firstSwitches) {
  menus_.push_back(Entry{std::move(firstSwitches), "the first menu", std::nullopt});
}

void MenuStack::identify(const std::string& hostMenuFile) {
  Entry& top = menus_.back();
  std::optional<FileIdentity> identity = identityOf(hostMenuFile);
  if (!identity) return;
  top.identity = identity;
  if (menus_.size() == 1) {
    std::string name = fileNameOf(hostMenuFile);
    // DEFLTMNU.ZDL becomes DEFLTMNU; without a dot, rfind gives npos and the whole name is kept.
    top.label = name.substr(0, name.rfind('.'));
  }
}

std::string MenuStack::chain() const {
  std::string text;
  for (const Entry& e : menus_) text += (text.empty() ? "" : " > ") + e.label;
  return text;
}

std::optional<std::string> MenuStack::open(const MenuRequest& request) {
  const std::string file = menuFileText(request);
  // The menu program reads its switches from a command tail split at blanks.
  if ((request.name + request.dosDirectory).find_first_of(" \t") != std::string::npos)
    return "The menu " + file + " has a blank in its name or directory, which the menu program cannot be given; " +
           "the menu was not opened.";
  std::optional<FileIdentity> identity = identityOf(request.hostFile);
  if (!identity) return "The menu " + file + " cannot be read; it was not opened.";
  // An entry with no identity yet never matches, so the first menu is caught only after identify()
  // has succeeded for it.
  for (const Entry& e : menus_)
    if (e.identity == identity)
      return "The menu " + file + " is already open (" + chain() + "): a menu that opens itself again is a loop; " +
             "it was not opened.";
  if (check_)
    if (std::optional<std::string> why = check_(request.hostFile))
      return "This menu is locked, and " + *why + ": it is not opened.";
  // With seven menus open the eighth is still pushed; with eight, the refusal speaks of menu 9.
  if (menus_.size() >= kMaxDepth)
    return "The menu " + file + " would be menu " + std::to_string(kMaxDepth + 1) + " open at once (" + chain() +
           "); menus open at most " + std::to_string(kMaxDepth) + " deep, so it was not opened.";
  // menuOpener's dry-run line reads these four switches by position, so their order matters there.
  Entry entry{{"/S", request.name, "/Y", request.dosDirectory}, request.name, identity};
  menus_.push_back(std::move(entry));
  opened_ = true;
  return std::nullopt;
}

bool MenuStack::leave() {
  if (menus_.size() <= 1) return false;
  menus_.pop_back();
  return true;
}

bool MenuStack::takeOpened() {
  bool opened = opened_;
  opened_ = false;
  return opened;
}

std::function<std::optional<std::string>(const MenuRequest&)> menuOpener(MenuStack& stack, std::ostream* dryRunOut) {
  // The stack is captured by reference and must outlive the returned function.
  return [&stack, dryRunOut](const MenuRequest& request) -> std::optional<std::string> {
    std::optional<std::string> refused = stack.open(request);
    if (!refused && dryRunOut) {
      const auto& s = stack.switches();
      *dryRunOut << "Opens the menu " << menuFileText(request) << " (the menu program with " << s[0] << ' '
                 << cp437ToUtf8(s[1]) << ' ' << s[2] << ' ' << cp437ToUtf8(s[3]) << ")\n"
                 << std::flush;
    }
    return refused;
  };
}

}  // namespace zed
