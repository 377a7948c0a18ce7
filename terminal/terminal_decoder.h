// The bytes a terminal sends for its keyboard and mouse, turned into the PC's keys and mouse reports.
// Knows the control sequences of the terminals in use (CSI, SS3, the Linux console's function keys, the
// mouse reports of the normal and the SGR encoding); a complete sequence that means no PC key is dropped
// whole, so that no stray ESC or letter of it reaches the program. Characters beyond ASCII come in the
// locale's character set and become their code page 437 keys. Pure: fed bytes as they were read, with a
// timeout call when nothing more came within the escape delay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_charset.h"
#include "terminal/terminal_keys.h"

namespace zed {

struct TerminalEvent {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  DosKey key;               // Key
  int column = 0, row = 0;  // Mouse: the pointer's cell, 0-based
  int buttons = 0;          // Mouse: the buttons down, 1 left, 2 right, 4 middle

  static TerminalEvent keyEvent(DosKey k) { return {Kind::Key, std::move(k), 0, 0, 0}; }
  static TerminalEvent mouseEvent(int column, int row, int buttons) { return {Kind::Mouse, {}, column, row, buttons}; }
  bool operator==(const TerminalEvent&) const = default;
};

class TerminalDecoder {
 public:
  // `codeset`: the character set the terminal types in, as nl_langinfo(CODESET) names it.
  explicit TerminalDecoder(std::string_view codeset = "UTF-8") : charset_(codeset) {}

  // Bytes as read; returns the events they complete. The bytes of a sequence, or of a character, that is
  // not complete yet are held for the next call.
  std::vector<TerminalEvent> feed(std::string_view bytes);

  // Nothing more came within the escape delay: what is held is ended. A lone ESC is the ESC key, ESC O is
  // Alt-O; an unfinished sequence or character is dropped.
  std::vector<TerminalEvent> timeout();

  // Bytes are held that wait for more (the caller waits at most the escape delay, then calls timeout()).
  bool holding() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, NormalMouse, Character };

  void byte(unsigned char b, std::vector<TerminalEvent>& out);
  void ground(unsigned char b, std::vector<TerminalEvent>& out);
  void escape(unsigned char b, std::vector<TerminalEvent>& out);
  void csi(unsigned char b, std::vector<TerminalEvent>& out);
  void ss3(unsigned char b, std::vector<TerminalEvent>& out);
  void startCharacter(unsigned char b, bool drop, std::vector<TerminalEvent>& out);
  void character(std::vector<TerminalEvent>& out);
  void key(DosKey k, std::vector<TerminalEvent>& out);
  void mouse(int code, int column, int row, bool release, std::vector<TerminalEvent>& out);
  void startSequence(State s);

  TerminalCharset charset_;
  State state_ = State::Ground;
  bool altEscape_ = false;      // ESC ESC: the sequence that follows is pressed with Alt
  std::string params_;          // parameter bytes of a CSI or SS3 sequence
  std::string intermediates_;   // intermediate bytes of a CSI sequence
  bool overlong_ = false;       // more parameter bytes than any key sends: dropped at its end
  std::string held_;            // the bytes of a character or of a normal mouse report so far
  bool dropCharacter_ = false;  // the character after ESC (an Alt+character the PC has no key for)
  int buttons_ = 0;             // mouse buttons down
};

}  // namespace zed
