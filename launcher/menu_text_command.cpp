#include "launcher/menu_text_command.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "basis/dos_text.h"
#include "basis/errors.h"
#include "console/dos.h"
#include "console/dos_file_commit.h"
#include "host/host_file.h"
#include "menudata/menu.h"
#include "menudata/menu_text.h"
#include "save/save.h"

namespace zed {

namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// A name with something before the extension: ".ZDL" alone names no menu.
bool endsWithMenuExtension(const std::string& name) {
  return name.size() > std::string_view(kMenuFileExtension).size() &&
         dostext::endsWithIgnoringCase(name, kMenuFileExtension);
}

std::string absoluteFrom(const std::string& hostPath, const std::string& currentDirectory) {
  return absolutePath(hostPath, currentDirectory);
}

// The most a menu text holds: a menu's twenty items in TOML are a few KB.
constexpr size_t kMenuTextLimit = 1024 * 1024;

std::string tooLarge(size_t limit) {
  return "holds more than " + std::to_string(limit / 1024) + " KB, which no menu text does: it is not read";
}

// The whole of a host file of at most kMenuTextLimit bytes, or nullopt with the reason in `problem`.
std::optional<std::string> readHostFile(const std::string& path, std::string& problem) {
  try {
    std::optional<std::string> bytes = readWholeRegularFile(path, {}, kMenuTextLimit);
    if (!bytes) problem = std::strerror(ENOENT);
    return bytes;
  } catch (const RuntimeError& e) {
    problem = e.hostErrno == EFBIG ? tooLarge(kMenuTextLimit)
              : e.hostErrno        ? std::strerror(e.hostErrno)
                                   : "not a regular file";
    return std::nullopt;
  }
}

// Standard input to its end, or to the first byte past kMenuTextLimit (`problem` then says so).
std::string readLimited(std::istream& in, std::string& problem) {
  std::string text;
  char buffer[65536];
  while (in && text.size() <= kMenuTextLimit) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) problem = "cannot be read";
  if (text.size() > kMenuTextLimit) problem = tooLarge(kMenuTextLimit);
  return text;
}

// ".BAT" in the case of each letter of the menu file's extension: work.zdl goes with work.bat.
std::string batchExtensionFor(const std::string& menuFileName) {
  std::string extension = ".BAT";
  const std::string menuExtension = menuFileName.substr(menuFileName.size() - 4);
  for (size_t i = 1; i < extension.size(); ++i)
    if (menuExtension[i] >= 'a' && menuExtension[i] <= 'z') extension[i] = static_cast<char>(extension[i] - 'A' + 'a');
  return extension;
}

// The menu name as Save As takes it: one to eight letters or digits.
bool isSaveAsName(const std::string& menuFileName) {
  const std::string name = menuFileName.substr(0, menuFileName.size() - 4);
  return !name.empty() && name.size() <= 8 &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

struct DosNames {
  std::string menuFile, launchBatch;
};

// The DOS names of the menu file at the host path `hostFile` and of its launch batch, under zed's drives;
// nullopt with the reason in `problem` when its directory is missing or no drive reaches it.
std::optional<DosNames> dosNamesOf(const std::string& hostFile, const HostDosView& view, std::string& problem) {
  const std::string name = fileNameOf(hostFile);
  const std::string dir = parentOf(hostFile);
  if (!isDirectory(dir)) {
    problem = dir + ": no such directory";
    return std::nullopt;
  }
  // DOS names are code page 437: a host name must come back from its DOS form as it is.
  const std::string dosDir = view.dosNameOf(dir);
  const std::string dosName = HostDosView::dosText(name);
  if (dosName.find('\\') != std::string::npos || HostDosView::hostText(dosName) != name ||
      view.hostPath(dosDir) != dir) {
    problem = hostFile + " has no DOS name: it is under no drive (C: is " + view.drives().at('C') +
              "; ZED_DRIVE_C ... ZED_DRIVE_Z map them), or a name in it has a character code page 437 lacks";
    return std::nullopt;
  }
  const std::string prefix = dosDir.back() == '\\' ? dosDir : dosDir + "\\";
  return DosNames{prefix + dosName, prefix + dosName.substr(0, dosName.size() - 4) + batchExtensionFor(dosName)};
}

// ": " and the host's words for a failure, or "" when it gave none.
std::string hostCause(const RuntimeError& e) {
  if (!e.reason.empty()) return ": " + e.reason;
  return e.hostErrno ? std::string(": ") + std::strerror(e.hostErrno) : "";
}

std::string wordsFor(int dosError) {
  switch (dosError) {
    case err::kFileNotFound:
      return "file not found";
    case err::kPathNotFound:
      return "no such directory";
    case err::kPermissionDenied:
      return "permission denied";
    case err::kDiskFull:
      return "the disk is full";
    case err::kPathFileAccessError:
      return "not a regular file";
    case err::kBadFileName:
      return "a name the disk does not take";
    case err::kDeviceIoError:
      return "input/output error";
    default:
      return "DOS error " + std::to_string(dosError);
  }
}

}  // namespace

