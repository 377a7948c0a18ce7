#include "batch/batch_runner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "basis/cp437.h"
#include "basis/dos_text.h"
#include "basis/errors.h"
#include "frame/launcher.h"
#include "host/descriptor_io.h"
#include "host/host_file.h"
#include "host/shared_directory_trust.h"

namespace zed {

namespace {

// CALL nesting deeper than this ends the inner batch with a message instead of exhausting memory.
constexpr int kMaxCallDepth = 32;
constexpr char kEndOfFile = 26;

bool isBlank(char c) { return dostext::kCommandBlanks(c); }

using dostext::sameIgnoringCase;
using dostext::upper;
using dostext::upperCase;

std::string trimLeft(const std::string& s) { return std::string(dostext::trimLeft(s)); }
std::string trim(const std::string& s) { return std::string(dostext::trim(s)); }

// The line starts with the internal command `name`, followed by the end of the line, a blank or one of
// `alsoEnds` (so "ECHO." and "CD\" are read as DOS reads them).
bool startsCommand(const std::string& line, const std::string& name, const std::string& alsoEnds = "") {
  if (line.size() < name.size() || !sameIgnoringCase(line.substr(0, name.size()), name)) return false;
  if (line.size() == name.size()) return true;
  char next = line[name.size()];
  return isBlank(next) || alsoEnds.find(next) != std::string::npos;
}

// The extension of the last name of a DOS path, without the dot; empty when there is none.
std::string extensionOf(const std::string& dosPath) {
  size_t nameStart = dosPath.find_last_of("\\/:");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = dosPath.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return "";
  return upperCase(dosPath.substr(dot + 1));
}

std::string joinDos(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  return (last == '\\' || last == '/' || last == ':') ? dir + name : dir + "\\" + name;
}

// A batch file's lines: the text up to the end-of-file byte, split at line feeds, carriage returns removed.
std::vector<std::string> batchLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find(kEndOfFile));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// An IF line's words, read one by one with DOS's separators.
class IfScanner {
 public:
  explicit IfScanner(std::string text) : text_(std::move(text)) {}
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }
  std::string word() {
    std::string_view rest = dostext::trimLeft(std::string_view(text_).substr(pos_), dostext::kConditionSeparators);
    std::string_view word = dostext::takeWord(rest, dostext::kConditionSeparators);
    pos_ = text_.size() - rest.size();
    return std::string(word);
  }
  // A string comparison "a==b": the text up to "==" and the word after it.
  std::optional<std::pair<std::string, std::string>> comparison() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    size_t eq = text_.find("==", pos_);
    if (eq == std::string::npos) return std::nullopt;
    std::string left = trim(text_.substr(pos_, eq - pos_));
    pos_ = eq + 2;
    while (pos_ < text_.size() && text_[pos_] == '=') ++pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_])) ++pos_;
    return std::make_pair(left, text_.substr(start, pos_ - start));
  }
  std::string rest() const { return trimLeft(text_.substr(pos_)); }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// A label line's label (its first word) is an item's label of the launch batch.
bool startsItemBlock(const std::string& label) {
  auto words = dostext::words(label);
  return !words.empty() && isItemLabel(words[0]);
}

// The DOS device a redirection names ("NUL", "CON"), whatever its directory and ending; empty for a file.
std::string deviceOf(const std::string& dosName) {
  size_t start = dosName.find_last_of("\\/:");
  std::string base = dosName.substr(start == std::string::npos ? 0 : start + 1);
  base = upperCase(base.substr(0, base.find('.')));
  return base == "NUL" || base == "CON" ? base : "";
}

void closeIfOpen(int& fd) {
  if (fd >= 0) closeQuietly(fd);
  fd = -1;
}

}  // namespace

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  for (std::string_view word : dostext::words(line)) words.emplace_back(word);
  return words;
}

BatchRunner::BatchRunner(Dos& dos, ProgramStarter& starter, std::ostream& out)
    : dos_(dos), starter_(starter), out_(out) {}

// Text goes out as the terminal shows it: UTF-8, each line ended by a line feed.
void BatchRunner::say(const std::string& text) {
  if (output_ < 0) {
    tell(text);
    return;
  }
  writeAllWaiting(output_, cp437ToUtf8(text) + "\n", std::chrono::seconds(60));
}

