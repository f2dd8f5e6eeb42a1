// Names that come from outside (a web-update server's lists, the entries of an
// archive it sends) and become files on this machine: the one rule both
// programs apply to each part of such a name before anything is written.
#pragma once

#include <string>
#include <string_view>

namespace kv::names {

// Windows opens a device instead of a file for this name: CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9 and COM/LPT with a superscript 1, 2 or 3, in any
// letter case, with any extension, trailing dots or blanks ("nul.txt",
// "Com1 .log", "aux."). `part` is one path part in UTF-8.
bool IsDeviceName(std::string_view part);

// Some part of the path (split at "\" and "/") is a device name: a target
// such as "C:\KELVORA.WIN\2025\nul.txt" would write to a device, not a file.
bool HasDevicePart(std::string_view path);

// A path part that stays a file or folder of its own where it is put: not
// empty, not "." or "..", no character Windows refuses in a name (controls,
// < > : " / \ | ? *, so no drive, stream or further separator), no trailing
// dot or blank (which Windows drops, turning "..." into ".."), and no
// device name.
bool IsSafeNamePart(std::string_view part);

// Text for people ("Eltávolítás: Kelvora 2025", "Kelvora\Morvel") made one
// such part: each character Windows forbids in names (\ / : * ? " < > | and
// the control characters) becomes `replacement`, trailing dots and blanks go
// (Windows would drop them), a device name ("CON", "LPT1") gets the
// replacement after its stem, and a text with nothing left becomes the
// replacement alone. Otherwise the text as written.
std::string SafeNamePart(std::string_view text, char replacement);

}  // namespace kv::names
