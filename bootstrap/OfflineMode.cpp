/*
 * Helpers for offline installs and for running setup from a copy. They detect an offline year from
 * setup.inf and .dat files, and decide whether the running setup.exe sits below a KELVORA.WIN
 * folder. They also build the copy's name and command line.
 */
#include "OfflineMode.h"

#include <limits>

#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {

namespace {

std::string fileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

int offlineInstallYear(std::string_view programFolder) {
  const std::string folder(programFolder);
  if (!kvlib::FileExists(folder + "setup.inf")) return -1;
  kvlib::TStrings packages;
  // An offline install needs setup.inf and at least one .dat file in the folder.
  kvlib::fileKereses(folder, "*.dat", packages, true, false);
  if (packages.empty()) return -1;
  kvlib::TStrings lines;
  kvlib::loadTextFile(folder + "setup.inf", lines);
  for (const auto& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (kvlib::uppercaseTrim(line.substr(0, eq)) != "$VARPROGRAMYEAR$") continue;
    int year = 0;
    // Only the first $VARPROGRAMYEAR$ line counts, and a value that does not parse or is 2000 or
    // less gives -1.
    if (!kvlib::digitsToInt(std::string_view(line).substr(eq + 1), year) || year <= 2000) return -1;
    return year;
  }
  return -1;
}

bool needsRelaunch(std::string_view programPath) {
  if (kvlib::uppercaseTrim(fileNameOf(programPath)) != "SETUP.EXE") return false;
  const std::string folder = kvlib::uppercaseTrim(folderOf(programPath));
  const std::string marker = "\\KELVORA.WIN\\";
  const std::size_t p = folder.find(marker);
  if (p == std::string::npos) return false;
  const std::size_t q = folder.find('\\', p + marker.size());
  if (q == std::string::npos) return false;
  int number = 0;
  // The part handed to digitsToInt runs from the marker through the next backslash, and its answer
  // decides the result.
  return kvlib::digitsToInt(std::string_view(folder).substr(p, q - p + 1), number);
}

std::string relaunchExeName(std::string_view programPath, delphi::DateTime now) {
  std::string path(programPath);
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  // The extension is cut only when the last dot follows the last slash, so a dot in a folder name
  // is kept.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + "_" + delphi::FormatDateTime("yyyymmdd_hhnnsszzz", now, delphi::DefaultFormatSettings()) + ".exe";
}

std::string relaunchParameters(const kvlib::TStrings& args) {
  std::string params;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Arguments with a space or tab and no quote get quoted: {exe, "a b", "/s"} gives "a b" /s.
    // args[0], the program itself, is skipped.
    if (a.find_first_of(" \t") != std::string::npos && a.find('"') == std::string::npos)
      params += "\"" + a + "\" ";
    else
      params += a + " ";
  }
  return kvlib::trimControls(params);
}

void eraseOlderRelaunchCopies(std::string_view programFolder) {
  kvlib::TStrings copies;
  kvlib::fileKereses(programFolder, "setup_*.exe", copies, false, false);
  for (const auto& fn : copies) {
    try {
      kvlib::EraseFile(fn);
    } catch (...) {
      // One copy that cannot go (still running) does not stop the others.
    }
  }
}

}  // namespace kv::bootstrap
