// The system's own words for a failed call, for code that builds without the
// Windows API too: the error code of the thread's last failed system call,
// its text, and a failed file named with it in Hungarian. On Windows they are GetLastError and FormatMessage (the text of
// Win32Text's ErrorText); the native build answers errno and the C library's
// words, so the same code runs under the sanitizers.
#pragma once

#include <string>

namespace kv::sys {

// The code of this thread's last failed system call (0: none was recorded).
unsigned long LastError();

// The system's words for such a code, without a trailing line end.
std::string ErrorWords(unsigned long code);

// What was done to a file when it failed.
enum class FileOperation { Open, Read, Create, Write };

// A file that failed, as both programs name it to the user: "A fájl nem
// nyitható meg: <path> (<the system's words for the code>)", and "nem
// olvasható", "nem hozható létre", "nem írható" for the others; without the
// brackets for code 0 (the system recorded no error).
std::string FileFailureText(FileOperation operation, const std::string& path, unsigned long code);
// A folder that cannot be made, named so: "A mappa nem hozható létre:
// <folder> (<the system's words for the code>)", without the brackets for 0.
std::string FolderFailureText(const std::string& folder, unsigned long code);

}  // namespace kv::sys