void BatchRunner::tell(const std::string& text) { out_ << cp437ToUtf8(text) << '\n'; }

void BatchRunner::tellHost(const std::string& utf8) { out_ << utf8 << '\n'; }

std::optional<BatchRunner::Batch> BatchRunner::load(const std::string& dosPath,
                                                    const std::vector<std::string>& parameters, bool launch) {
  std::optional<WholeFile> file;
  launchRefused_ = false;
  const size_t passedBefore = dos_.view().passedOver().size();
  try {
    if (launch) {
      file = dos_.readTrustedFile(dosPath, kWholeFileLimit);
    } else if (std::optional<std::string> bytes = dos_.readWholeFile(dosPath, kWholeFileLimit)) {
      file = WholeFile{dos_.view().hostPath(dosPath), std::move(*bytes), {}};
    }
    if (!file) loadTrouble_ = dos_.view().hostPath(dosPath) + " does not exist";
    if (!file && launch && dos_.view().passedOver().size() > passedBefore) {
      loadTrouble_ = dos_.view().passedOver().back() + "; the item was not started.";
      launchRefused_ = true;
    }
  } catch (const RuntimeError& e) {
    file.reset();
    const std::string host = e.hostPath.empty() ? dos_.view().hostPath(dosPath) : e.hostPath;
    if (e.hostErrno == EFBIG) {
      loadTrouble_ = host + " holds more than " + std::to_string(kWholeFileLimit / (1024 * 1024)) +
                     " MB, which no batch file does: it is not read";
      launchRefused_ = launch;
    } else if (e.hostErrno)
      loadTrouble_ = host + ": " + std::strerror(e.hostErrno);
    else if (e.number == err::kPathFileAccessError)
      loadTrouble_ = host + " is not a regular file";
    else
      loadTrouble_ = host + ": DOS error " + std::to_string(e.number);
  }
  if (!file) return std::nullopt;
  if (launch && checkLaunchBatch)
    if (std::optional<std::string> refused = checkLaunchBatch(dosPath, *file)) {
      loadTrouble_ = *refused;
      launchRefused_ = true;
      return std::nullopt;
    }
  Batch batch;
  batch.lines = batchLines(file->bytes);
  batch.parameters = parameters;
  return batch;
}

int BatchRunner::runFile(const std::string& dosPath, const std::vector<std::string>& parameters, int errorLevel) {
  std::vector<std::string> withName{dosPath};
  withName.insert(withName.end(), parameters.begin(), parameters.end());
  return run(load(dosPath, withName, false), errorLevel);
}

int BatchRunner::runLaunchBatch(const std::string& dosPath, int errorLevel) {
  std::optional<Batch> batch = load(dosPath, {dosPath}, true);
  if (!batch && launchRefused_) {
    // A batch passed over, refused or too large runs no item: why, and the wait for a key, as for an item
    // whose directory is missing.
    refuseItem(loadTrouble_);
    return errorLevel;
  }
  if (batch) batch->launch = true;
  launchBatchHost_ = dos_.view().hostPath(dosPath);
  int level = run(std::move(batch), errorLevel);
  launchBatchHost_.clear();
  return level;
}

int BatchRunner::run(std::optional<Batch> batch, int errorLevel) {
  errorLevel_ = errorLevel;
  echo_ = true;
  stop_ = false;
  if (!batch) {
    tell(kBadCommand);
    tellHost(loadTrouble_);
    return errorLevel_;
  }
  runNested(std::move(*batch), 0);
  out_.flush();
  return errorLevel_;
}

void BatchRunner::runNested(Batch batch, int depth) {
  while (batch.next < batch.lines.size()) {
    if (stop_ || (interrupted && interrupted())) {
      stop_ = true;
      return;
    }
    std::string line = batch.lines[batch.next++];
    Flow flow = runLine(batch, line, depth);
    if (flow == Flow::End) return;
    if (flow == Flow::Chain) {
      // A batch run as a program line takes the place of this one: DOS never comes back.
      batch = std::move(*chained_);
      chained_.reset();
    }
  }
}

