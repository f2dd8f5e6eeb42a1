#include "UninstallLog.h"

#include <algorithm>
#include <array>
#include <map>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "BackupFileSystem.h"
#include "CopyProgress.h"
#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileCopy.h"
#include "FileList.h"
#include "GccRestrictWarning.h"
#include "InstallRunLogs.h"
#include "PathIdentity.h"
#include "Shortcuts.h"
#include "RunSetup.h"
#include "RunState.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "UninstallLogParts.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

namespace fs = std::filesystem;

struct ActionName {
  const char* name;  // the log's text before ": "
  UninstallKind kind;
};

// The names a reader accepts, with the kind each undoes.
constexpr std::array<ActionName, 7> kActionNames = {{
    {"Make Dir", UninstallKind::MakeDir},
    {"Copy File", UninstallKind::CopyFile},
    {"Clone File", UninstallKind::CopyFile},
    {"Create Icon", UninstallKind::CreateIcon},
    {"Create Reg Key", UninstallKind::CreateRegKey},
    {"Write Reg Value", UninstallKind::WriteRegValue},
    {"Used File", UninstallKind::UsedFile},
}};

// The line prefix of each install action kind, in kind order.
constexpr std::array<const char*, 7> kWritePrefixes = {
    "Make Dir: ", "Copy File: ", "Clone File: ", "Create Icon: ", "Create Reg Key: ", "Write Reg Value: ", "Used File: ",
};

using text::SplitLines;
std::string JoinLines(const std::vector<std::string>& lines) { return text::JoinLinesCrLf(lines); }

}  // namespace

namespace uninstall_log {

// Splits "a;b;rest" at its first `parts - 1` semicolons; the last part keeps
// any further ones.
std::vector<std::string> SplitFirst(const std::string& text, int parts) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (int i = 0; i + 1 < parts; ++i) {
    const std::size_t semi = text.find(';', start);
    if (semi == std::string::npos) break;
    out.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
  out.push_back(text.substr(start));
  while (static_cast<int>(out.size()) < parts) out.emplace_back();
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path's parts after its root ("C:" or "\\server\share"), in the
// file system's upper case; false for anything that is not an absolute Windows path.
bool SplitAbsolute(const std::string& path, std::string& root, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t pos = 0;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      IsSeparator(path[2])) {
    root = paths::UpperPathName(path.substr(0, 2));
    pos = 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: both must be plain names.
    std::vector<std::string> head;
    pos = 2;
    while (head.size() < 2) {
      std::size_t end = pos;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      head.push_back(path.substr(pos, end - pos));
      pos = end < path.size() ? end + 1 : end;
    }
    for (const auto& h : head) {
      if (h.empty() || h.find_first_not_of(". ") == std::string::npos || h.find_first_of("?*:") != std::string::npos)
        return false;
    }
    root = "\\\\" + paths::UpperPathName(head[0]) + "\\" + paths::UpperPathName(head[1]);
  } else {
    return false;
  }
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    // Windows drops trailing dots and blanks, so "..." and ". " walk like "..".
    if (part.find_first_not_of(". ") == std::string::npos) return false;
    if (part.find_first_of("?*:<>|\"") != std::string::npos) return false;
    parts.push_back(paths::UpperPathName(part));
  }
  return true;
}

std::string RegistryKeyLower(const std::string& key) {
  std::string lower = LowerCasePath(key);
  std::replace(lower.begin(), lower.end(), '/', '\\');
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  return lower;
}

// A block of the log begins here: its "[start time]" line, then the line
// that says when the installation started.
bool BlockStartsAt(const std::vector<std::string>& lines, std::size_t i) {
  const std::string& line = lines[i];
  return i + 1 < lines.size() && line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
         lines[i + 1].rfind("Installation Started: ", 0) == 0;
}

