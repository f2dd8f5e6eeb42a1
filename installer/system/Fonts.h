// The screen's fonts and a font installed from a file, the way the install
// steps add the fonts a package brings. The folder and list rules are
// portable (Fonts.cpp); the functions marked "Windows" call the system
// (FontsWin.cpp).
#pragma once

#include <string>
#include <vector>

namespace kv::installer {

// Adds the face name unless the list already holds it (ASCII case folded).
void AddUniqueFaceName(std::vector<std::string>& list, const std::string& faceName);
// Windows: the face names of the screen's font families, each once.
void GetInstalledFonts(std::vector<std::string>& list);
// Windows: a font family of that face name is installed (any case).
bool FontInstalled(const std::string& faceName);
// The folder fonts are installed into, with its closing "\": the shell's
// Fonts folder, or the Windows folder's "Fonts\" when the shell names none.
std::string FontsFolder(const std::string& shellFontsFolder, const std::string& windowsDir);
// Where Windows keeps the installed fonts, so they stay after a restart: the
// key under HKEY_LOCAL_MACHINE, one value per font file (FontNames.h).
inline constexpr const char* kFontsRegistryKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Windows: copies the font into the Fonts folder unless a file of that name
// is there already, then adds it to the system's font table; a font added
// is also entered in the registry (the file's full name + " (TrueType)" ->
// its file name, the native view, so each style of a family has its own
// entry) and announced to every window. Returns the number
// of fonts added (0: nothing done or not added). With onlyIfMissing an
// installed face name does nothing.
int InstallFont(const std::string& fontFile, const std::string& faceName, bool onlyIfMissing);

}  // namespace kv::installer
