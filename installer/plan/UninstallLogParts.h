// The pieces of an uninstall log's text that both the log's own unit and
// the uninstall that undoes it work with: record fields, Windows paths as
// the guards read them, block headers and the log's safe rewrite.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv::installer::uninstall_log {

// Splits "a;b;rest" at its first `parts - 1` semicolons; the last part keeps
// any further ones.
std::vector<std::string> SplitFirst(const std::string& text, int parts);

bool IsSeparator(char c);

// The path's parts after its root ("C:" or "\\server\share"), in the
// file system's upper case; false for anything that is not an absolute
// Windows path, or that walks up ("..", "...", ". ").
bool SplitAbsolute(const std::string& path, std::string& root, std::vector<std::string>& parts);

// The length of a full path's root: "C:\" or "\\server\share\" (0 when
// it has none).
std::size_t RootLength(const std::string& path);

// A registry key path in lower case with "\" separators and no final one.
std::string RegistryKeyLower(const std::string& key);

// A block of the log begins at line i.
bool BlockStartsAt(const std::vector<std::string>& lines, std::size_t i);

// Writes the file through a temporary one that then takes its place.
bool ReplaceFileContent(const std::string& path, const std::string& bytes);

// A .lnk or .pif file name.
bool IsShortcutFile(const std::string& path);

}  // namespace kv::installer::uninstall_log
