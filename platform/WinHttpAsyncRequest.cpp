#include "WinHttpAsyncRequest.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "Win32Handles.h"

namespace kv::net {

namespace {

std::int64_t NowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

}  // namespace

// What a step's completion reported, shared with WinHTTP's callback. WinHTTP
// holds a reference until it reports the handle closing: a step left behind
// may still complete into it (and its buffer) after the request object is gone.
struct WinHttpAsyncRequest::Completion {
  std::atomic<int> references{1};
  // Set when a step has completed. A step that completes within its call,
  // on the waiting thread itself, only sets it: no event, no wait, which
  // keeps a fast transfer's many small steps cheap.
  std::atomic<bool> ready{false};
  // The waiting thread sleeps on the event (else it only yields, and a
  // completion needs no event).
  std::atomic<bool> sleeping{false};
  DWORD waiter = GetCurrentThreadId();
  win::UniqueHandle done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::mutex lock;
  DWORD status = 0;
  DWORD value = 0;
  DWORD error = 0;
  std::vector<char> buffer;

  void Release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

void CALLBACK WinHttpAsyncRequest::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* completion = reinterpret_cast<Completion*>(context);
  if (!completion) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    completion->Release();
    return;
  }
  DWORD value = 0, error = 0;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
      value = info ? *static_cast<DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      value = length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
      if (error == 0) error = ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    default:
      return;
  }
  {
    std::lock_guard<std::mutex> hold(completion->lock);
    completion->status = status;
    completion->value = value;
    completion->error = error;
  }
  completion->ready.store(true, std::memory_order_seq_cst);
  if (GetCurrentThreadId() != completion->waiter && completion->sleeping.load(std::memory_order_seq_cst)) {
    SetEvent(completion->done.Get());
  }
}

WinHttpAsyncRequest::WinHttpAsyncRequest(HINTERNET request, TransferGuard guard)
    : request_(request), completion_(new Completion), guard_(guard), pace_(guard.lowSpeed, NowMs()) {
  if (!request_ || !completion_->done) {
    request_.Reset();
    return;
  }
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(completion_);
  if (WinHttpSetStatusCallback(request_.Get(), OnStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK ||
      !WinHttpSetOption(request_.Get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
    request_.Reset();
    return;
  }
  // WinHTTP's reference, given back when it reports the handle closing.
  completion_->references.fetch_add(1, std::memory_order_acq_rel);
}

WinHttpAsyncRequest::~WinHttpAsyncRequest() {
  request_.Reset();
  completion_->Release();
}

bool WinHttpAsyncRequest::Closed() {
  if (request_) return false;
  SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
  return true;
}

bool WinHttpAsyncRequest::Stop(std::string reason) {
  stopReason_ = std::move(reason);
  // Ends a step in flight; what it would still report goes to the
  // completion, which outlives this object as long as WinHTTP needs it.
  request_.Reset();
  SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
  return false;
}

bool WinHttpAsyncRequest::Await() {
  for (;;) {
    if (guard_.cancelled && guard_.cancelled->load(std::memory_order_acquire)) return Stop(kTransferCancelledText);
    if (std::optional<std::string> slow = pace_.TooSlow(NowMs())) return Stop(std::move(*slow));
    // The flag is the completion; the event only wakes the wait (one left
    // over from an earlier step costs a look, nothing more). A step of a
    // flowing transfer completes on WinHTTP's thread within moments: the
    // wait first yields to it a few times, which spares both the event and
    // the wait a trip to the system.
    bool ready = completion_->ready.exchange(false, std::memory_order_seq_cst);
    for (int yield = 0; !ready && yield < 64; ++yield) {
      SwitchToThread();
      ready = completion_->ready.exchange(false, std::memory_order_seq_cst);
    }
    if (!ready) {
      completion_->sleeping.store(true, std::memory_order_seq_cst);
      if (!completion_->ready.load(std::memory_order_seq_cst)) {
        const DWORD waited =
            WaitForSingleObject(completion_->done.Get(), static_cast<DWORD>(std::max(1, guard_.pollMs)));
        completion_->sleeping.store(false, std::memory_order_seq_cst);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_TIMEOUT) {
          return Stop("WaitForSingleObject failed (error " + std::to_string(GetLastError()) + ")");
        }
      }
      completion_->sleeping.store(false, std::memory_order_seq_cst);
      continue;
    }
    std::lock_guard<std::mutex> hold(completion_->lock);
    if (completion_->status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
      SetLastError(completion_->error);
      return false;
    }
    return true;
  }
}

bool WinHttpAsyncRequest::Send(DWORD totalLength) {
  if (Closed()) return false;
  if (!WinHttpSendRequest(request_.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, totalLength,
                          reinterpret_cast<DWORD_PTR>(completion_))) {
    return false;
  }
  return Await();
}

bool WinHttpAsyncRequest::Write(const void* data, DWORD size) {
  if (Closed()) return false;
  // WinHTTP may read the bytes after a stop left the step: they are its own copy.
  completion_->buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  if (!WinHttpWriteData(request_.Get(), completion_->buffer.data(), size, nullptr)) return false;
  return Await();
}

bool WinHttpAsyncRequest::ReceiveResponse() {
  if (Closed()) return false;
  if (!WinHttpReceiveResponse(request_.Get(), nullptr)) return false;
  return Await();
}

bool WinHttpAsyncRequest::QueryDataAvailable(DWORD& available) {
  available = 0;
  if (Closed()) return false;
  if (!WinHttpQueryDataAvailable(request_.Get(), nullptr)) return false;
  if (!Await()) return false;
  std::lock_guard<std::mutex> hold(completion_->lock);
  available = completion_->value;
  return true;
}

bool WinHttpAsyncRequest::Read(void* buffer, DWORD size, DWORD& read) {
  read = 0;
  if (Closed()) return false;
  // The piece lands in the completion's buffer, which a step left behind
  // may still write; the caller's buffer is filled only after it is complete.
  if (completion_->buffer.size() < size) completion_->buffer.resize(size);
  if (!WinHttpReadData(request_.Get(), completion_->buffer.data(), size, nullptr)) return false;
  if (!Await()) return false;
  {
    std::lock_guard<std::mutex> hold(completion_->lock);
    read = std::min(completion_->value, size);
  }
  std::memcpy(buffer, completion_->buffer.data(), read);
  received_ += read;
  pace_.Received(NowMs(), received_);
  return true;
}

}  // namespace kv::net
