// Finding the launch batch of the menu the menu program shows.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/dos.h"

namespace zed {

// The DOS path of menuName + ".BAT" beside the menu file that the menu program finds with `commandTail`:
// its own start-up, switch scan and search (PATH, /S, /E, /Y, /Z) run on a headless PC over the host DOS
// view with `drives`, `environment` and the host directory `hostDirectory` as the current directory.
// nullopt when the menu file is not found or the tail asks for a new menu; `whyNot` then says which (a
// sentence without its full stop). `passedOver` gets a line for each file the search passed over (another
// user's, in a directory others may write), found or not.
std::optional<std::string> findLaunchBatch(const std::string& commandTail,
                                           const std::map<std::string, std::string>& environment,
                                           const std::map<char, std::string>& drives, const std::string& hostDirectory,
                                           std::string* whyNot = nullptr,
                                           std::vector<std::string>* passedOver = nullptr);

// The DOS path of the menu file beside the launch batch `launchBatch` (NAME.ZDL for NAME.BAT).
std::string menuFileOfLaunchBatch(const std::string& launchBatch);

// Makes a launch batch and its menu file (the .ZDL beside it) whole before the batch runs: a save killed
// while it put them in place is finished or undone. False when they cannot be made whole. Each file found
// and left alone (another user's journal, say) is told to `notices` in a line of its own.
bool settleMenuFiles(Dos& dos, const std::string& launchBatch, std::ostream* notices = nullptr);

// Why the launch batch `batch`, read from `dosPath`, runs no item, or nullopt: it runs when it holds what a
// save of the menu file beside it writes, or when only the user or root can have written it (their own file,
// which no one else may write, in a directory no one else may replace it in). The reason names the file,
// its owner and how to write it anew.
std::optional<std::string> launchBatchRefusal(Dos& dos, const std::string& dosPath, const WholeFile& batch);

}  // namespace zed
