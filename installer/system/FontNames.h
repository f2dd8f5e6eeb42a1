// The name a font file is listed under in the system's font list. Windows
// lists each font file by its full name (family and style, "Kvprob Sans
// Bold") followed by the kind of its outlines, so every style of a family
// has a value of its own; the full name comes from the file's name table
// (name ID 4). The file is outside input: any bytes give an answer, never a
// read beyond them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::installer {

// The full name of a TrueType or OpenType font, read from its name table:
// the Windows platform's record (US English first, then any English, then
// any language), else the Unicode platform's, else an ASCII Macintosh one.
// A collection (.ttc) gives its fonts' names joined by " & ". None when the
// bytes are no font or hold no readable full name, or one longer than any
// font's (4096 bytes).
std::optional<std::string> FontFullName(std::string_view fontFile);

// The value name of the font file in the registry's font list:
// "<full name> (TrueType)", or "(OpenType)" for PostScript outlines; the
// file name stands for the full name when that cannot be read.
std::string FontRegistryValueName(std::string_view fontFile, const std::string& fileName);

}  // namespace kv::installer