// Writes the file through a temporary one that then takes its place, so a
// failed write never costs what the file held; the temporary file goes with
// any failure (a full disk raises from the write).
bool ReplaceFileContent(const std::string& path, const std::string& bytes) {
  const std::string temporary = files::TemporaryNameFor(path);
  try {
    WriteFileBytes(temporary, bytes);
  } catch (...) {
    if (!LocalFolderExists(temporary)) DefaultBackupFileSystem().RemoveFile(temporary);
    throw;
  }
  if (!DefaultBackupFileSystem().MoveOver(temporary, path)) {
    DefaultBackupFileSystem().RemoveFile(temporary);
    return false;
  }
  return true;
}

bool IsShortcutFile(const std::string& path) {
  const std::string lower = text::AsciiLower(path);
  return lower.size() > 4 && (lower.ends_with(".lnk") || lower.ends_with(".pif"));
}

// The length of a full path's root: "C:\" or "\\server\share\" (0 when
// it has none).
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
  std::size_t pos = 2;
  for (int part = 0; part < 2; ++part) {
    while (pos < path.size() && !IsSeparator(path[pos])) ++pos;
    if (pos < path.size()) ++pos;
  }
  return pos;
}

}  // namespace uninstall_log

using namespace uninstall_log;

namespace {

// The text an action is recorded with: a path in its canonical full form.
std::string RecordedText(const TInstallLogRecord& action) {
  switch (action.Kind) {
    case InstallActionKind::MakeDir:
    case InstallActionKind::CopyFile:
    case InstallActionKind::CloneFile:
    case InstallActionKind::CreateIcon:
    case InstallActionKind::UsedFile:
      return CanonicalRecordPath(action.Text);
    default:
      return action.Text;
  }
}

}  // namespace