BatchRunner::Flow BatchRunner::runLine(Batch& batch, const std::string& raw, int depth) {
  std::string line = trimLeft(raw);
  if (line.empty()) return Flow::Next;
  if (line[0] == ':') {  // a label
    if (batch.launch) batch.inItemBlock = startsItemBlock(line.substr(1));
    return Flow::Next;
  }
  line = expand(line, batch);
  bool quiet = false;
  if (!line.empty() && line[0] == '@') {
    quiet = true;
    line = trimLeft(line.substr(1));
  }
  if (line.empty()) return Flow::Next;
  if (echo_ && !quiet) tell(dos_.view().currentDirectoryText() + ">" + line);
  if (startsCommand(line, "REM")) return Flow::Next;

  // Redirections and pipes belong to the whole line, as the command interpreter reads them before the
  // command itself (an IF's command included).
  std::optional<std::vector<PipelineCommand>> commands = splitPipeline(line);
  if (!commands) {
    tell(kSyntaxError);
    return Flow::Next;
  }
  const PipelineCommand& only = commands->front();
  if (commands->size() == 1 && !only.input && !only.output) return runCommand(batch, line, depth);
  return runPipeline(batch, *commands, depth);
}

// Where a command of a line reads or writes: a descriptor of its own (a redirection's file, a pipe), the
// terminal (CON), or, neither, whatever the line itself was given (the redirection of a CALL).
struct BatchRunner::Stream {
  int fd = -1;
  bool terminal = false;
  bool redirected() const { return fd >= 0 || terminal; }
  int resolve(int outer) const { return fd >= 0 ? fd : terminal ? -1 : outer; }
};

// Opens the redirections of `command`; a dry run only says what they would open. False when one cannot be
// opened: then the command does not run.
bool BatchRunner::openRedirections(const PipelineCommand& command, Stream& in, Stream& out) {
  if (command.input) {
    std::string device = deviceOf(*command.input);
    std::string host = device == "NUL" ? "/dev/null" : dos_.view().hostPath(*command.input);
    if (dryRun) {
      if (device.empty()) tellHost("Would read " + host);
    } else if (device == "CON") {
      in.terminal = true;
    } else if ((in.fd = host.empty() ? -1 : openRedirectionInput(host)) < 0) {
      tell(kFileNotFound);
      return false;
    }
  }
  if (command.output) {
    std::string device = deviceOf(*command.output);
    std::string host = device == "NUL" ? "/dev/null" : dos_.view().hostPath(*command.output);
    if (dryRun) {
      if (device.empty()) tellHost((command.append ? "Would append to " : "Would write ") + host);
    } else if (device == "CON") {
      out.terminal = true;
    } else if ((out.fd = host.empty() ? -1 : openRedirectionOutput(host, command.append)) < 0) {
      tell(kFileCreationError);
      closeIfOpen(in.fd);
      return false;
    }
  }
  return true;
}

// One command with its redirections. A batch CALLed with a redirection passes it on to its own lines, unless
// they give one of their own.
BatchRunner::Flow BatchRunner::runRedirected(Batch& batch, const PipelineCommand& command, int depth) {
  Stream in, out;
  if (!openRedirections(command, in, out)) return Flow::Next;
  const int outerInput = input_, outerOutput = output_;
  out_.flush();
  input_ = in.resolve(outerInput);
  output_ = out.resolve(outerOutput);
  Flow flow = runCommand(batch, command.text, depth);
  input_ = outerInput;
  output_ = outerOutput;
  closeIfOpen(in.fd);
  closeIfOpen(out.fd);
  return flow;
}

