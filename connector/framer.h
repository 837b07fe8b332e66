// Cuts received bytes into the frames that OnData delivers while listening: at each
// delimiter (with or without it), else every NoOfBytes bytes; and, unless the time-out is
// infinite, whatever has waited once the line has been quiet for Timeout milliseconds.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "settings.h"

namespace connector {

class TFramer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TFramer(TFraming framing, std::size_t capacity);

  // Takes newly received bytes at time `now`; returns the frames they complete, in order.
  // When the bytes waiting reach the capacity without completing a frame, they are handed
  // over as a frame of their own and `overflowed` is set.
  std::vector<std::string> Feed(std::string_view bytes, Clock::time_point now,
                                bool* overflowed = nullptr);
  // When the quiet time-out ends, if bytes are waiting and the time-out is finite.
  std::optional<Clock::time_point> Deadline() const;
  // The waiting bytes if the quiet time-out has ended by `now`.
  std::optional<std::string> Expire(Clock::time_point now);
  // Everything that waits, for the end of listening; empty when nothing does.
  std::string Flush();
  std::size_t Pending() const { return pending_.size(); }
  const TFraming& Framing() const { return framing_; }

 private:
  TFraming framing_;
  std::size_t capacity_;
  std::string pending_;
  std::size_t searched_ = 0;  // pending_ before this has no delimiter start
  Clock::time_point last_{};
};

}  // namespace connector