namespace {

// The bytes up to the end of the last whole line.
std::string_view WholeLines(std::string_view bytes) {
  const std::size_t end = bytes.find_last_of('\n');
  return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> UninstallLogLines(std::string_view bytes) {
  return SplitLines(text::Cp1250OrMarkedUtf8ToUtf8(WholeLines(bytes)));
}

std::string CutLastLine(std::string_view bytes) {
  const std::string_view whole = WholeLines(bytes);
  if (whole.size() == bytes.size()) return {};
  const std::string_view cut = bytes.substr(whole.size());
  // Decoded as the whole log is: after its mark, UTF-8.
  if (bytes.rfind(kUtf8Mark, 0) == 0) return std::string(cut.rfind(kUtf8Mark, 0) == 0 ? cut.substr(3) : cut);
  return text::Cp1250OrMarkedUtf8ToUtf8(cut);
}

std::string UninstallLogBytes(const std::vector<std::string>& lines) {
  return text::Utf8ToCp1250OrMarkedUtf8(JoinLines(lines));
}

std::string CanonicalRecordPath(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  const std::size_t root = RootLength(text);
  if (root == 0) return std::string(path);
  std::string out = text.substr(0, root);
  if (out.back() != '\\') out.push_back('\\');
  std::vector<std::string> parts;
  std::size_t pos = root;
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

UninstallLogHeader CurrentUninstallLogHeader() {
  UninstallLogHeader header;
  header.StartTime = Run().StartTime;
  header.EngineFolder = ProgramDir();
  header.ApplicationName = ExpandVariables("$ApplicationName$");
  // Installations of one name share the script copy, which the latest
  // wrote: the uninstall of an earlier one names it from its own log.
  header.Banner = TExtIniFile(Run().SetupInfPath, false).ReadString("Configuration", "TopBanner", "");
  return header;
}

std::vector<std::string> UninstallLogBlock(const InstallActionList& actions, const UninstallLogHeader& header) {
  std::vector<std::string> lines;
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "[" put before the number's text
  lines.push_back("[" + delphi::FloatToStr(header.StartTime, delphi::DefaultFormatSettings()) + "]");
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  lines.push_back("Installation Started: " +
                  delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss", header.StartTime, delphi::HungarianFormatSettings()));
  lines.push_back("Source: " + ExcludeTrailingChar(header.EngineFolder, '\\'));
  lines.push_back("Title: " + header.ApplicationName.substr(0, header.ApplicationName.find(';')));
  if (!text::IsBlank(header.Banner)) lines.push_back(std::string(kUninstallLogBannerHeader) + header.Banner);
  for (const auto& action : actions) {
    const auto kind = static_cast<std::size_t>(action.Kind);
    if (kind < kWritePrefixes.size()) lines.push_back(kWritePrefixes[kind] + RecordedText(action));
  }
  return lines;
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld,
                       const UninstallLogHeader& header) {
  try {
    // The old blocks keep their text; the log stays in code page 1250
    // unless some line needs more (UninstallLogBytes).
    // The folders made for the log are this run's too.
    InstallActionList all = actions;
    const std::size_t slash = logPath.find_last_of("\\/");
    if (slash != std::string::npos) {
      for (auto& folder : MissingFolders(logPath.substr(0, slash), LocalFolderExists))
        all.push_back({InstallActionKind::MakeDir, std::move(folder)});
    }
    std::vector<std::string> lines = UninstallLogBlock(all, header);
    std::string old;
    if (keepOld && ReadFileBytes(logPath, old)) {
      for (auto& line : UninstallLogLines(old)) lines.push_back(std::move(line));
    }
    std::error_code ec;
    const fs::path folder = ToFsPath(logPath).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    return ReplaceFileContent(logPath, UninstallLogBytes(lines));
  } catch (...) {
    return false;
  }
}

InstallActionList CallerFilesRecords(const std::string& installDatPath, const std::string& scriptPath,
                                     const std::string& scriptCopy) {
  InstallActionList records;
  // The folders a file's folder needs, recorded before the file.
  const auto foldersFor = [&records](const std::string& file) {
    const std::size_t slash = file.find_last_of("\\/");
    if (slash == std::string::npos) return;
    for (auto& folder : MissingFolders(file.substr(0, slash), LocalFolderExists))
      records.push_back({InstallActionKind::MakeDir, std::move(folder)});
  };
  if (!text::IsBlank(installDatPath)) {
    // A failed run still writes its report there, after the records stopped.
    foldersFor(installDatPath);
    records.push_back({InstallActionKind::CopyFile, installDatPath});
    // The bootstrapper reads the status through a copy of it beside it.
    const std::size_t slash = installDatPath.find_last_of("\\/");
    if (slash != std::string::npos)
      records.push_back({InstallActionKind::CopyFile, installDatPath.substr(0, slash + 1) + "install.pb"});
  }
  if (!text::IsBlank(scriptPath)) {
    TExtIniFile script(scriptPath);
    const std::string installLog = ReadExpandedString(script, "Configuration", "InstallLogFile", "");
    if (!text::IsBlank(installLog)) records.push_back({InstallActionKind::CopyFile, installLog});
  }
  if (!text::IsBlank(scriptCopy)) {
    foldersFor(scriptCopy);
    // The copy is written beside its place first.
    records.push_back({InstallActionKind::CopyFile, files::TemporaryNameFor(scriptCopy)});
    records.push_back({InstallActionKind::CopyFile, scriptCopy});
  }
  return records;
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld) {
  return WriteUninstallLog(actions, logPath, keepOld, CurrentUninstallLogHeader());
}

namespace {

// "Az eltávolítási napló nem írható: <log> (<the system's words>)"
std::string LogNotWritten(const std::string& logPath, const std::string& reason) {
  return "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3: " + logPath + " (" + reason + ")";
}

std::string ActionLine(const TInstallLogRecord& action) {
  const auto kind = static_cast<std::size_t>(action.Kind);
  return kind < kWritePrefixes.size() ? kWritePrefixes[kind] + RecordedText(action) : std::string();
}

}  // namespace

UninstallLogWriter::UninstallLogWriter(UninstallLogFiles& files, Clock now)
    : files_(files), now_(now ? std::move(now) : Clock([] { return std::chrono::steady_clock::now(); })) {
  if (const char* stop = std::getenv("KV_ENGINE_STOP_AFTER_RECORD")) {
    const long value = std::strtol(stop, nullptr, 10);
    if (value > 0) stopAfterWrite_ = static_cast<std::size_t>(value);
  }
}

UninstallLogWriter::~UninstallLogWriter() {
  if (!open_) return;
  files_.Flush();
  files_.Close();
}

std::optional<std::string> UninstallLogWriter::Broken(std::string failure) {
  failure_ = failure;
  return failure;
}

std::optional<std::string> UninstallLogWriter::Begin(const std::string& logPath, const UninstallLogHeader& header,
                                                     const InstallActionList& recorded) {
  if (open_) files_.Close();
  open_ = false;
  path_ = logPath;
  begun_ = false;
  failure_.reset();
  std::vector<std::string> lines = UninstallLogBlock(recorded, header);
  const std::size_t slash = logPath.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0) {
    // The folders made for the log are this run's too; they are made before
    // there is a log to record them in, and recorded as it begins.
    const std::string folder = logPath.substr(0, slash);
    const std::vector<std::string> missing = MissingFolders(folder, LocalFolderExists);
    if (!missing.empty()) {
      if (auto failure = files_.MakeFolders(folder)) return LogNotWritten(logPath, *failure);
      for (const auto& made : missing) lines.push_back(ActionLine({InstallActionKind::MakeDir, made}));
    }
  }
  // The file the writer's moves write first (Finish, the change to UTF-8).
  lines.push_back(ActionLine({InstallActionKind::CopyFile, files::TemporaryNameFor(logPath)}));
  std::string old;
  try {
    if (!files_.Read(logPath, old)) old.clear();
  } catch (const std::exception& error) {
    return LogNotWritten(logPath, error.what());
  }
  // A last line without its line end was cut off as it was written (a full
  // disk, a power cut): it is no record, and goes before the block begins.
  const std::string cut = CutLastLine(old);
  if (!cut.empty()) {
    LogInstallerEvent("Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 utols\xC3\xB3 sora csonka, "
                      "kimarad: " + logPath + ": " + cut);
    old.resize(WholeLines(old).size());
  }
  if (auto failure = files_.Open(logPath, old.size())) return LogNotWritten(logPath, *failure);
  open_ = true;
  size_ = old.size();
  if (!cut.empty()) {
    if (auto failure = files_.CutTo(size_)) return Broken(LogNotWritten(logPath, *failure));
  }
  utf8_ = old.rfind(kUtf8Mark, 0) == 0;
  oldLines_ = old.empty() ? 0 : UninstallLogLines(old).size();
  if (auto failure = AppendLines(lines)) return failure;
  if (auto failure = files_.Flush()) return Broken(LogNotWritten(path_, *failure));
  lastFlush_ = now_();
  unflushed_ = 0;
  begun_ = true;
  return std::nullopt;
}

std::optional<std::string> UninstallLogWriter::AppendLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!line.empty()) text += line + "\r\n";
  }
  if (text.empty()) return std::nullopt;
  std::string bytes = utf8_ ? text : text::Utf8ToCp1250OrMarkedUtf8(text);
  if (!utf8_ && bytes.rfind(kUtf8Mark, 0) == 0) {
    // A letter the code page has not: the whole log goes over to UTF-8 after
    // its mark, as the log's format has it, and stays so for the run.
    std::string old;
    try {
      if (!files_.Read(path_, old)) old.clear();
    } catch (const std::exception& error) {
      return Broken(LogNotWritten(path_, error.what()));
    }
    old.resize(size_ < old.size() ? size_ : old.size());
    const std::string whole = std::string(kUtf8Mark) + text::Cp1250OrMarkedUtf8ToUtf8(old) + text;
    files_.Close();
    open_ = false;
    if (auto failure = files_.Replace(path_, whole)) return Broken(LogNotWritten(path_, *failure));
    if (auto failure = files_.Open(path_, whole.size())) return Broken(LogNotWritten(path_, *failure));
    open_ = true;
    size_ = whole.size();
    utf8_ = true;
    ++unflushed_;
    if (++writes_ == stopAfterWrite_) std::_Exit(77);
    return std::nullopt;
  }
  std::size_t written = 0;
  if (auto failure = files_.Write(bytes, written); failure || written != bytes.size()) {
    // Back to the last whole line: a cut record is never left to be read.
    std::string words = failure ? *failure : std::string("csak " + std::to_string(written) + " b\xC3\xA1jt \xC3\xADrhat\xC3\xB3 a " +
                                                         std::to_string(bytes.size()) + "-b\xC3\xB3l");
    if (written != 0) {
      if (auto cut = files_.CutTo(size_)) words += "; a csonka sor nem v\xC3\xA1ghat\xC3\xB3 le: " + *cut;
    }
    return Broken(LogNotWritten(path_, words));
  }
  size_ += bytes.size();
  ++unflushed_;
  // The record is the system's now: ending here is a kill between it and its act.
  if (++writes_ == stopAfterWrite_) std::_Exit(77);
  return std::nullopt;
}