// The commands of a pipe run at the same time, connected by pipes, as a shell runs them; the errorlevel is
// then the last one's. A dry run, which opens nothing, takes them one after another.
BatchRunner::Flow BatchRunner::runPipeline(Batch& batch, const std::vector<PipelineCommand>& commands, int depth) {
  if (commands.size() == 1 || dryRun) {
    Flow flow = Flow::Next;
    for (size_t i = 0; i < commands.size() && flow == Flow::Next; ++i) flow = runRedirected(batch, commands[i], depth);
    return flow;
  }
  const size_t n = commands.size();
  std::vector<Stream> in(n), out(n);
  std::vector<bool> runs(n);
  for (size_t i = 0; i < n; ++i) runs[i] = openRedirections(commands[i], in[i], out[i]);
  // A command whose output goes to a file leaves its pipe empty; one that reads a file leaves it unread.
  for (size_t i = 0; i + 1 < n; ++i) {
    int ends[2];
    if (int error = makePipe(ends)) {
      tellHost(std::string("Cannot make a pipe: ") + std::strerror(error));
      for (size_t j = 0; j < n; ++j) {
        closeIfOpen(in[j].fd);
        closeIfOpen(out[j].fd);
      }
      return Flow::Next;
    }
    if (runs[i] && !out[i].redirected())
      out[i].fd = ends[1];
    else
      closeQuietly(ends[1]);
    if (runs[i + 1] && !in[i + 1].redirected())
      in[i + 1].fd = ends[0];
    else
      closeQuietly(ends[0]);
  }
  const int outerInput = input_, outerOutput = output_;
  std::vector<std::optional<ProgramStarter::Running>> begun(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<int> others;  // what the commands after this one hold
    for (size_t j = i + 1; j < n; ++j)
      for (int fd : {in[j].fd, out[j].fd})
        if (fd >= 0) others.push_back(fd);
    input_ = in[i].resolve(outerInput);
    output_ = out[i].resolve(outerOutput);
    if (runs[i]) begun[i] = beginCommand(batch, commands[i].text, depth, others);
    closeIfOpen(in[i].fd);
    closeIfOpen(out[i].fd);
  }
  input_ = outerInput;
  output_ = outerOutput;
  for (size_t i = 0; i < n; ++i) {
    std::optional<int> code = begun[i] ? starter_.finish(*begun[i]) : std::nullopt;
    if (i + 1 == n && code) errorLevel_ = *code;
  }
  return Flow::Next;
}

// Begins one command of a pipe: a host program in its own process; an internal command or a batch file
// beside it, where the starter puts it (the host's in a copy of the launcher, so that what it changes, the
// directory, ECHO, the errorlevel, stays there, as in a shell). nullopt when nothing was begun.
std::optional<ProgramStarter::Running> BatchRunner::beginCommand(Batch& batch, const std::string& text, int depth,
                                                                 const std::vector<int>& others) {
  std::pair<std::string, std::string> nameAndTail = programAndTail(text);
  const std::string name = nameAndTail.first, tail = nameAndTail.second;
  const std::string t = trim(text);
  std::optional<Found> found;
  if (!internalCommand(text) && !(t.size() == 2 && t[1] == ':') && extensionOf(name) != "ZDL") {
    if (name.empty()) return std::nullopt;
    std::string denied;
    if (!(found = findProgram(name, &denied))) {
      tellNotFound(denied);
      return std::nullopt;
    }
    if (!found->batch) return starter_.begin(launchOf(text, *found, name, tail));
  }
  out_.flush();
  return starter_.beside(
      [&]() {
        Flow flow = found ? runBatchFile(*found, name, tail, false, depth) : runCommand(batch, text, depth);
        if (flow == Flow::Chain) {
          Batch next = std::move(*chained_);
          chained_.reset();
          runNested(std::move(next), depth);
        }
        out_.flush();
        return errorLevel_;
      },
      others);
}

// The internal commands, each with the function that runs it: the first whose name starts the line runs,
// with the rest of the line after the name as its argument.
struct BatchRunner::InternalCommand {
  const char* name;
  const char* alsoEnds;  // characters that end the name besides a blank ("ECHO." and "CD\")
  Flow (BatchRunner::*run)(Batch& batch, std::string& argument, int depth);
};

const BatchRunner::InternalCommand* BatchRunner::internalCommand(const std::string& line) {
  static const InternalCommand kCommands[] = {
      {"REM", "", &BatchRunner::remark},   {"ECHO", ".:", &BatchRunner::echo},     {"GOTO", "", &BatchRunner::goTo},
      {"CALL", "", &BatchRunner::call},    {"CHDIR", "\\/.", &BatchRunner::chdir}, {"CD", "\\/.", &BatchRunner::chdir},
      {"IF", "", &BatchRunner::ifCommand},
  };
  for (const InternalCommand& command : kCommands)
    if (startsCommand(line, command.name, command.alsoEnds)) return &command;
  return nullptr;
}

