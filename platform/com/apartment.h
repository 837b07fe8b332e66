// Apartments: a thread joins the component model with CoInitializeEx and leaves it with a
// balancing CoUninitialize. A single-threaded apartment owns a queue of calls: any thread
// may post to it, and only the owner runs them, when it drains the queue from its message
// loop. This is how a device thread hands events to the window's thread.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "hresult.h"
#include "types.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Joins the calling thread to an apartment: S_OK the first time, S_FALSE for a repeated call
// in the same mode (each one counts and needs its CoUninitialize), RPC_E_CHANGED_MODE for a
// call in the other mode (it does not count). reserved must be null.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// Balances one successful CoInitializeEx; the last one tears the apartment down: its queue
// is closed and calls still waiting in it are dropped without running.
void CoUninitialize();
// Whether the calling thread is in an apartment, and of which kind.
bool CoIsThreadInitialized();
bool CoIsThreadSingleThreaded();

class TApartment {
 public:
  using ExceptionHandler = std::function<void(std::exception_ptr)>;
  using Clock = std::chrono::steady_clock;

  TApartment(const TApartment&) = delete;
  TApartment& operator=(const TApartment&) = delete;
  ~TApartment();

  // The calling thread's single-threaded apartment; null on a thread that is not initialised
  // or is in the multithreaded apartment. The handle may be handed to any thread.
  static std::shared_ptr<TApartment> Current();

  // Queues a call for the owner thread. Safe from any thread; it takes a short lock and, when
  // the queue was empty, one write to the wake descriptor. False once the apartment is gone,
  // and for an empty function: the call is then destroyed at once, on the calling thread, so
  // what it captured is released there.
  bool Post(std::function<void()> call);

  // Runs, on the owner thread, the calls that were queued when it started, oldest first;
  // calls they post wait for the next drain, so a call that re-posts itself cannot starve the
  // loop. S_OK when it ran at least one call, S_FALSE when none was waiting,
  // RPC_E_WRONG_THREAD on any other thread (nothing runs). An exception escaping a call goes
  // to the exception handler and the remaining calls still run.
  HRESULT Drain();
  // The same, but it gives way once `slice` has passed (after the call running then): the
  // calls not yet run keep their place at the head of the queue and the wake descriptor
  // stays readable, so a message loop handles its input and painting and comes back.
  HRESULT Drain(Clock::duration slice);
  // Whether the slice of the drain running on this thread has passed; false outside a
  // drain and in a drain without a slice. A call that hands over many events at once asks
  // this to stop early and post the rest.
  bool SliceOver() const;

  // Readable while calls are waiting, unreadable once a drain has run them all. For a
  // message loop's socket notifier; only Drain reads it. Valid as long as this object lives.
  int WakeFd() const { return wakeFd_; }

  // Whether calls are waiting.
  bool HasPending() const;
  // False after the owner's last CoUninitialize (or the owner thread ended).
  bool IsAlive() const;
  bool IsOwnerThread() const;

  // Where exceptions escaping posted calls go; for the owner thread, which calls the handler
  // from Drain. An empty handler restores the default, which prints the exception to stderr.
  void SetExceptionHandler(ExceptionHandler handler);

 private:
  struct TQueue;
  friend struct TThreadState;
  friend HRESULT CoInitializeEx(void* reserved, DWORD coinit);
  friend void CoUninitialize();

  explicit TApartment(int wakeFd);
  static HRESULT Create(std::shared_ptr<TApartment>* out);
  void Shutdown();
  void HandleException(std::exception_ptr error);
  HRESULT DrainUntil(Clock::time_point sliceEnd);

  const int wakeFd_;
  std::unique_ptr<TQueue> queue_;
};

// The calling thread's single-threaded apartment (see TApartment::Current).
inline std::shared_ptr<TApartment> CoGetApartment() {
  return TApartment::Current();
}