std::optional<std::string> UninstallLogWriter::Append(const TInstallLogRecord& action) {
  if (failure_) return failure_;
  if (!begun_) return std::nullopt;
  if (auto failure = AppendLines({ActionLine(action)})) return failure;
  const auto now = now_();
  if (unflushed_ >= kFlushEvery || now - lastFlush_ >= kFlushPeriod) {
    if (auto failure = files_.Flush()) return Broken(LogNotWritten(path_, *failure));
    unflushed_ = 0;
    lastFlush_ = now;
  }
  return std::nullopt;
}

std::optional<std::string> UninstallLogWriter::Finish() {
  if (!begun_) return std::nullopt;
  begun_ = false;
  std::optional<std::string> flushed = files_.Flush();
  files_.Close();
  open_ = false;
  if (flushed) return LogNotWritten(path_, *flushed);
  if (oldLines_ == 0 || failure_) return std::nullopt;
  std::string bytes;
  try {
    if (!files_.Read(path_, bytes)) return LogNotWritten(path_, "a napl\xC3\xB3 nem tal\xC3\xA1lhat\xC3\xB3");
  } catch (const std::exception& error) {
    return LogNotWritten(path_, error.what());
  }
  // Until it is moved, the block stands after the older ones: an uninstall
  // reads every block wherever it stands, so a failed move loses nothing.
  std::vector<std::string> lines = UninstallLogLines(bytes);
  if (lines.size() <= oldLines_) return std::nullopt;
  std::rotate(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(oldLines_), lines.end());
  if (auto failure = files_.Replace(path_, UninstallLogBytes(lines))) return LogNotWritten(path_, *failure);
  return std::nullopt;
}

