// A WinHTTP request of either program, run asynchronously and waited for step
// by step on the calling thread, so that the caller keeps the last word while
// the server is silent or slow: every wait also watches the caller's cancel
// flag and the pace of the body (TransferPace), and ends the request at once,
// by closing its handle, when either says so. A blocking read could not be
// ended that way on every system (under Wine a pending synchronous read
// outlives its closed handle); an asynchronous step can be left.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "TransferPace.h"
#include "WinHttpHandle.h"

namespace kv::net {

// The words of a transfer that the user cancelled.
inline constexpr const char* kTransferCancelledText = "A let\xC3\xB6lt\xC3\xA9st a felhaszn\xC3\xA1l\xC3\xB3 megszak\xC3\xADtotta.";

struct TransferGuard {
  LowSpeedLimit lowSpeed;
  // Set from any thread to end the request; none: only the pace rule.
  const std::atomic<bool>* cancelled = nullptr;
  // How often a waiting step looks at the flag and the pace.
  int pollMs = 50;
};

class WinHttpAsyncRequest {
 public:
  // Takes `request`, opened on a session made with WINHTTP_FLAG_ASYNC (null
  // leaves the object invalid). The pace is counted from here.
  WinHttpAsyncRequest(HINTERNET request, TransferGuard guard);
  ~WinHttpAsyncRequest();
  WinHttpAsyncRequest(const WinHttpAsyncRequest&) = delete;
  WinHttpAsyncRequest& operator=(const WinHttpAsyncRequest&) = delete;

  bool Valid() const { return request_.Valid(); }
  // For options and header queries between the steps.
  HINTERNET Get() const { return request_.Get(); }

  // Each step returns when it is complete. False when it failed, with the
  // WinHTTP error in GetLastError(); a request the guard ended fails with
  // ERROR_WINHTTP_OPERATION_CANCELLED and StopReason() says why.
  bool Send(DWORD totalLength);
  bool Write(const void* data, DWORD size);
  bool ReceiveResponse();
  // The body bytes ready to read now; 0 at the body's end.
  bool QueryDataAvailable(DWORD& available);
  // Reads at most what QueryDataAvailable last offered. A read asking for
  // more is done within the call when some bytes are ready (under Wine), and
  // then waits there for the rest, out of reach of a cancel or the pace, as
  // long as the server's silence lasts.
  bool Read(void* buffer, DWORD size, DWORD& read);

  // Why the guard ended the request (cancelled, too slow); empty otherwise.
  const std::string& StopReason() const { return stopReason_; }

 private:
  struct Completion;
  static void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);
  // Starts nothing; waits for the step just started, watching the guard.
  bool Await();
  bool Stop(std::string reason);
  bool Closed();

  win::UniqueInternetHandle request_;
  Completion* completion_ = nullptr;
  TransferGuard guard_;
  TransferPace pace_;
  std::int64_t received_ = 0;
  std::string stopReason_;
};

}  // namespace kv::net
