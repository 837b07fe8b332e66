#include "link/receive_buffer.h"

#include <algorithm>

namespace connector {

bool TReceiveBuffer::Append(std::string_view bytes) {
  // Taken bytes are dropped from the front once they are half of the storage, so that the
  // storage stays within twice the capacity without moving bytes on every take.
  if (head_ > 0 && head_ >= bytes_.size() / 2) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
  bytes_.append(bytes);
  if (Full() && !fullReported_) {
    fullReported_ = true;
    return true;
  }
  return false;
}

std::string TReceiveBuffer::Take(std::size_t count) {
  std::size_t take = std::min(count, Size());
  std::string bytes = bytes_.substr(head_, take);
  head_ += take;
  if (head_ == bytes_.size()) {
    bytes_.clear();
    head_ = 0;
  }
  if (!Full()) {
    fullReported_ = false;
  }
  return bytes;
}

void TReceiveBuffer::Clear() {
  bytes_.clear();
  head_ = 0;
  fullReported_ = false;
}

}  // namespace connector
