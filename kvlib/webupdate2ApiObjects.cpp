/*
 * Runs the two web-update requests over TnHttpInThread: fetching the installer list into memory
 * and downloading a file straight to disk. The common base builds the HTTP client from the proxy
 * settings, checks the time-out and holds the success flag and problem lines. Each request
 * registers a before-get handler that resets its state and sets the URL, and an after-get handler
 * that judges the response. For a download, the before-get handler creates the destination and
 * hands the connection a stream over it. The after-get handler flushes that stream and deletes the
 * file on any failure, so only a whole 200 body remains under the name.
 */
#include "webupdate2ApiObjects.h"

#include <limits>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "SystemErrors.h"
#include "TransferRules.h"
#include "Win32Text.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {
namespace {

// A read-write stream over an open file handle, which it closes. Write
// errors show as a failed stream, so a full disk never passes as stored data.
class HandleStreamBuf : public std::streambuf {
 public:
  // A single 64 KiB buffer serves as either the put or the get area, never both at once; it starts
  // as the put area.
  explicit HandleStreamBuf(HANDLE handle) : handle_(handle), buffer_(64 * 1024) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  // Writes out whatever is still pending before handle_ closes the file. A write failure here is
  // not reported.
  ~HandleStreamBuf() override { flushPut(); }

 protected:
  // Called when the put area is full. Read-ahead is given back and pending bytes are written
  // first, then ch starts the fresh buffer. An eof ch only flushes.
  int_type overflow(int_type ch) override {
    if (!leaveGetArea() || !flushPut()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }

  // Pieces shorter than the buffer are copied in by the base class, which calls overflow as
  // needed. Larger ones first flush what is pending, to keep the byte order, then go straight to
  // the file. Returning 0 makes the stream fail.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(s, n);
    // Large pieces go straight to the file.
    if (!leaveGetArea() || !flushPut() || !writeAll(s, static_cast<size_t>(n))) return 0;
    return n;
  }

  // A failed write makes this return -1, so flush() on the stream reports it. fonAfterHttpGet
  // relies on that.
  int sync() override { return flushPut() ? 0 : -1; }

  // Pending writes go out first so the read starts at the right file position. A read of 0 bytes
  // is end of file. Clearing the put area sends the next write through overflow, which gives back
  // unread data first.
  int_type underflow() override {
    if (!flushPut()) return traits_type::eof();
    DWORD read = 0;
    if (!ReadFile(handle_.Get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr) || read == 0) {
      return traits_type::eof();
    }
    setp(nullptr, nullptr);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + read);
    return traits_type::to_int_type(*gptr());
  }

  // The open mode is ignored because reading and writing share one file position. Read-ahead is
  // given back and writes are flushed first, so the move starts from the logical position.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (!leaveGetArea() || !flushPut()) return pos_type(off_type(-1));
    LARGE_INTEGER distance;
    distance.QuadPart = off;
    LARGE_INTEGER at;
    const DWORD method = dir == std::ios_base::beg ? FILE_BEGIN : dir == std::ios_base::cur ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(handle_.Get(), distance, &at, method)) return pos_type(off_type(-1));
    return pos_type(at.QuadPart);
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

 private:
  // Writes in pieces of at most 1 MiB so the count fits a DWORD, and continues after partial
  // writes. A write of 0 bytes counts as failure, so the loop cannot spin forever.
  bool writeAll(const char* data, size_t size) {
    while (size > 0) {
      DWORD written = 0;
      const DWORD n = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
      if (!WriteFile(handle_.Get(), data, n, &written, nullptr) || written == 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }

  // A null put area means underflow cleared it, so it is only restored. Otherwise pending bytes
  // are written, and the area is reset even when that fails.
  bool flushPut() {
    if (!pbase()) {
      setp(buffer_.data(), buffer_.data() + buffer_.size());
      return true;
    }
    const size_t pending = static_cast<size_t>(pptr() - pbase());
    const bool ok = writeAll(pbase(), pending);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
  }

  // Data read ahead but not consumed: the file position goes back to it.
  bool leaveGetArea() {
    // Example: 65536 bytes read and 10000 consumed give back = -55536. The file pointer returns to
    // byte 10000 of that read, where the next write belongs.
    if (!eback()) return true;
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(egptr() - gptr());
    setg(nullptr, nullptr, nullptr);
    return back.QuadPart == 0 || SetFilePointerEx(handle_.Get(), back, nullptr, FILE_CURRENT);
  }

  win::UniqueFileHandle handle_;
  std::vector<char> buffer_;
};

class HandleStream : public std::iostream {
 public:
  // Bases are built before members, so the stream starts with no buffer and is attached to buffer_
  // once it exists.
  explicit HandleStream(HANDLE handle) : std::iostream(nullptr), buffer_(handle) { rdbuf(&buffer_); }

 private:
  HandleStreamBuf buffer_;
};

}  // namespace

