// The Windows half of Fonts: the screen's font families through GDI, and a
// font file copied into the Fonts folder, added to the font table and
// entered in the registry.
#include <windows.h>

#include <string>
#include <vector>

#include "FileBytes.h"
#include "FileCopy.h"
#include "FontNames.h"
#include "Fonts.h"
#include "Gdi.h"
#include "Registry.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

int CALLBACK FontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
  AddUniqueFaceName(*reinterpret_cast<std::vector<std::string>*>(list), win::Narrow(font->lfFaceName));
  return 1;  // always the next family
}

}  // namespace

void GetInstalledFonts(std::vector<std::string>& list) {
  const forms::WindowDc screen;
  if (!screen.Get()) return;
  EnumFontFamiliesW(screen.Get(), nullptr, &FontEnumProc, reinterpret_cast<LPARAM>(&list));
}

bool FontInstalled(const std::string& faceName) {
  std::vector<std::string> fonts;
  GetInstalledFonts(fonts);
  const std::size_t before = fonts.size();
  AddUniqueFaceName(fonts, faceName);
  return fonts.size() == before;
}

int InstallFont(const std::string& fontFile, const std::string& faceName, bool onlyIfMissing) {
  if (onlyIfMissing && FontInstalled(faceName)) return 0;
  const std::string fontsFolder = FontsFolder(
      RegReadStringDef(SystemRegistry(), RootKey::rkCurrentUser,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Fonts", ""),
      WindowsDir());
  // Before start-up there is no Windows folder either: the target would be a
  // bare file name, copied wherever the process stands.
  if (text::IsBlank(fontsFolder)) return 0;
  const std::string fileName(FileNameOf(fontFile));
  const std::string target = fontsFolder + fileName;
  // Only a whole copy may stand in the fonts folder: a fragment left there
  // would never be copied again, since a font file already there is kept.
  if (!FileAttributesSayFile(target) && files::CopyFileChecked(fontFile, target, files::SystemFileCopy())) return 0;
  const int added = AddFontResourceW(win::Widen(target).c_str());
  if (added > 0) {
    // The font table forgets the font at the next restart; the registry
    // entry is what Windows loads it from then. The native view is the one
    // the system reads (the flag is ignored on 32-bit Windows).
    // Each file is entered under its own full name: entered under the face
    // name, the styles of one family would take each other's place.
    std::string bytes;
    try {
      ReadFileBytes(target, bytes);
    } catch (const std::exception&) {
      bytes.clear();  // unreadable: entered under its file name
    }
    win::RegKey fonts;
    if (fonts.Create(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_SET_VALUE, win::RegistryView::Force64) ==
        ERROR_SUCCESS)
      win::WriteStringValue(fonts, FontRegistryValueName(bytes, fileName), fileName);
    // Running programs learn of the new font; nobody is waited for.
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  }
  return added;
}

}  // namespace kv::installer
