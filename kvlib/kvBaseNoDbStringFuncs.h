// The bootstrapper's small text routines: the comparison key behind every
// case-insensitive lookup, filters, suffixes, NAME=value options of the command
// line, the log time stamp, and reading and writing whole text files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DelphiFormat.h"

namespace kv::kvlib {

// The system's calls under these routines (kvBaseNoDbTextSystem.h); every
// routine that takes them defaults to this machine's.
class TextSystemCalls;
TextSystemCalls& SystemTextCalls();

// A string list: ordered lines, numbered from 0.
using TStrings = std::vector<std::string>;

// Texts are UTF-8; a "character" of the routines below that count, filter or
// take positions is one UTF-16 code unit, as in the wide API, and positions are
// 1-based.

// Characters of code 32 and below removed at both ends, then a-z upper-cased
// (accented letters are not folded).
std::string uppercaseTrim(std::string_view str);
// Characters of code 32 and below removed at both ends.
std::string trimControls(std::string_view str);

int charCount(char16_t c, std::string_view s);
std::string charFilter(std::string_view filter, std::string_view text);
std::string charFilterPositive(std::string_view filterIN, std::string_view text);
// Only the characters "0" to "9".
std::string OnlyNumbers(std::string_view str);
// The text's decimal digits (whatever else stands between them) as a 32-bit
// number; false without a digit or when the number is larger.
bool digitsToInt(std::string_view text, std::int32_t& value);

// `minek` with the suffix `mi` ensured (ASCII case-insensitive); `mi` alone
// when `minek` is empty.
std::string Legyenavege(std::string_view mi, std::string_view minek);
// `minek` without any trailing repetition of `mi` (ASCII case-insensitive).
std::string neLegyenAVege(std::string_view mi, std::string_view minek);

// The part before the first `separator`; `vege` gets the part after it.
// Without a match: the whole text, and `vege` empty.
std::string separateStr(std::string_view teljes, std::string_view separator, std::string& vege);

// Characters firstPos..lastPos inclusive, clipped to the text.
std::string copyByFirstPosLastPos(std::string_view s, int firstPos, int lastPos);

// Whole-line lookup by comparison key; `foundValue` gets the found item's key.
int getListIndex_caseInSensitive(const TStrings& L, std::string_view listItemToFind, std::string& foundValue);
int getListIndex_caseInSensitive(const TStrings& L, std::string_view strToFind);
// Lookup by the name before the first "="; `foundValue` gets the raw text after it.
int getListIndexByItemName_caseInSensitive(const TStrings& L, std::string_view nameToFind,
                                           std::string& foundValue);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", empty when no GUID can be made.
std::string getGuid(TextSystemCalls& system = SystemTextCalls());

std::string bool2str(bool b, bool useboolstr);

// Without ", ' and U+201D; the other quotation marks stay.
std::string removeAllQuoteChar(std::string_view str);

// The program's arguments as the runtime splits its command line: blanks and
// controls outside double quotes separate, the quotes themselves are dropped.
// Item 0 is the program.
TStrings splitCommandLine(std::string_view commandLine);
// The arguments of this process, item 0 the program.
TStrings appArguments(TextSystemCalls& system = SystemTextCalls());

// NAME=value options: the first argument (after the program) whose comparison
// key begins with the key of `paramName` followed by "=". The value is the
// argument's own text after its first "=", quotes removed. Without a match the
// result is false and `paramValue` is left alone.
bool checkAppParam(const TStrings& args, std::string_view paramName, std::string& paramValue);
bool checkAppParam(std::string_view paramName, std::string& paramValue);
std::string getAppParamValue(const TStrings& args, std::string_view paramName, std::string_view defaultValue);
std::string getAppParamValue(std::string_view paramName, std::string_view defaultValue);

// "yyyy.mm.dd hh:nn:ss.zzz" of the local time now (or of `now`), the colons
// being the user locale's time separator: the stamp of every log line.
std::string getActTs();
std::string getActTs(delphi::DateTime now);
// The user locale's time separator when it is an ASCII character, else `fallback`.
char localTimeSeparator(char fallback, TextSystemCalls& system = SystemTextCalls());

// Splits a text into lines at CR LF, lone CR or lone LF; a final line break
// adds no empty line.
TStrings textToLines(std::string_view text);
// The lines, each followed by CR LF.
std::string linesToText(const TStrings& lines);

// The text in the system's ANSI code page; characters it lacks become its
// default character, never a look-alike letter.
std::string utf8ToSystemAnsi(std::string_view utf8, TextSystemCalls& system = SystemTextCalls());
// Bytes in the system's ANSI code page as UTF-8.
std::string systemAnsiToUtf8(std::string_view ansi, TextSystemCalls& system = SystemTextCalls());

// A text as UTF-8: valid UTF-8 as it is, anything else taken as the system's
// ANSI code page. The runtime hands over the system's own error texts
// ("Hozzáférés megtagadva") in that code page; older files hold texts in it.
std::string utf8OrSystemAnsiToUtf8(std::string_view bytes);

// Saves `Str` as lines each ended by CR LF, in the system's ANSI code page,
// without byte-order mark. Throws std::runtime_error when the file cannot be
// written.
bool StrSaveToFile(std::string_view Str, std::string_view Fn);

// Reads a text file as strict UTF-8 (a byte-order mark skipped), falling back
// to code page 1250 when that fails or gives no line. A missing, empty or
// unreadable-size file gives an empty list. An error of the code page 1250
// reading throws std::runtime_error.
void loadTextFile(std::string_view fn, TStrings& dest);
void loadTextFile(std::string_view fn, TStrings& dest, bool& isAnsi);

}  // namespace kv::kvlib