BatchRunner::Flow BatchRunner::runCommand(Batch& batch, std::string line, int depth) {
  // IF hands back the command after its condition, so nested IFs are taken in a loop.
  while (const InternalCommand* command = internalCommand(line)) {
    std::string argument = line.substr(std::strlen(command->name));
    Flow flow = (this->*command->run)(batch, argument, depth);
    if (flow != Flow::Command) return flow;
    line = std::move(argument);
  }
  std::string t = trim(line);
  if (t.size() == 2 && t[1] == ':') return changeDrive(batch, t[0]);
  return runProgram(line, false, depth);
}

BatchRunner::Flow BatchRunner::remark(Batch&, std::string&, int) { return Flow::Next; }

BatchRunner::Flow BatchRunner::echo(Batch&, std::string& rest, int) {
  if (!rest.empty() && (rest[0] == '.' || rest[0] == ':')) {
    say(rest.substr(1));
    return Flow::Next;
  }
  std::string text = trimLeft(rest);
  std::string word = upperCase(trim(text));
  if (word.empty())
    say(echo_ ? "ECHO is on" : "ECHO is off");
  else if (word == "ON")
    echo_ = true;
  else if (word == "OFF")
    echo_ = false;
  else
    say(text);
  return Flow::Next;
}

BatchRunner::Flow BatchRunner::goTo(Batch& batch, std::string& argument, int) {
  std::string label = trim(argument);
  if (!label.empty() && label[0] == ':') label = label.substr(1);
  auto words = splitWords(label);
  label = words.empty() ? "" : words[0];
  for (size_t i = 0; i < batch.lines.size(); ++i) {
    std::string candidate = trimLeft(batch.lines[i]);
    if (candidate.empty() || candidate[0] != ':') continue;
    auto labelWords = splitWords(candidate.substr(1));
    if (!labelWords.empty() && !label.empty() && sameIgnoringCase(labelWords[0], label)) {
      batch.next = i + 1;
      batch.inItemBlock = batch.launch && startsItemBlock(label);
      return Flow::Next;
    }
  }
  tell(kLabelNotFound);
  return Flow::End;
}

BatchRunner::Flow BatchRunner::call(Batch&, std::string& argument, int depth) {
  return runProgram(trim(argument), true, depth);
}

BatchRunner::Flow BatchRunner::chdir(Batch& batch, std::string& argument, int) {
  std::string directory = trim(argument);
  if (!changeDirectory(directory) && batch.inItemBlock) return refuseItem(directoryTrouble(directory));
  return Flow::Next;
}

BatchRunner::Flow BatchRunner::changeDrive(Batch& batch, char drive) {
  if (!dos_.view().changeDrive(drive)) {
    tell(kInvalidDrive);
    if (batch.inItemBlock) return refuseItem(driveTrouble(drive));
  }
  return Flow::Next;
}

// IF [NOT] ERRORLEVEL n | EXIST file | a==b, then a command: on a true condition the command comes back in
// `argument` to be run.
BatchRunner::Flow BatchRunner::ifCommand(Batch&, std::string& argument, int) {
  IfScanner scan(argument);
  size_t conditionStart = scan.position();
  std::string word = scan.word();
  bool negate = sameIgnoringCase(word, "NOT");
  if (negate) {
    conditionStart = scan.position();
    word = scan.word();
  }
  std::optional<bool> condition;
  if (sameIgnoringCase(word, "ERRORLEVEL")) {
    std::string number = scan.word();
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
      condition = errorLevel_ >= (number.size() > 6 ? 1000000 : std::stol(number));
  } else if (sameIgnoringCase(word, "EXIST")) {
    std::string file = scan.word();
    if (!file.empty()) condition = dos_.fileExists(file);
  } else {
    scan.seek(conditionStart);
    if (auto compared = scan.comparison()) condition = compared->first == compared->second;
  }
  std::string command = scan.rest();
  if (!condition || command.empty()) {
    tell(kSyntaxError);
    return Flow::Next;
  }
  if (*condition == negate) return Flow::Next;
  argument = std::move(command);
  return Flow::Command;
}

bool BatchRunner::changeDirectory(const std::string& argument) {
  HostDosView& view = dos_.view();
  if (argument.empty()) {
    say(view.currentDirectoryText());
  } else if (argument.size() == 2 && argument[1] == ':') {
    if (!view.drives().count(upper(argument[0]))) {
      tell(kInvalidDrive);
      return false;
    }
    say(view.currentDirectoryText(argument[0]));
  } else if (!view.changeDirectory(argument)) {
    tell(kInvalidDirectory);
    return false;
  }
  return true;
}

