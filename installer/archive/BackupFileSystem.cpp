/*
 * Gives the archive reader its file access through std::filesystem and file streams, and converts
 * between DOS date-times and time_t in local time. Each query uses the error_code overloads, so a
 * failure comes back as false, -1 or null instead of an exception. Streams get a 64 KiB buffer
 * installed before the file is opened. FileAge and SetDosTime both go through the two conversion
 * functions below, so both read and set times at the two-second DOS resolution.
 */
#include "BackupFileSystem.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "FilePath.h"

namespace kv::installer {

namespace fs = std::filesystem;

namespace {

constexpr int kDosFirstYear = 1980;
// Seven year bits hold 0..127, so 1980 + 127 = 2107 is the last year a DOS date can carry.
constexpr int kDosLastYear = 2107;

std::optional<std::time_t> FsTimeToTime(fs::file_time_type ft) {
  // file_clock and system_clock may have different epochs, so the time goes through to_sys before
  // to_time_t; the cast drops any sub-second part.
  const auto sys = std::chrono::file_clock::to_sys(ft);
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
}

// A file stream with a larger buffer than the library's default: archive
// blocks and restored data then move in few, large system calls.
template <class Stream>
class BufferedFileStream : public Stream {
 public:
  BufferedFileStream(const fs::path& path, std::ios::openmode mode)
      : buffer_(std::make_unique<char[]>(kStreamBufferSize)) {
    // The buffer is set before open, while the stream has done no I/O yet.
    this->rdbuf()->pubsetbuf(buffer_.get(), kStreamBufferSize);
    this->open(path, mode);
  }
  // The stream flushes into the buffer's file before the buffer goes.
  ~BufferedFileStream() override { this->close(); }

 private:
  static constexpr std::streamsize kStreamBufferSize = 64 * 1024;
  // Declared in the derived class, the buffer is destroyed before the base stream, which is why
  // the destructor closes the stream first.
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

std::optional<std::time_t> DosDateTimeToTime(int32_t dos) {
  const auto bits = static_cast<uint32_t>(dos);
  const int day = (bits >> 16) & 0x1F;
  const int month = (bits >> 21) & 0x0F;
  const int year = static_cast<int>((bits >> 25) & 0x7F) + kDosFirstYear;
  // Seconds are stored halved: a low field of 30 gives 60 and is rejected below.
  const int second = (bits & 0x1F) * 2;
  const int minute = (bits >> 5) & 0x3F;
  const int hour = (bits >> 11) & 0x1F;
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime decide whether daylight saving applies to this local time.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime normalises 31 February into March; such a date is not valid.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) {
    return std::nullopt;
  }
  return t;
}

int32_t TimeToDosDateTime(std::time_t t) {
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return 0;
  std::tm tm = *local;
  const int year = tm.tm_year + 1900;
  if (year < kDosFirstYear) return (1 << 21) | (1 << 16);  // 1980-01-01 00:00:00
  if (year > kDosLastYear) {
    tm = std::tm{};
    tm.tm_year = kDosLastYear - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    // 58 is the largest even second, because DOS stores seconds halved (29 * 2).
    tm.tm_sec = 58;
  }
  // tm_mon is 0-based and DOS months are 1-based; the year becomes an offset from 1980 in the top
  // seven bits.
  const uint32_t date = ((tm.tm_year + 1900 - kDosFirstYear) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
  const uint32_t time = (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
  return static_cast<int32_t>((date << 16) | time);
}

bool BackupFileSystem::IsFile(const std::string& path) {
  std::error_code ec;
  // With the error_code overload, a missing path or an unreadable one gives false instead of
  // throwing.
  return fs::is_regular_file(ToFsPath(path), ec);
}

int32_t BackupFileSystem::FileAge(const std::string& path) {
  std::error_code ec;
  const fs::path p = ToFsPath(path);
  if (!fs::is_regular_file(p, ec)) return -1;
  const auto ft = fs::last_write_time(p, ec);
  if (ec) return -1;
  const auto t = FsTimeToTime(ft);
  // Any failure to read the time returns -1, the same value as a missing file.
  return t ? TimeToDosDateTime(*t) : -1;
}

bool BackupFileSystem::MakeFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path p = ToFsPath(folder);
  // The error is ignored here; success is judged by whether the folder exists afterwards, so an
  // existing folder also counts.
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

std::unique_ptr<std::istream> BackupFileSystem::OpenInput(const std::string& path) {
  auto in = std::make_unique<BufferedFileStream<std::ifstream>>(ToFsPath(path), std::ios::binary);
  if (!*in) return nullptr;
  return in;
}

std::unique_ptr<std::iostream> BackupFileSystem::CreateOutput(const std::string& path) {
  auto out = std::make_unique<BufferedFileStream<std::fstream>>(
      ToFsPath(path), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!*out) return nullptr;
  return out;
}

bool BackupFileSystem::SetDosTime(const std::string& path, int32_t dos) {
  const auto t = DosDateTimeToTime(dos);
  // An invalid DOS value leaves the file untouched.
  if (!t) return false;
  std::error_code ec;
  const auto sys = std::chrono::system_clock::from_time_t(*t);
  fs::last_write_time(ToFsPath(path), std::chrono::file_clock::from_sys(sys), ec);
  return !ec;
}

bool BackupFileSystem::MoveOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  const fs::path target = ToFsPath(to);
  // Only a file may be replaced: renaming onto an empty folder would succeed
  // on POSIX and swallow the folder.
  if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) return false;
  fs::rename(ToFsPath(from), target, ec);
  return !ec;
}

void BackupFileSystem::RemoveFile(const std::string& path) {
  std::error_code ec;
  // The result is ignored: a file that is already gone is not an error here.
  fs::remove(ToFsPath(path), ec);
}

BackupFileSystem& DefaultBackupFileSystem() {
  // Created on the first call and shared by every caller after that.
  static BackupFileSystem instance;
  return instance;
}

}  // namespace kv::installer
