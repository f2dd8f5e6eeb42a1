// The install steps' system functions on this machine: folders and fonts
// through the engine's utilities, outside programs through RunAndWait.
#include "InstallSteps.h"

#include <windows.h>

#include "Fonts.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

InstallStepsSystem SystemInstallSteps(std::function<void()> pump) {
  InstallStepsSystem system;
  system.ForceFolder = [](const std::string& folder) {
    if (ForceFolder(folder)) return true;
    // The system's words for why, while they are still the last error.
    const DWORD code = GetLastError();
    throw FolderCreateError(FolderNotCreatedText(folder) + " (" + win::ErrorText(code) + ")");
  };
  system.FontInstalled = [](const std::string& face) { return FontInstalled(face); };
  system.InstallFont = [](const std::string& file, const std::string& face) { InstallFont(file, face, false); };
  system.RunAndWait = [pump](const std::string& program, const std::string& parameters) {
    return RunAndWait(program, parameters, pump);
  };
  return system;
}

}  // namespace kv::installer