// The item's program is not run where it was not meant to run: the reason stays on the screen until a key.
BatchRunner::Flow BatchRunner::refuseItem(const std::string& why) {
  tellHost(why);
  if (waitForKey) {
    tell(kPressAnyKey);
    out_.flush();
    waitForKey();
  }
  stop_ = true;
  return Flow::End;
}

std::string BatchRunner::directoryTrouble(const std::string& argument) const {
  const HostDosView& view = dos_.view();
  bool hasDrive = argument.size() >= 2 && argument[1] == ':';
  if (hasDrive && !view.drives().count(upper(argument[0]))) return driveTrouble(argument[0]);
  std::string dos = argument;
  if (!hasDrive && !argument.empty() && (argument[0] == '\\' || argument[0] == '/')) {
    dos = std::string(1, view.currentDrive()) + ":" + argument;
  } else if (!hasDrive) {
    std::string current = view.currentDirectoryText();
    dos = current + (current.back() == '\\' ? "" : "\\") + argument;
  }
  std::string host = view.hostPath(argument);
  std::string what = whyNotEntered(host);
  return cp437ToUtf8(dos) + " is the host directory " + host + ", " + what + "; the item was not started.";
}

std::string BatchRunner::driveTrouble(char drive) const {
  const char letter = upper(drive);
  const std::string variable = std::string("ZED_DRIVE_") + letter;
  auto it = dos_.view().drives().find(letter);
  if (it == dos_.view().drives().end())
    return std::string("Drive ") + letter + ": stands for no host directory: set " + variable +
           "=DIRECTORY (the directory it is to be) and start zed again; the item was not started.";
  return std::string("Drive ") + letter + ": is the host directory " + it->second + " (" + variable +
         "), which does not exist; the item was not started.";
}

// The item's directory (the current one) first, as DOS looks, then PATH. A file in the item's directory
// (found there or through a PATH entry that names it) that anyone but this user or root may have put there
// stands in for no program of the same name elsewhere on PATH; it runs only when PATH has none. `denied` gets the first
// file of that name that this user may not run.
std::optional<BatchRunner::Found> BatchRunner::findProgram(const std::string& name, std::string* denied) {
  const HostDosView& view = dos_.view();
  std::vector<std::string> dirs{""};
  bool hasDirectory = name.find_first_of("\\/:") != std::string::npos;
  if (!hasDirectory) {
    std::string path = dos_.getEnv("PATH").value_or("");
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string dir = trim(path.substr(start, end - start));
      if (!dir.empty()) dirs.push_back(dir);
      start = end + 1;
    }
  }
  std::string extension = extensionOf(name);
  std::optional<Found> skipped;
  std::string whySkipped;
  for (const std::string& dir : dirs) {
    std::string base = joinDos(dir, name);
    std::vector<std::string> candidates{base};  // a host program under its own name first
    if (extension.empty()) {
      for (const char* ending : {".COM", ".EXE", ".BAT"}) candidates.push_back(base + ending);  // in DOS's order
    }
    for (const std::string& candidate : candidates) {
      auto host = view.existingFile(candidate, HostDosView::Planted::kTaken);
      if (!host) continue;
      bool batch = extensionOf(candidate) == "BAT";
      if (!batch && !isRegularFile(*host)) continue;
      if (!batch && !mayExecute(*host)) {
        // What DOS would take for a program (no ending, .COM, .EXE) but may not be run here.
        const std::string ending = extensionOf(candidate);
        if (denied && denied->empty() && (ending.empty() || ending == "COM" || ending == "EXE")) *denied = *host;
        continue;
      }
      Found found{candidate, *host, batch};
      // Judged by the host file itself: a PATH entry may name the item's directory too, under any name.
      if (!hasDirectory && sameFile(parentOf(*host), view.currentHostDirectory())) {
        std::string why = plantedProgram(*host);
        if (!why.empty()) {
          if (!skipped) {
            skipped = found;
            whySkipped = why;
          }
          continue;
        }
      }
      if (skipped)
        tellHost(skipped->hostPath + " was skipped: " + whySkipped + "; " + cp437ToUtf8(name) + " is taken from PATH.");
      return found;
    }
  }
  return skipped;
}

