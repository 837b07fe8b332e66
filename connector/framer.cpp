#include "framer.h"

#include <utility>

namespace connector {

TFramer::TFramer(TFraming framing, std::size_t capacity)
    : framing_(std::move(framing)), capacity_(capacity < 1 ? 1 : capacity) {}

std::vector<std::string> TFramer::Feed(std::string_view bytes, Clock::time_point now,
                                       bool* overflowed) {
  std::vector<std::string> frames;
  if (bytes.empty()) {
    return frames;
  }
  last_ = now;
  pending_.append(bytes);
  if (framing_.useDelimiter && !framing_.delimiter.empty()) {
    const std::string& d = framing_.delimiter;
    for (;;) {
      size_t at = pending_.find(d, searched_);
      if (at == std::string::npos) {
        searched_ = pending_.size() >= d.size() ? pending_.size() - d.size() + 1 : 0;
        break;
      }
      size_t end = at + d.size();
      frames.push_back(pending_.substr(0, framing_.includeDelimiter ? end : at));
      pending_.erase(0, end);
      searched_ = 0;
    }
  } else {
    size_t n = framing_.noOfBytes < 1 ? 1 : framing_.noOfBytes;
    size_t taken = 0;
    while (pending_.size() - taken >= n) {
      frames.push_back(pending_.substr(taken, n));
      taken += n;
    }
    pending_.erase(0, taken);
  }
  if (pending_.size() >= capacity_) {
    frames.push_back(std::move(pending_));
    pending_.clear();
    searched_ = 0;
    if (overflowed != nullptr) {
      *overflowed = true;
    }
  }
  return frames;
}

std::optional<TFramer::Clock::time_point> TFramer::Deadline() const {
  if (pending_.empty() || framing_.infinite) {
    return std::nullopt;
  }
  return last_ + std::chrono::milliseconds(framing_.quietMs);
}

std::optional<std::string> TFramer::Expire(Clock::time_point now) {
  auto deadline = Deadline();
  if (!deadline || now < *deadline) {
    return std::nullopt;
  }
  return Flush();
}

std::string TFramer::Flush() {
  searched_ = 0;
  // exchange leaves pending_ empty for certain, which a plain move of a string would not promise.
  return std::exchange(pending_, std::string());
}

}  // namespace connector
