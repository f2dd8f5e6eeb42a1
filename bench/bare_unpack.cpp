// The floor the engine's unpacking is measured against: a bare unpacker of
// a package archive with the system's own calls and zlib, nothing else. Each
// file entry goes to <destination>\<stored name>: its folders made once,
// the file created, every block inflated and written, the file closed. No
// events, no progress, no dates, no checks beyond the format's own.
//   bare_unpack <archive> <destination folder>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every format or system failure ends the process with status 1 and one line on stderr.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bare_unpack: %s\n", what);
  std::exit(1);
}

// Reads the archive through one buffer of 1 MiB.
class Source {
 public:
  explicit Source(const wchar_t* path)
      : file_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr)),
        buffer_(1 << 20) {
    if (file_ == INVALID_HANDLE_VALUE) Fail("cannot open the archive");
  }
  ~Source() { CloseHandle(file_); }
  // Copies from the 1 MiB buffer and refills it whenever it runs dry, so a request can span
  // refills. For example, with 2 bytes left and n = 4, it takes 2, reads the next chunk, then
  // takes 2. A failed or empty read ends the run.
  void Read(void* out, std::size_t n) {
    auto* to = static_cast<char*>(out);
    while (n > 0) {
      if (at_ == end_) {
        DWORD got = 0;
        if (!ReadFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr) || got == 0)
          Fail("the archive ends early");
        at_ = 0;
        end_ = got;
      }
      const std::size_t take = std::min<std::size_t>(n, end_ - at_);
      std::memcpy(to, buffer_.data() + at_, take);
      at_ += take;
      to += take;
      n -= take;
    }
  }
  // The value is taken in host byte order.
  std::int32_t Int32() {
    std::int32_t value = 0;
    Read(&value, 4);
    return value;
  }

 private:
  HANDLE file_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
};

// Stored names are converted from code page 1250 to UTF-16: the first call only measures the
// length, the second fills the string.
std::wstring Wide(const std::string& cp1250) {
  const int n = MultiByteToWideChar(1250, 0, cp1250.data(), static_cast<int>(cp1250.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(1250, 0, cp1250.data(), static_cast<int>(cp1250.size()), out.data(), n);
  return out;
}

// Tries the folder first and only on failure makes its parent, recursively, then tries again. The
// walk stops at an index below 3, so it never climbs above a drive root such as "C:\". For
// example, "D:\out\a\b" with only D:\out present makes a, then b.
void MakeFolders(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
  const std::size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) Fail("cannot make a folder");
  MakeFolders(folder.substr(0, slash));
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) Fail("cannot make a folder");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_unpack <archive> <destination folder>\n");
    return 2;
  }
  Source source(argv[1]);
  const std::wstring destination = argv[2];
  // The header is a length-prefixed title, then the total size and a spare field, all skipped.
  std::vector<char> title(static_cast<std::size_t>(source.Int32()));
  source.Read(title.data(), title.size());
  source.Int32();  // total size
  source.Int32();  // spare
  std::vector<unsigned char> in(16384), out(16384);
  std::wstring lastFolder;
  int files = 0;
  for (;;) {
    const std::int32_t nameLength = source.Int32();
    // A zero name length ends the entry list; a negative one is skipped with nothing read after
    // it.
    if (nameLength == 0) break;
    if (nameLength < 0) continue;
    std::string name(static_cast<std::size_t>(nameLength), '\0');
    source.Read(name.data(), name.size());
    source.Int32();  // stored time
    char signature[4];
    source.Read(signature, 4);
    // The FILE:LIST entry's blocks are still read, so the stream stays in step, but they are not
    // written.
    const bool wanted = name != "FILE:LIST";
    HANDLE file = INVALID_HANDLE_VALUE;
    if (wanted) {
      const std::wstring target = destination + L"\\" + Wide(name);
      const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
      // Entries in the same folder as the previous entry skip making folders.
      if (folder != lastFolder) {
        MakeFolders(folder);
        lastFolder = folder;
      }
      // CREATE_ALWAYS replaces a file left by an earlier run.
      file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "bare_unpack: cannot create %ls (error %lu)\n", target.c_str(), GetLastError());
        return 1;
      }
      ++files;
    }
    for (;;) {
      const std::int32_t length = source.Int32();
      if (length == 0) break;
      // A positive length marks a zlib block and a negative one a stored block; either way the
      // block is at most 16384 bytes.
      const std::size_t size = static_cast<std::size_t>(length < 0 ? -length : length);
      if (size > in.size()) Fail("a block too long");
      source.Read(in.data(), size);
      if (!wanted) continue;
      // `produced` starts as the output capacity and uncompress replaces it with the real size.
      // Output beyond 16384 bytes does not return Z_OK and fails.
      uLongf produced = static_cast<uLongf>(out.size());
      const unsigned char* data = in.data();
      if (length > 0) {
        if (uncompress(out.data(), &produced, in.data(), static_cast<uLong>(size)) != Z_OK) Fail("damaged data");
        data = out.data();
      } else {
        // Stored blocks are written straight from the input buffer.
        produced = static_cast<uLongf>(size);
      }
      DWORD written = 0;
      if (!WriteFile(file, data, static_cast<DWORD>(produced), &written, nullptr) || written != produced)
        Fail("cannot write a file");
    }
    // The file is closed only after the zero length that ends its blocks.
    if (wanted) CloseHandle(file);
  }
  std::printf("%d files\n", files);
  return 0;
}
