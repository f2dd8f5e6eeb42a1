/*
 * Builds the Hungarian texts for failed files and folders; the system's words come from ErrorWords
 * (SystemErrorsWin.cpp or SystemErrorsHost.cpp).
 */
#include "SystemErrors.h"

namespace kv::sys {

std::string FileFailureText(FileOperation operation, const std::string& path, unsigned long code) {
  // An operation outside the four cases leaves this prefix empty, so the text is the path alone.
  const char* what = "";
  switch (operation) {
    case FileOperation::Open: what = "A f\xC3\xA1jl nem nyithat\xC3\xB3 meg: "; break;
    case FileOperation::Read: what = "A f\xC3\xA1jl nem olvashat\xC3\xB3: "; break;
    case FileOperation::Create: what = "A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: "; break;
    case FileOperation::Write: what = "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3: "; break;
  }
  std::string text = what + path;
  if (code != 0) text += " (" + ErrorWords(code) + ")";
  return text;
}

std::string FolderFailureText(const std::string& folder, unsigned long code) {
  std::string text = "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: " + folder;
  if (code != 0) text += " (" + ErrorWords(code) + ")";
  return text;
}

}  // namespace kv::sys