std::optional<TUninstallRecord> ParseUninstallLogLine(std::string_view line) {
  // The header's "[start time]" line never begins with an action name, so an
  // action whose path ends with "]" is still an action.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, colon);
  for (const auto& action : kActionNames) {
    if (name == action.name) return TUninstallRecord{action.kind, text::Trim(line.substr(colon + 1))};
  }
  return std::nullopt;
}

void ReadUninstallLogBytes(UninstallActionList& list, const std::string& logPath, std::string_view bytes) {
  for (const auto& line : UninstallLogLines(bytes)) {
    if (auto record = ParseUninstallLogLine(line)) list.push_back(std::move(*record));
  }
  // A record cut as it was written names a path that is not what was made
  // (a file's name without its last letters): nothing is done with it.
  if (const std::string cut = CutLastLine(bytes); !cut.empty())
    LogInstallerEvent("Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 utols\xC3\xB3 sora csonka, "
                      "kimarad: " + logPath + ": " + cut);
}

void ReadUninstallLog(UninstallActionList& list, const std::string& logPath) {
  std::string bytes;
  if (!ReadFileBytes(logPath, bytes)) return;
  ReadUninstallLogBytes(list, logPath, bytes);
}

std::string UninstallLogPathFromCommand(std::string_view command) {
  // ... /u /l"<log>" as the uninstall entry writes it; a blank after /l and
  // an unquoted path are read as well.
  std::size_t pos = 0;
  while ((pos = command.find("/l", pos)) != std::string_view::npos) {
    const bool startsWord = pos == 0 || command[pos - 1] == ' ' || command[pos - 1] == '"';
    std::size_t at = pos + 2;
    pos = at;
    if (!startsWord) continue;
    while (at < command.size() && command[at] == ' ') ++at;
    if (at >= command.size()) return {};
    if (command[at] == '"') {
      const std::size_t end = command.find('"', at + 1);
      return std::string(command.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    }
    const std::size_t end = command.find(' ', at);
    return std::string(command.substr(at, end == std::string_view::npos ? end : end - at));
  }
  return {};
}

std::vector<std::string> WellKnownFolders() {
  std::vector<std::string> folders = {WindowsDir(), SystemDir()};
  for (const char* variable :
       {"$ProgramFilesFolder$", "$ProgramFilesFolder64$", "$CommonFilesFolder$", "$TempFolder$", "$UserPrograms$",
        "$AllUserPrograms$", "$UserStartMenu$", "$AllUserStartMenu$", "$UserDesktop$", "$AllUserDesktop$",
        "$UserStartup$", "$AllUserStartup$"}) {
    folders.push_back(ExpandVariables(variable));
  }
  std::erase_if(folders, [](const std::string& folder) { return text::IsBlank(folder); });
  return folders;
}

bool DeletablePath(const std::string& path, const std::vector<std::string>& protectedFolders) {
  std::string pathRoot;
  std::vector<std::string> parts;
  if (!SplitAbsolute(path, pathRoot, parts) || parts.empty()) return false;
  for (const auto& folder : protectedFolders) {
    std::string folderRoot;
    std::vector<std::string> folderParts;
    if (SplitAbsolute(folder, folderRoot, folderParts) && folderRoot == pathRoot && folderParts == parts) return false;
  }
  return true;
}

bool DeletableRegistryKey(const std::string& key) {
  int named = 0;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t end = key.find_first_of("\\/", pos);
    if (end == std::string::npos) end = key.size();
    const std::string part = text::Trim(key.substr(pos, end - pos));
    if (part == "." || part == "..") return false;
    if (!part.empty()) ++named;
    pos = end + 1;
  }
  return named >= 2;
}

