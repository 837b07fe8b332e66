/*
 * Wraps a Linux timerfd so that a poll loop can wait for time as it does for bytes. Start() and
 * Once() both set the one timer through Arm(), so each replaces what the other had set.
 */
#include "interval_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "sys_error.h"

TIntervalTimer::TIntervalTimer(int periodMs)
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), periodMs_(periodMs) {
  if (!fd_.Valid()) {
    throw TSysError("creating a timer");
  }
}

void TIntervalTimer::Arm(int ms, bool periodic) {
  itimerspec timer{};
  // 1500 ms becomes 1 s and 500,000,000 ns, as tv_nsec must stay below one second. A time of zero
  // disarms the timer, which is how Stop() works.
  timer.it_value.tv_sec = ms / 1000;
  timer.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  if (periodic) {
    timer.it_interval = timer.it_value;
  }
  if (::timerfd_settime(fd_.Get(), 0, &timer, nullptr) != 0) {
    throw TSysError("setting the timer");
  }
}

void TIntervalTimer::Start() {
  if (periodMs_ > 0) {
    Arm(periodMs_, true);
  }
}

void TIntervalTimer::Once(int ms) {
  Arm(ms, false);
}

void TIntervalTimer::Stop() {
  Arm(0, false);
}

bool TIntervalTimer::Expired() {
  std::uint64_t count = 0;
  // Reading resets the kernel's count of expirations. The descriptor is non-blocking, so with none
  // pending the read fails and the result is false.
  return ::read(fd_.Get(), &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}
