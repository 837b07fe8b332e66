#include "apartment.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

struct TApartment::TQueue {
  const std::thread::id owner = std::this_thread::get_id();

  mutable std::mutex mutex;
  std::deque<std::function<void()>> posted;  // guarded by mutex
  bool alive = true;                         // guarded by mutex
  bool signalled = false;  // the wake descriptor is written for what is posted; guarded

  // Taken from `posted` by a drain and not yet run. Owner thread only. A drain started
  // inside a posted call continues from here, which keeps the order first in, first out.
  std::deque<std::function<void()>> ready;
  // When the drain running now gives way; max() outside a drain or without a slice.
  // Owner thread only.
  Clock::time_point sliceEnd = Clock::time_point::max();

  std::mutex handlerMutex;
  ExceptionHandler handler;  // guarded by handlerMutex
};

// What CoInitializeEx recorded for the calling thread. A thread that ends without its last
// CoUninitialize still closes its apartment, so posts to it stop being accepted.
struct TThreadState {
  int count = 0;
  DWORD mode = COINIT_MULTITHREADED;
  std::shared_ptr<TApartment> apartment;

  ~TThreadState() {
    count = 0;
    if (std::shared_ptr<TApartment> closing = std::move(apartment)) {
      closing->Shutdown();
    }
  }
};

namespace {

thread_local TThreadState tThread;

void ClearWake(int fd) {
  std::uint64_t value = 0;
  // EAGAIN means it was already clear; nothing else can fail on a valid eventfd.
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

void SetWake(int fd) {
  std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void PrintException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornic-com: exception in a posted call: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vornic-com: unknown exception in a posted call\n");
  }
}

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
  if (reserved != nullptr) {
    return E_INVALIDARG;
  }
  DWORD mode = coinit & COINIT_APARTMENTTHREADED;
  if (tThread.count > 0) {
    if (mode != tThread.mode) {
      return RPC_E_CHANGED_MODE;
    }
    ++tThread.count;
    return S_FALSE;
  }
  if (mode == COINIT_APARTMENTTHREADED) {
    HRESULT hr = TApartment::Create(&tThread.apartment);
    if (FAILED(hr)) {
      return hr;
    }
  }
  tThread.mode = mode;
  tThread.count = 1;
  return S_OK;
}

void CoUninitialize() {
  if (tThread.count == 0 || --tThread.count > 0) {
    return;
  }
  // Moved out first: calls dropped by the shutdown may run code that asks for the
  // apartment, and must find the thread already uninitialised.
  std::shared_ptr<TApartment> apartment = std::move(tThread.apartment);
  if (apartment != nullptr) {
    apartment->Shutdown();
  }
}

bool CoIsThreadInitialized() {
  return tThread.count > 0;
}

bool CoIsThreadSingleThreaded() {
  return tThread.count > 0 && tThread.mode == COINIT_APARTMENTTHREADED;
}

TApartment::TApartment(int wakeFd) : wakeFd_(wakeFd), queue_(std::make_unique<TQueue>()) {}

TApartment::~TApartment() {
  ::close(wakeFd_);
}

HRESULT TApartment::Create(std::shared_ptr<TApartment>* out) {
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    return HResultFromErrno(errno);
  }
  try {
    out->reset(new TApartment(fd));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

std::shared_ptr<TApartment> TApartment::Current() {
  return tThread.count > 0 ? tThread.apartment : nullptr;
}

bool TApartment::Post(std::function<void()> call) {
  if (!call) {
    return false;
  }
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->alive) {
      return false;
    }
    queue_->posted.push_back(std::move(call));
    if (std::exchange(queue_->signalled, true)) {
      return true;
    }
  }
  // Written after the lock, so that the owner, woken, does not wait for it. A drain that
  // took the call meanwhile leaves the descriptor readable over an empty queue, which the
  // next drain clears; one after it finds the call, as every drain clears first.
  SetWake(wakeFd_);
  return true;
}

HRESULT TApartment::Drain() {
  return DrainUntil(Clock::time_point::max());
}

HRESULT TApartment::Drain(Clock::duration slice) {
  return DrainUntil(Clock::now() + slice);
}

bool TApartment::SliceOver() const {
  return IsOwnerThread() && queue_->sliceEnd != Clock::time_point::max() &&
         Clock::now() >= queue_->sliceEnd;
}

HRESULT TApartment::DrainUntil(Clock::time_point sliceEnd) {
  if (!IsOwnerThread()) {
    return RPC_E_WRONG_THREAD;
  }
  // Cleared before the calls are taken: a post after this either is taken below or, with
  // `signalled` reset, writes the descriptor again.
  ClearWake(wakeFd_);
  {
    std::lock_guard lock(queue_->mutex);
    for (auto& call : queue_->posted) {
      queue_->ready.push_back(std::move(call));
    }
    queue_->posted.clear();
    queue_->signalled = false;
  }
  size_t budget = queue_->ready.size();
  if (budget == 0) {
    return S_FALSE;
  }
  // A drain inside a call (a modal loop) keeps to its own slice, then the outer one's.
  const Clock::time_point outerEnd = std::exchange(queue_->sliceEnd, sliceEnd);
  bool gaveWay = false;
  // `ready` may shrink under us: a call may drain again, or uninitialise the apartment.
  for (; budget > 0 && !queue_->ready.empty(); --budget) {
    std::function<void()> call = std::move(queue_->ready.front());
    queue_->ready.pop_front();
    try {
      call();
    } catch (...) {
      HandleException(std::current_exception());
    }
    if (sliceEnd != Clock::time_point::max() && Clock::now() >= sliceEnd) {
      gaveWay = true;
      break;
    }
  }
  queue_->sliceEnd = outerEnd;
  if (gaveWay && !queue_->ready.empty()) {
    // Readable again, so that the loop comes back for the rest after its other work.
    std::lock_guard lock(queue_->mutex);
    if (queue_->alive && !queue_->signalled) {
      queue_->signalled = true;
      SetWake(wakeFd_);
    }
  }
  return S_OK;
}

bool TApartment::HasPending() const {
  std::lock_guard lock(queue_->mutex);
  return !queue_->posted.empty() || (IsOwnerThread() && !queue_->ready.empty());
}

bool TApartment::IsAlive() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->alive;
}

bool TApartment::IsOwnerThread() const {
  return std::this_thread::get_id() == queue_->owner;
}

void TApartment::SetExceptionHandler(ExceptionHandler handler) {
  std::lock_guard lock(queue_->handlerMutex);
  queue_->handler = std::move(handler);
}

void TApartment::HandleException(std::exception_ptr error) {
  ExceptionHandler handler;
  {
    std::lock_guard lock(queue_->handlerMutex);
    handler = queue_->handler;
  }
  if (!handler) {
    PrintException(error);
    return;
  }
  try {
    handler(error);
  } catch (...) {
    // The handler failed too; the loop must still go on.
    PrintException(std::current_exception());
  }
}

void TApartment::Shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->alive = false;
    dropped.swap(queue_->posted);
    if (queue_->signalled) {
      queue_->signalled = false;
      ClearWake(wakeFd_);
    }
  }
  for (auto& call : queue_->ready) {
    dropped.push_back(std::move(call));
  }
  queue_->ready.clear();
  // Destroyed outside the lock: what the calls captured may post or release objects.
}
