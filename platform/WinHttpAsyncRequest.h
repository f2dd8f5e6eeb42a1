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

#include "ReadAhead.h"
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
  // Reads at most `size` bytes: what QueryDataAvailable last offered, and
  // while the transfer is fast more than that (ReadAhead), which WinHTTP
  // then gathers in one go; such a read is complete when all have arrived
  // or the body has ended. While it waits, the pace counts what arrives.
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
  // What a read in flight holds by now, as far as WinHTTP has told.
  std::int64_t PendingReadBytes();

  win::UniqueInternetHandle request_;
  Completion* completion_ = nullptr;
  TransferGuard guard_;
  TransferPace pace_;
  ReadAhead readAhead_;
  std::int64_t received_ = 0;
  // Of QueryDataAvailable's last answer: bytes ready.
  DWORD offered_ = 0;
  // Of the read in flight: the size asked for (0: none) and WinHTTP's count
  // of arrived bytes at its start.
  DWORD readAsked_ = 0;
  std::int64_t arrivedAtRead_ = 0;
  std::string stopReason_;
};

}  // namespace kv::net
