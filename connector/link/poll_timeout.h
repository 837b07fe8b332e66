// The time-out for poll() that ends at a deadline.
#pragma once

#include <chrono>
#include <optional>

namespace connector {

// Milliseconds until the deadline, rounded up; 0 once it has passed, -1 (no time-out)
// without one.
inline int TimeoutUntil(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) {
    return -1;
  }
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace connector
