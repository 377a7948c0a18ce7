// The headless PC: scripted keys, a virtual clock, a scriptable mouse, everything inspectable.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "console/dos.h"
#include "console/key_script.h"
#include "console/pc.h"

namespace zed {

class VirtualPc : public Pc {
 public:
  VirtualPc(Dos dos, ClockReading start, uint8_t flags, bool mouseInstalled);

  // Scripting. Type-ahead is in the keyboard buffer at start; events are delivered by the fixed rule:
  // one per keyboard read, only after a read that found no key, the first only after 16 such reads in a row.
  void load(const KeyScript& script);
  // When the events are used up and the program still reads, 50 more empty reads, then MachineStopped.
  bool stopped() const { return stopped_; }

  // Pc.
  std::string readKey() override;
  uint8_t keyFlags() override { return flags_; }
  void setKeyFlags(uint8_t value) override { flags_ = value; }
  bool mouseInstalled() override { return mouseInstalled_; }
  void mouseCall(MouseFunction function, MouseRegisters& regs) override;
  ClockReading clock() override;
  Dos& dos() override { return dos_; }
  void setVideoMode(int mode) override;

  // Inspection: 25 lines of 80 characters (code page 437 as Unicode), and 25 lines of 80 hex attributes.
  std::string screenText() const;
  std::string attributeText() const;
  std::string rowText(int row) const;                 // one row as Unicode, 80 characters
  int pointerLevel() const { return pointerLevel_; }  // the driver's show/hide counter, 0 = shown
  const std::vector<int>& videoModes() const { return videoModes_; }
  long keyReads() const { return keyReads_; }

  // Faults, for tests: called at each key read before anything else; may throw RuntimeError.
  std::function<void(long readNumber)> keyReadFault;

  // Direct control, for tests.
  void advanceClock(long hundredths);
  void setMouse(int column, int row, bool buttonDown);

 private:
  Dos dos_;
  long long hundredths_;  // since 01-01-0001 00:00:00
  uint8_t flags_;
  bool mouseInstalled_;
  int mouseX_ = 0, mouseY_ = 0, buttons_ = 0;
  int pointerLevel_ = -1;
  std::vector<ScriptEvent> typeAhead_;
  size_t typeAheadNext_ = 0;
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  long emptyInRow_ = 0;
  long waitLeft_ = 0;
  long afterEnd_ = 0;
  bool ctrlDelivered_ = false;
  bool stopped_ = false;
  long keyReads_ = 0;
  std::vector<int> videoModes_;
};

// Everything a headless run is set up from.
struct VirtualPcSetup {
  std::map<char, std::string> drives;              // C: is "/" unless given
  std::string currentDirectory;                    // DOS form, e.g. "C:\MENUS"; empty: the host working directory
  std::map<std::string, std::string> environment;  // COMSPEC is added when missing
  std::string commandTail;
  ClockReading clock;  // 01-01-2000 00:00:00
  uint8_t flags = 0;
  bool mouse = true;
  std::string keyScript;  // key script text
};

// Raises std::invalid_argument for a key script that does not parse or a current directory that does not exist.
std::unique_ptr<VirtualPc> makeVirtualPc(const VirtualPcSetup& setup);

}  // namespace zed
