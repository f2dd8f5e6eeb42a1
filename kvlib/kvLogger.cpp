#include "kvLogger.h"

#include <fstream>
#include <string>

#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

bool kvDump(std::string_view logContent, std::string_view logFilename) {
  try {
    const std::string_view fn = trimControls(logFilename).empty() ? kDefaultDumpFile : logFilename;
    const std::string folder = ExtractFilePath(fn);
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) return false;
    std::ofstream out(fsPath(fn), std::ios::binary | std::ios::app);
    if (!out) return false;
    const std::string entry = utf8ToSystemAnsi(logContent) + "\r\n";
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    out.close();
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace kv::kvlib