bool IsUninstallLog(const std::string& logPath) {
  std::string bytes;
  try {
    if (!ReadFileBytes(logPath, bytes)) return false;
  } catch (const FileOpenError&) {
    return false;
  }
  return IsUninstallLogBytes(bytes);
}

bool IsUninstallLogBytes(std::string_view bytes) {
  const auto lines = UninstallLogLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (BlockStartsAt(lines, i)) return true;
  }
  return false;
}

bool IsUninstallEntryRecord(const TUninstallRecord& record) {
  if (record.Kind != UninstallKind::CreateRegKey && record.Kind != UninstallKind::WriteRegValue) return false;
  const auto parts = SplitFirst(record.Text, 3);
  return parts[0] == "HKEY_LOCAL_MACHINE" &&
         RegistryKeyLower(parts[1]).rfind(RegistryKeyLower(kUninstallKeyPrefix) + "\\", 0) == 0;
}

std::vector<std::string> OtherInstallationsLogs(const std::vector<std::string>& entryLogs,
                                                const std::string& ownLogPath, paths::PathSystem& paths) {
  std::vector<std::string> others;
  for (const auto& log : entryLogs) {
    if (!text::IsBlank(log) && !paths::SameFile(log, ownLogPath, paths)) others.push_back(log);
  }
  return others;
}

