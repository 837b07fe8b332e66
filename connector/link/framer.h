// Cuts received bytes into the frames that OnData delivers while listening: at each
// delimiter (with or without it), else every NoOfBytes bytes; and, unless the time-out is
// infinite, whatever has waited once the line has been quiet for Timeout milliseconds.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace connector {

class TFramer {
 public:
  using Clock = std::chrono::steady_clock;
  // Receives each frame as it is cut; the view is valid only during the call.
  using TFrameSink = std::function<void(std::string_view frame)>;

  explicit TFramer(TFraming framing, std::size_t capacity);

  // Takes newly received bytes at time `now` and hands the frames they complete to `sink`,
  // in order. A frame that lies wholly in `bytes` is handed over from there, without a
  // copy; only the start of a frame that the next bytes complete waits in the framer.
  // When the bytes waiting reach the capacity without completing a frame, they are handed
  // over as a frame of their own and `overflowed` is set.
  void Feed(std::string_view bytes, Clock::time_point now, const TFrameSink& sink,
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
  // Whether frames end at the delimiter; else they are FrameSize() bytes long.
  bool AtDelimiter() const { return framing_.useDelimiter && !framing_.delimiter.empty(); }
  std::size_t FrameSize() const { return framing_.noOfBytes < 1 ? 1 : framing_.noOfBytes; }
  // Completes the frame that waits with the first bytes of `bytes`, if they complete it;
  // returns how many of them it took (all of them when the frame goes on waiting).
  std::size_t CompletePending(std::string_view bytes, const TFrameSink& sink);
  std::size_t CompletePendingAtDelimiter(std::string_view bytes, const TFrameSink& sink);
  // Cuts the frames that lie wholly in `bytes` from `pos` on; keeps the rest waiting.
  void CutFrom(std::string_view bytes, std::size_t pos, const TFrameSink& sink);
  void KeepWaiting(std::string_view rest);

  TFraming framing_;
  std::size_t capacity_;
  std::string pending_;
  std::size_t searched_ = 0;  // pending_ before this has no delimiter start
  Clock::time_point last_{};
};

}  // namespace connector
