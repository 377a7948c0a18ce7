/*
 * Measures idle time against a limit fixed at construction, restarting on input. shown_ carries
 * the number on row 22 from pass to pass, so the line is redrawn only when it changes.
 */
#include "menuscreen/idle_logout.h"

#include <string>

#include "frame/end_report.h"
#include "frame/launcher.h"
#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

constexpr int kCountdownSeconds = 30;
constexpr int kMostSeconds = 7 * 24 * 3600;
constexpr float kDay = 86400;

}  // namespace

std::string idleCountdownLine(int left) {
  return "No key for a while: this session ends in " + std::to_string(left) + (left == 1 ? " second" : " seconds") +
         " unless a key is pressed.";
}

IdleLogout::IdleLogout(Program& p) : p_(p) {
  const std::optional<std::string> value = p.con.dos().getEnv(kIdleLogoutVariable);
  // Six digits keep std::stoi within int; 999999 is then capped at 604800. A sign, blank or letter
  // leaves 0, which turns pass off.
  if (value && !value->empty() && value->size() <= 6 && value->find_first_not_of("0123456789") == std::string::npos)
    seconds_ = std::min(std::stoi(*value), kMostSeconds);
  since_ = p.con.secondsSinceMidnight();
}

void IdleLogout::pass(bool input) {
  if (seconds_ <= 0) return;
  Console& con = p_.con;
  const float now = con.secondsSinceMidnight();
  if (input) {
    since_ = now;
    if (shown_ >= 0) {
      // The help line again, over all of the countdown.
      con.setColors(7, 0);
      con.setCursor(22, 1);
      con.writeText(std::string(idleCountdownLine(shown_).size() + 1, ' '));
      showHelpLine(con);
      shown_ = -1;
    }
    return;
  }
  float idle = now - since_;
  // From 86390 to 5 gives -86385, corrected to 15.
  if (idle < 0) idle += kDay;  // past midnight
  // Fractions are dropped: 10.9 idle seconds of 40 leave 30.
  const int left = seconds_ - static_cast<int>(idle);
  if (left <= 0) {
    EndReport report;
    report.idleLogout = seconds_;
    // Must come first, as quitMenu does not return.
    reportEnd(p_, report);
    quitMenu(p_);
  }
  if (left > kCountdownSeconds || left == shown_) return;
  con.hideMousePointer();
  con.setColors(14, 0);
  con.setCursor(22, 1);
  std::string line = idleCountdownLine(left);
  // Going from 10 to 9 shortens the line by one; the blank wipes the old full stop.
  if (shown_ >= 0 && idleCountdownLine(shown_).size() > line.size()) line += ' ';
  con.writeText(line);
  con.showMousePointer();
  shown_ = left;
}

}  // namespace zed