std::string EntryLogToList(const std::string& command, const std::vector<std::string>& listedLogs,
                           const std::string& ownLog, paths::PathSystem& paths) {
  const std::string named = UninstallLogPathFromCommand(command);
  if (text::IsBlank(named) || (!text::IsBlank(ownLog) && paths::SameFile(named, ownLog, paths))) return {};
  for (const auto& listed : listedLogs) {
    if (!text::IsBlank(listed) && paths::SameFile(named, listed, paths)) return {};
  }
  return named;
}

bool HandOverRecords(const std::string& logPath, const UninstallActionList& records) {
  // The reader's names, by kind (Copy File stands for Clone File too).
  static constexpr std::array<const char*, 6> kReadPrefixes = {
      "Make Dir: ", "Copy File: ", "Create Icon: ", "Create Reg Key: ", "Write Reg Value: ", "Used File: "};
  try {
    std::string bytes;
    if (!ReadFileBytes(logPath, bytes)) return false;
    auto lines = UninstallLogLines(bytes);
    std::size_t at = 0;
    while (at < lines.size() && !BlockStartsAt(lines, at)) ++at;
    if (at == lines.size()) return false;
    // After the newest block's header lines.
    ++at;
    while (at < lines.size() && (lines[at].rfind("Installation Started:", 0) == 0 || lines[at].rfind("Source:", 0) == 0 ||
                                 lines[at].rfind("Title:", 0) == 0 || lines[at].rfind(kUninstallLogBannerHeader, 0) == 0))
      ++at;
    std::vector<std::string> added;
    for (const auto& r : records) added.push_back(kReadPrefixes[static_cast<std::size_t>(r.Kind)] + r.Text);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return ReplaceFileContent(logPath, UninstallLogBytes(lines));
  } catch (const std::exception&) {
    return false;
  }
}

std::string UndoRecordName(const TUninstallRecord& record) {
  if (record.Kind == UninstallKind::CreateRegKey) {
    const auto parts = SplitFirst(record.Text, 2);
    return parts[0] + "\\" + parts[1];
  }
  if (record.Kind == UninstallKind::WriteRegValue) {
    const auto parts = SplitFirst(record.Text, 3);
    return parts[0] + "\\" + parts[1] + ": " + parts[2];
  }
  return record.Text;
}

std::string UndoFailureEventText(const UndoFailure& failure) {
  return "Nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani: " + UndoRecordName(failure.Record) + " (" + failure.Reason +
         ")";
}

std::string UninstallLeftoversMessage(const std::vector<UndoFailure>& failures, const std::string& entryName) {
  std::string message =
      "Az al\xC3\xA1" "bbiakat nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani (haszn\xC3\xA1latban vannak, "
      "hivatkoz\xC3\xA1son \xC3\xA1t \xC3\xA9rhet\xC5\x91k el, vagy nincs hozz\xC3\xA1juk "
      "jogosults\xC3\xA1g):\r\n\r\n";
  std::set<std::string> named;  // each thing once, however many blocks record it
  for (const auto& failure : failures) {
    const std::string name = UndoRecordName(failure.Record);
    if (named.insert(paths::UpperPathName(name)).second) message += name + "\r\n";
  }
  message += "\r\nZ\xC3\xA1rja be az ezeket haszn\xC3\xA1l\xC3\xB3 programokat, majd ind\xC3\xADtsa \xC3\xBAjra az "
             "elt\xC3\xA1vol\xC3\xADt\xC3\xA1st";
  // The uninstall shortcut is gone by now; the entry stays with the log.
  if (!text::IsBlank(entryName)) {
    message += " a Vez\xC3\xA9rl\xC5\x91pult \xE2\x80\x9EProgramok \xC3\xA9s szolg\xC3\xA1ltat\xC3\xA1sok\xE2\x80\x9D "
               "list\xC3\xA1j\xC3\xA1" "b\xC3\xB3l (\xE2\x80\x9E" + entryName + "\xE2\x80\x9D)";
  }
  message += ": a napl\xC3\xB3 meg\xC5\x91rizte, ami m\xC3\xA9g h\xC3\xA1tra van.";
  return message;
}

