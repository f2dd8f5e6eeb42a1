/*
 * Answers the temporary folders' system questions on Windows. The running programs come from
 * forEachRunningProgram, collected into a list. A claim is a named mutex whose handle stays in
 * claims_, and a folder counts as claimed while a mutex of its name exists.
 */
#include "TempFoldersWin.h"

#include <windows.h>

#include "EngineProcessWin.h"
#include "TextEncoding.h"
#include "Win32Text.h"

namespace kv::bootstrap {

namespace {

// Folder names compare without letter case; the mutex name is one spelling.
std::wstring claimName(std::string_view folderName) {
  return L"Local\\" + win::Widen(text::AsciiUpper(folderName)) + L".claim";
}

}  // namespace

bool TTempFolderSystemWin::runningPrograms(TStrings& paths) {
  paths.clear();
  return forEachRunningProgram([&paths](const std::string& path) {
    paths.push_back(path);
    return false;
  });
}

void TTempFolderSystemWin::claim(std::string_view folderName) {
  win::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, claimName(folderName).c_str()));
  // Kept handles keep the mutex alive while this object lives; when creation fails the folder is
  // simply unclaimed.
  if (mutex.Valid()) claims_.push_back(std::move(mutex));
}

bool TTempFolderSystemWin::claimedByARun(std::string_view folderName) {
  win::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, claimName(folderName).c_str()));
  // Being able to open it is the whole answer; the handle is closed again on return, and this
  // run's own claims are found too.
  return mutex.Valid();
}

void TTempFolderSystemWin::sleepMs(int ms) { Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms)); }

}  // namespace kv::bootstrap
