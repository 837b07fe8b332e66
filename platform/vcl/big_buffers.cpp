#include "vcl/big_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace {

// Makes ranges of pages present, one after the other, on a thread of its own. Requests are
// advice: when it falls behind, the oldest ones go, and the writer faults them in itself.
class TPageWarmer {
 public:
  // Never destroyed: a buffer may still grow while other objects are destroyed at exit.
  static TPageWarmer& Instance() {
    static auto* warmer = new TPageWarmer;
    return *warmer;
  }

  void Request(std::uintptr_t first, std::uintptr_t last) {
    {
      std::lock_guard lock(mutex_);
      if (!Started()) {
        return;
      }
      if (pending_.size() >= kMaxPending) {
        pending_.pop_front();
      }
      pending_.emplace_back(first, last);
    }
    wake_.notify_one();
  }

 private:
  static constexpr std::size_t kMaxPending = 16;

  // Starts the thread the first time; without one the writer keeps its faults.
  bool Started() {
    if (!started_ && !failed_) {
      try {
        std::thread([this] { Run(); }).detach();
        started_ = true;
      } catch (const std::system_error&) {
        failed_ = true;
      }
    }
    return started_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pending_.empty(); });
      const auto [first, last] = pending_.front();
      pending_.pop_front();
      lock.unlock();
      // Refused by older kernels, or because the buffer has gone meanwhile: either way
      // nothing changes but who takes the faults. Populating never changes content.
      (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uintptr_t, std::uintptr_t>> pending_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

void WarmAhead(const void* data, std::size_t oldBytes, std::size_t newBytes,
               std::size_t capacityBytes) {
  const std::size_t step = newBytes / kWarmStepBytes;
  if (step == 0 || step == oldBytes / kWarmStepBytes) {
    return;
  }
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages inside the buffer's capacity only.
  const std::uintptr_t first = (base + (step + 1) * kWarmStepBytes + page - 1) & ~(page - 1);
  const std::uintptr_t last =
      (base + std::min(capacityBytes, (step + 2) * kWarmStepBytes)) & ~(page - 1);
  if (first < last) {
    TPageWarmer::Instance().Request(first, last);
  }
}