int exportMenuText(const std::string& menuFile, const HostPlace& place, std::ostream& out, std::ostream& err) {
  const std::string hostFile = absoluteFrom(menuFile, place.currentDirectory);
  if (!endsWithMenuExtension(fileNameOf(hostFile))) {
    err << "zed: --export: " << menuFile << " is not a menu file name (NAME.ZDL)\n";
    return kUsage;
  }
  Dos dos(HostDosView(place.drives, place.currentDirectory), place.environment, "");
  std::string problem;
  std::optional<DosNames> names = dosNamesOf(hostFile, dos.view(), problem);
  if (!names) {
    err << "zed: " << problem << '\n';
    return kFailed;
  }
  std::optional<std::string> bytes;
  try {
    // A save killed while it put the pair in place is finished or undone first, as before every load.
    for (const std::string& line : DosFileCommit(dos).recover({names->menuFile, names->launchBatch}))
      err << "zed: " << line << '\n';
  } catch (const RuntimeError& e) {
    err << "zed: " << menuFile << ": the last save of this menu can be neither finished nor undone" << hostCause(e)
        << '\n';
    return kFailed;
  }
  try {
    if (std::optional<WholeFile> file = dos.readTrustedFile(names->menuFile)) bytes = std::move(file->bytes);
  } catch (const RuntimeError& e) {
    err << "zed: " << menuFile << ": " << (e.hostErrno == EFBIG ? std::strerror(EFBIG) : wordsFor(e.number)) << '\n';
    return kFailed;
  }
  if (!bytes) {
    for (const std::string& line : dos.view().passedOver()) err << "zed: " << line << '\n';
    if (dos.view().passedOver().empty()) err << "zed: " << menuFile << ": No such file or directory\n";
    return kFailed;
  }
  std::optional<Menu> menu = decodeMenuFile(*bytes);
  if (!menu) {
    err << "zed: " << menuFile << ": not a menu file (it does not begin with " << kMenuSignature << ")\n";
    return kFailed;
  }
  out << writeMenuText(*menu);
  if (!out.flush()) {
    err << "zed: cannot write the text to standard output\n";
    return kFailed;
  }
  return kOk;
}

int importMenuText(const std::string& textFile, const std::string& menuFile, const HostPlace& place, std::istream& in,
                   std::ostream& err) {
  const std::string hostFile = absoluteFrom(menuFile, place.currentDirectory);
  if (!endsWithMenuExtension(fileNameOf(hostFile))) {
    err << "zed: --import: " << menuFile << " is not a menu file name (NAME.ZDL)\n";
    return kUsage;
  }
  if (!isSaveAsName(fileNameOf(hostFile))) {
    err << "zed: --import: " << menuFile
        << ": a menu name is one to eight letters or digits, as the editor's Save As takes it\n";
    return kUsage;
  }

  // The text.
  const bool fromInput = textFile == "-";
  const std::string textName = fromInput ? "standard input" : textFile;
  std::optional<std::string> text;
  std::string problem;
  if (fromInput) {
    text = readLimited(in, problem);
  } else {
    text = readHostFile(absoluteFrom(textFile, place.currentDirectory), problem);
  }
  if (!problem.empty()) {
    err << "zed: " << textName << ": " << problem << '\n';
    return kFailed;
  }
  MenuTextResult parsed = readMenuText(*text);
  if (!parsed.menu) {
    for (const MenuTextError& e : parsed.errors)
      err << "zed: " << textName << ':' << e.line << ": " << e.message << '\n';
    err << "zed: " << menuFile << " not written\n";
    return kFailed;
  }

  // The two files, as a save in the editor writes them.
  Dos dos(HostDosView(place.drives, place.currentDirectory), place.environment, "");
  std::optional<DosNames> names = dosNamesOf(hostFile, dos.view(), problem);
  if (!names) {
    err << "zed: " << problem << '\n';
    return kFailed;
  }
  try {
    // A killed save is finished or undone first, as the save itself does, and what is left alone is said.
    for (const std::string& line : DosFileCommit(dos).recover({names->menuFile, names->launchBatch}))
      err << "zed: " << line << '\n';
    writeMenuFiles(dos, names->menuFile, names->launchBatch, *parsed.menu);
  } catch (const RuntimeError& e) {
    err << "zed: cannot write " << menuFile << " and its launch batch: " << wordsFor(e.number) << '\n';
    return kFailed;
  } catch (const std::exception& e) {
    err << "zed: cannot write " << menuFile << " and its launch batch: " << e.what() << '\n';
    return kFailed;
  }
  return kOk;
}

}  // namespace zed
