#include "link/framer.h"

#include <utility>

namespace connector {

TFramer::TFramer(TFraming framing, std::size_t capacity)
    : framing_(std::move(framing)), capacity_(capacity < 1 ? 1 : capacity) {}

void TFramer::Feed(std::string_view bytes, Clock::time_point now, const TFrameSink& sink,
                   bool* overflowed) {
  if (bytes.empty()) {
    return;
  }
  last_ = now;
  std::size_t pos = pending_.empty() ? 0 : CompletePending(bytes, sink);
  if (pending_.empty()) {
    CutFrom(bytes, pos, sink);
  }
  if (pending_.size() >= capacity_) {
    sink(pending_);
    pending_.clear();
    searched_ = 0;
    if (overflowed != nullptr) {
      *overflowed = true;
    }
  }
}

std::size_t TFramer::CompletePending(std::string_view bytes, const TFrameSink& sink) {
  if (AtDelimiter()) {
    return CompletePendingAtDelimiter(bytes, sink);
  }
  const std::size_t need = FrameSize() - pending_.size();
  if (bytes.size() < need) {
    pending_.append(bytes);
    return bytes.size();
  }
  pending_.append(bytes.substr(0, need));
  sink(pending_);
  pending_.clear();
  return need;
}

std::size_t TFramer::CompletePendingAtDelimiter(std::string_view bytes, const TFrameSink& sink) {
  const std::string& d = framing_.delimiter;
  const std::size_t waiting = pending_.size();
  // A delimiter that starts in what waits ends in the first d.size() - 1 new bytes.
  const std::string probe = pending_.substr(searched_) + std::string(bytes.substr(0, d.size() - 1));
  std::size_t start = probe.find(d);
  if (start != std::string::npos) {
    start += searched_;
  } else if (std::size_t at = bytes.find(d); at != std::string_view::npos) {
    start = waiting + at;
  } else {
    pending_.append(bytes);
    searched_ = pending_.size() >= d.size() ? pending_.size() - d.size() + 1 : 0;
    return bytes.size();
  }
  const std::size_t end = start + d.size();  // in what waits and the new bytes together
  const std::size_t frame = framing_.includeDelimiter ? end : start;
  if (frame > waiting) {
    pending_.append(bytes.substr(0, frame - waiting));
  }
  sink(std::string_view(pending_).substr(0, frame));
  pending_.clear();
  searched_ = 0;
  return end - waiting;
}

void TFramer::CutFrom(std::string_view bytes, std::size_t pos, const TFrameSink& sink) {
  if (AtDelimiter()) {
    const std::string& d = framing_.delimiter;
    for (;;) {
      const std::size_t at = bytes.find(d, pos);
      if (at == std::string_view::npos) {
        break;
      }
      const std::size_t end = at + d.size();
      sink(bytes.substr(pos, (framing_.includeDelimiter ? end : at) - pos));
      pos = end;
    }
  } else {
    const std::size_t n = FrameSize();
    for (; bytes.size() - pos >= n; pos += n) {
      sink(bytes.substr(pos, n));
    }
  }
  KeepWaiting(bytes.substr(pos));
}

void TFramer::KeepWaiting(std::string_view rest) {
  pending_.assign(rest);
  const std::size_t d = framing_.delimiter.size();
  searched_ = pending_.size() >= d ? pending_.size() - d + 1 : 0;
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
  return std::exchange(pending_, std::string());
}

}  // namespace connector