TWebUpdate2ApiCommon::TWebUpdate2ApiCommon(const THttpCommonSettings& settings, std::mutex* criticalSection,
                                           std::int64_t iTimeout)
    : TnHttpInThread(settings.proxyServerEnable, settings.basicAuthentication, settings.proxyServerAddress,
                     settings.proxyUserName, settings.proxyPassword, settings.proxyPort) {
  fErrorMessage.clear();
  // The client takes an int, so values past 32 bits are refused: 2147483648 throws, while
  // 2147483647 is accepted.
  if (iTimeout > std::numeric_limits<std::int32_t>::max() || iTimeout < std::numeric_limits<std::int32_t>::min()) {
    throw std::out_of_range("Range check error: time-out " + std::to_string(iTimeout) + " ms");
  }
  http->setTimeout(static_cast<int>(iTimeout));
  http->Request().setContentType("application/json");
  http->Request().setAccept("application/json");
  fMessageID.clear();
  fCorrelationID.clear();
  fCriticalSection = criticalSection;
  fTesztSzerver = settings.isTest;
  fRequestDataStream = nullptr;
  fSuccess = false;
}

TWebUpdate2ApiCommon::~TWebUpdate2ApiCommon() {
  // The thread may still use this object's parts: wait before they go.
  WaitFor();
}

std::string TWebUpdate2ApiCommon::getBaseURL() { return webUpdate2BaseUrl(fServerHost, fTesztSzerver); }

// Without a client, the connection error part is empty.
std::string TWebUpdate2ApiCommon::getApiStatusText(std::string_view additionalTextWhenSuccess) {
  return apiStatusText(getActTs(), fSuccess, additionalTextWhenSuccess, fErrorMessage, http ? http->lasterror : "",
                       fResultStrings);
}

TwebUpdate2Api_getInstallers::TwebUpdate2Api_getInstallers(const THttpCommonSettings& settings,
                                                           std::mutex* criticalSection, std::int64_t iTimeout)
    : TWebUpdate2ApiCommon(settings, criticalSection, iTimeout) {
  fErrorMessage.clear();
  fResponseResultText.clear();
  fSuccess = false;
  setHttpMethod(nhM_get);
  // The handlers capture this; the base destructor waits for the thread before members go.
  setOnBeforeGet([this](TnHttpCommunication& h, std::string& url) { fonBeforeGet(h, url); });
  setOnAfterHttpGet([this](TnHttpCommunication& h, const std::string& res) { fonAfterHttpGet(h, res); });
  // The list is held in memory: a body past any list's size is not one.
  http->setBodyCeiling(net::kDocumentCeiling);
}

std::string TwebUpdate2Api_getInstallers::getUrl() { return getBaseURL() + std::string(getJsonFileName()); }

// Resetting here clears the result of a previous run. A failure while building the URL becomes a
// problem line instead of an exception.
void TwebUpdate2Api_getInstallers::fonBeforeGet(TnHttpCommunication&, std::string& url) {
  try {
    fResponseResultText.clear();
    fSuccess = false;
    url = getUrl();
  } catch (const std::exception& e) {
    addError("TwebUpdate2Api_getInstallers.onBeforeGet >>> " + utf8OrSystemAnsiToUtf8(e.what()));
  }
}

// The result lines are always taken from the body, even on failure. statusCode lives outside the
// try so the catch can name it; it is empty if the failure came before a response.
void TwebUpdate2Api_getInstallers::fonAfterHttpGet(TnHttpCommunication& nHttpCommunication, const std::string& res) {
  std::string statusCode;
  try {
    fResultStrings = textToLines(res);
    fSuccess = false;
    const std::shared_ptr<THTTPResponse> response = nHttpCommunication.lastresponse();
    if (!response) {
      addError(kInstallersNoAnswerLine);
      return;
    }
    statusCode = std::to_string(response->StatusCode());
    // Only 200 counts as success, even with an empty body. A 407 is named as the proxy's refusal,
    // and other statuses carry at most 500 characters of the body.
    if (response->StatusCode() == 200) {
      fResponseResultText = res;
      fSuccess = true;
    } else if (response->StatusCode() == 407) {
      addError(proxyRefusedText("getInstallers.onAfterHttpGet"));
    } else {
      addError(installersStatusErrorText(response->StatusCode(), res));
    }
  } catch (const std::exception& e) {
    addError("getInstallers.onAfterHttpGet ( statusCode: " + statusCode + " ) >>> " + utf8OrSystemAnsiToUtf8(e.what()));
  }
}

