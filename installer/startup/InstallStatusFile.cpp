#include "InstallStatusFile.h"

#include "DelphiFormat.h"
#include "TextEncoding.h"

namespace kv::installer::status {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr double kMegabyte = 1048576.0;

// Builds a block in UTF-8 and hands it out in the file's code page, or in
// UTF-8 after a byte-order mark when a line holds a letter the code page
// lacks (a system's reason on a Cyrillic or Greek Windows), so that it
// reaches the bootstrapper whole.
class BlockText {
 public:
  void Line(std::string_view text) {
    utf8_ += text;
    utf8_ += kLineEnd;
  }
  void NameValue(std::string_view name, std::string_view value) {
    utf8_ += name;
    utf8_ += '=';
    utf8_ += value;
    utf8_ += kLineEnd;
  }
  std::string Bytes() const { return text::Utf8ToCp1250OrMarkedUtf8(utf8_); }

 private:
  std::string utf8_;
};

void ErrorHead(BlockText& block, std::string_view kind) {
  block.NameValue(kErrorKind, kind);
  block.NameValue(kInstallStatus, kStatusError);
}

// Bytes as MB with two decimals; the engine's fixed settings give "." as the
// separator whatever the system's locale says.
std::string Megabytes(std::int64_t bytes) {
  return delphi::Format("%.2f", {static_cast<double>(bytes) / kMegabyte}, delphi::HungarianFormatSettings());
}

}  // namespace

std::string ProgressBlock(std::int64_t progressMax, std::int64_t progressPos) {
  BlockText block;
  block.NameValue(kProgressBarMax, std::to_string(progressMax));
  block.NameValue(kProgressBarPos, std::to_string(progressPos));
  return block.Bytes();
}

std::string InsufficientSpaceBlock(std::string_view installDrive, std::int64_t requiredBytes,
                                   std::int64_t freeBytes) {
  BlockText block;
  ErrorHead(block, kKindInsufficientFreeSpace);
  block.Line(kErrorMessageBegin);
  block.Line("");
  block.Line("Nincs elég hely a(z) " + text::AsciiUpper(installDrive) + " meghajtón.");
  block.Line("A szükséges szabad terület: " + Megabytes(requiredBytes) + " MB");
  block.Line("A rendelkezésre álló szabad terület: " + Megabytes(freeBytes) + " MB");
  block.Line(kErrorMessageEnd);
  return block.Bytes();
}

std::string OtherErrorBlock(std::string_view message) {
  BlockText block;
  ErrorHead(block, kKindOtherError);
  block.Line(kErrorMessageBegin);
  std::size_t start = 0;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '\r' && message[i] != '\n') continue;
    block.Line(message.substr(start, i - start));
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
    start = i + 1;
  }
  block.Line(message.substr(start));
  block.Line(kErrorMessageEnd);
  return block.Bytes();
}

std::string LockedFilesBlock(const std::vector<std::string>& lockedFiles) {
  BlockText block;
  ErrorHead(block, kKindLockedFiles);
  block.Line(kLockedFilesBegin);
  for (const auto& path : lockedFiles) block.Line(path);
  block.Line(kLockedFilesEnd);
  return block.Bytes();
}

}  // namespace kv::installer::status