// A menu file named on a program line of the launch batch, in the current directory, is opened as a menu.
std::optional<BatchRunner::Flow> BatchRunner::openMenuNamed(const std::string& name) {
  if (!openMenu || launchBatchHost_.empty() || extensionOf(name) != "ZDL") return std::nullopt;
  if (name.find_first_of("\\/:") != std::string::npos) return std::nullopt;
  std::optional<std::string> host = dos_.view().existingFile(name, HostDosView::Planted::kTaken);
  if (!host) return std::nullopt;
  if (dos_.view().passOver(*host)) return refuseItem(dos_.view().passedOver().back() + "; the menu was not opened.");
  MenuRequest request{name.substr(0, name.size() - 4), dos_.view().currentDirectoryText(), *host};
  if (std::optional<std::string> refused = openMenu(request)) return refuseItem(*refused);
  stop_ = true;
  return Flow::End;
}

BatchRunner::Flow BatchRunner::runProgram(const std::string& line, bool call, int depth) {
  auto [name, tail] = programAndTail(line);
  if (name.empty()) return Flow::Next;
  if (!call)
    if (std::optional<Flow> opened = openMenuNamed(name)) return *opened;
  std::string denied;
  auto found = findProgram(name, &denied);
  if (!found) {
    tellNotFound(denied);
    return Flow::Next;
  }
  if (found->batch) return runBatchFile(*found, name, tail, call, depth);
  out_.flush();
  if (auto code = starter_.start(launchOf(line, *found, name, tail))) errorLevel_ = *code;
  return Flow::Next;
}

// No program of the name: DOS's message; where there is a file of that name that this user may not run,
// DOS's message for that, and why.
void BatchRunner::tellNotFound(const std::string& denied) {
  if (denied.empty()) return tell(kBadCommand);
  tell(kAccessDenied);
  tellHost(denied + " may not be run: " + std::strerror(EACCES));
}

// A batch file named on a program line goes on in place of this batch; CALLed, it comes back.
BatchRunner::Flow BatchRunner::runBatchFile(const Found& found, const std::string& name, const std::string& tail,
                                            bool call, int depth) {
  // A batch file's parameters are its words as they stand, quotes and all.
  std::vector<std::string> words{name};
  for (const std::string& word : splitWords(tail)) words.push_back(word);
  auto next = load(found.dosPath, words, false);
  if (!next) {
    tell(kBatchFileMissing);
    tellHost(loadTrouble_);
    return Flow::End;
  }
  if (!call) {
    // Going on in the launch batch itself, at the same errorlevel, would run the same block for ever
    // (an item's program named like its menu, found along PATH).
    if (sameFile(found.hostPath, launchBatchHost_))
      return refuseItem(cp437ToUtf8(name) + " is this menu's own launch batch " + launchBatchHost_ +
                        "; the item was not started.");
    chained_ = std::move(next);
    return Flow::Chain;
  }
  if (depth + 1 >= kMaxCallDepth) {
    tell(kNestingTooDeep);
    return Flow::Next;
  }
  runNested(std::move(*next), depth + 1);
  return stop_ ? Flow::End : Flow::Next;
}

ProgramLaunch BatchRunner::launchOf(const std::string& line, const Found& found, const std::string& name,
                                    const std::string& tail) const {
  ProgramLaunch launch;
  launch.programLine = trim(line);
  launch.hostProgram = found.hostPath;
  launch.arguments.push_back(HostDosView::hostText(name));
  for (const std::string& word : splitCommandTail(tail)) launch.arguments.push_back(HostDosView::hostText(word));
  launch.hostDirectory = dos_.view().currentHostDirectory();
  launch.dosDirectory = dos_.view().currentDirectoryText();
  launch.input = input_;
  launch.output = output_;
  return launch;
}

std::string BatchRunner::expand(const std::string& line, const Batch& batch) const {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      size_t n = static_cast<size_t>(next - '0');
      if (n < batch.parameters.size()) out += batch.parameters[n];
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      if (close == std::string::npos) {
        out += c;
        continue;
      }
      std::string name = line.substr(i + 1, close - i - 1);
      if (name.find_first_of(" \t") != std::string::npos) {
        out += c;
        continue;
      }
      out += dos_.getEnv(name).value_or("");
      i = close;
    }
  }
  return out;
}

}  // namespace zed