TwebUpdate2Api_downloadFile::TwebUpdate2Api_downloadFile(const THttpCommonSettings& settings,
                                                         std::mutex* criticalSection, TReceiveDataEvent iOnWork,
                                                         std::int64_t iTimeout)
    : TWebUpdate2ApiCommon(settings, criticalSection, iTimeout) {
  fErrorMessage.clear();
  fSuccess = false;
  setHttpMethod(nhM_get);
  setOnBeforeGet([this](TnHttpCommunication& h, std::string& url) { fonBeforeGet(h, url); });
  setOnAfterHttpGet([this](TnHttpCommunication& h, const std::string& res) { fonAfterHttpGet(h, res); });
  http->setOnWork(std::move(iOnWork));
}

// The URL is set outside the try, so it stays in place even when the file cannot be created.
void TwebUpdate2Api_downloadFile::fonBeforeGet(TnHttpCommunication& nHttpCommunication, std::string& url) {
  fSuccess = false;
  url = fUrl;
  try {
    const std::string fn = trimControls(fDestFn);
    // Share mode 0 keeps the file exclusive while it is open. CREATE_ALWAYS replaces an earlier
    // file of the same name.
    HANDLE file = CreateFileW(win::Widen(fn).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Create, fn, code));
    }
    // The connection takes ownership of the stream; ffilestream only points at it.
    auto stream = std::make_unique<HandleStream>(file);
    nHttpCommunication.setMethodGetisInStreamMode(true);
    ffilestream = stream.get();
    nHttpCommunication.methodgetDataStream = std::move(stream);
    // Set only after creation succeeds, so discardDestination never deletes a file this object did
    // not create.
    fCreatedFile = fn;
  } catch (const std::exception& e) {
    addError("TwebUpdate2Api_downloadFile.onBeforeGet >>> " + utf8OrSystemAnsiToUtf8(e.what()));
    // Without a file to write there is nothing to fetch: stream mode without a
    // target makes the call end before any request, and the body never piles
    // up in memory.
    nHttpCommunication.setMethodGetisInStreamMode(true);
    nHttpCommunication.methodgetDataStream.reset();
    ffilestream = nullptr;
  }
}

void TwebUpdate2Api_downloadFile::fonAfterHttpGet(TnHttpCommunication& nHttpCommunication, const std::string&) {
  try {
    const std::shared_ptr<THTTPResponse> response = nHttpCommunication.lastresponse();
    // Success needs a created file, a response and status 200. Statuses other than 407 add no
    // problem line; the failure shows only in Success.
    fSuccess = !fCreatedFile.empty() && response && response->StatusCode() == 200;
    if (response && response->StatusCode() == 407) addError(proxyRefusedText("TwebUpdate2Api_downloadFile.onAfterHttpGet"));
    // The flush pushes out the last buffered bytes, and a write failure there turns the result
    // into a failure.
    if (fSuccess && ffilestream && !ffilestream->flush()) {
      fSuccess = false;
      addError("TwebUpdate2Api_downloadFile.onAfterHttpGet >>> " +
               sys::FileFailureText(sys::FileOperation::Write, fCreatedFile, sys::LastError()));
    }
  } catch (const std::exception& e) {
    fSuccess = false;
    addError("TwebUpdate2Api_downloadFile.onAfterHttpGet >>> " + utf8OrSystemAnsiToUtf8(e.what()));
  }
  // Any failure, including one caught above, removes the partly written file.
  if (!fSuccess) discardDestination(nHttpCommunication);
}

void TwebUpdate2Api_downloadFile::discardDestination(TnHttpCommunication& nHttpCommunication) {
  // Returns at once when no file was created, or when it was already discarded.
  if (fCreatedFile.empty()) return;
  // An error page, a cut-short body or a stopped transfer must not stay under
  // the file's name, where it would pass for the file.
  nHttpCommunication.setMethodGetisInStreamMode(false);
  ffilestream = nullptr;
  DeleteFileW(win::Widen(fCreatedFile).c_str());
  // Cleared so a later call finds nothing to delete.
  fCreatedFile.clear();
}

}  // namespace kv::kvlib