std::string LogKeepingOnly(const std::string& logBytes, const UninstallActionList& kept) {
  std::set<std::pair<UninstallKind, std::string>> wanted;
  for (const auto& record : kept) wanted.insert({record.Kind, record.Text});
  const auto lines = UninstallLogLines(logBytes);
  std::vector<std::string> out;
  std::vector<std::string> block;
  bool blockHasAction = false;
  auto flush = [&] {
    if (blockHasAction) out.insert(out.end(), block.begin(), block.end());
    block.clear();
    blockHasAction = false;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (BlockStartsAt(lines, i)) flush();
    if (const auto record = ParseUninstallLogLine(lines[i])) {
      if (!wanted.count({record->Kind, record->Text})) continue;
      blockHasAction = true;
    }
    block.push_back(lines[i]);
  }
  flush();
  return UninstallLogBytes(out);
}

std::vector<std::string> InstallationListLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (auto& line : UninstallLogLines(bytes)) {
    if (!text::IsBlank(line)) lines.push_back(text::Trim(line));
  }
  return lines;
}

std::string InstallationListBytes(const std::vector<std::string>& logs) { return UninstallLogBytes(logs); }

std::string RemovedInstallationData(const std::vector<std::string>& waitingFolders) {
  std::string data = kRemovedInstallationMark;
  for (const auto& folder : waitingFolders) data += "|" + folder;
  return data;
}

std::optional<std::vector<std::string>> WaitingFoldersOfRemoved(const std::string& data) {
  const std::string mark = kRemovedInstallationMark;
  if (data.compare(0, mark.size(), mark) != 0) return std::nullopt;
  std::vector<std::string> folders;
  for (std::size_t at = data.find('|', mark.size()); at != std::string::npos;) {
    const std::size_t end = data.find('|', at + 1);
    folders.push_back(data.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    at = end;
  }
  std::erase_if(folders, [](const std::string& folder) { return folder.empty(); });
  return folders;
}

std::string UnfoundInstallationQuestion(const UnfoundInstallation& found, const std::string& log) {
  const std::string name = found.DisplayName.empty() ? std::string() : "\xE2\x80\x9E" + found.DisplayName + "\xE2\x80\x9D ";
  std::string text = "A(z) " + name + "telep\xC3\xADt\xC3\xA9s, amelynek elt\xC3\xA1vol\xC3\xADt\xC3\xA1s\xC3\xA1t "
                     "ind\xC3\xADtotta, nem tal\xC3\xA1lhat\xC3\xB3: a le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja (" + log +
                     ") " + found.Reason + ".\r\n\r\n"
                     "Ha a telep\xC3\xADt\xC3\xA9st t\xC3\xB6r\xC3\xB6lt\xC3\xA9k, vagy a meghajt\xC3\xB3ja m\xC3\xA1r "
                     "nem lesz el\xC3\xA9rhet\xC5\x91, kiveheti a telep\xC3\xADt\xC3\xA9sek list\xC3\xA1j\xC3\xA1" "b\xC3\xB3l. ";
  if (!found.Remaining.empty()) {
    text += "Ut\xC3\xA1na a bejegyz\xC3\xA9s \xC3\xA9s a parancsikon a megmaradt telep\xC3\xADt\xC3\xA9s "
            "elt\xC3\xA1vol\xC3\xADt\xC3\xA1s\xC3\xA1t ind\xC3\xADtja (" + found.Remaining.front() +
            "), \xC3\xA9s az most el is indul.";
  } else {
    text += "M\xC3\xA1s telep\xC3\xADt\xC3\xA9se nincs, ez\xC3\xA9rt ut\xC3\xA1na a bejegyz\xC3\xA9s \xC3\xA9s az "
            "elt\xC3\xA1vol\xC3\xADt\xC3\xA1s parancsikonja t\xC3\xB6rl\xC5\x91" "dik.";
  }
  return text + "\r\n\r\nKiveszi a list\xC3\xA1" "b\xC3\xB3l?";
}

}  // namespace kv::installer
