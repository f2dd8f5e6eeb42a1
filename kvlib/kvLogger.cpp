/*
 * Appends one entry to a log file, first creating the folder chain if needed. A blank name falls
 * back to a fixed file, and any exception becomes false.
 */
#include "kvLogger.h"

#include <string>

#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "LogFile.h"

namespace kv::kvlib {

bool kvDump(std::string_view logContent, std::string_view logFilename) {
  try {
    const std::string_view fn = trimControls(logFilename).empty() ? kDefaultDumpFile : logFilename;
    const std::string folder = ExtractFilePath(fn);
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) return false;
    return files::AppendLogLine(fsPath(fn), logContent);
  } catch (...) {
    return false;
  }
}

}  // namespace kv::kvlib
