/*
 * Picks the folder fonts are installed into, the shell's Fonts folder first, and keeps a face-name
 * list free of duplicates under case-insensitive comparison.
 */
#include "Fonts.h"

#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

std::string FontsFolder(const std::string& shellFontsFolder, const std::string& windowsDir) {
  if (!text::IsBlank(shellFontsFolder)) return IncludeTrailingChar(shellFontsFolder, '\\');
  // Empty when both are blank, and InstallFont then does nothing.
  if (text::IsBlank(windowsDir)) return {};
  return IncludeTrailingChar(windowsDir, '\\') + "Fonts\\";
}

void AddUniqueFaceName(std::vector<std::string>& list, const std::string& faceName) {
  for (const std::string& name : list)
    if (text::EqualsNoCase(name, faceName)) return;
  list.push_back(faceName);
}

}  // namespace kv::installer
