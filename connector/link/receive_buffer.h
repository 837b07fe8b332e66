// The received bytes that wait for Read, up to a capacity. At the capacity the I/O thread
// stops reading, so the kernel's buffer and the line's handshake hold the rest back. Not
// synchronised: the connection guards it with its lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace connector {

class TReceiveBuffer {
 public:
  explicit TReceiveBuffer(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  std::size_t Capacity() const { return capacity_; }
  std::size_t Size() const { return bytes_.size() - head_; }
  bool Empty() const { return Size() == 0; }
  bool Full() const { return Size() >= capacity_; }
  // How many more bytes it takes.
  std::size_t Room() const { return Full() ? 0 : capacity_ - Size(); }

  // Appends what was read (at most Room()). True when this filled it for the first time
  // since it last had room, so that a full buffer is reported once.
  bool Append(std::string_view bytes);
  // Up to `count` of the oldest bytes.
  std::string Take(std::size_t count);
  void Clear();

 private:
  std::size_t capacity_;
  std::string bytes_;
  std::size_t head_ = 0;  // bytes_ before head_ were taken
  bool fullReported_ = false;
};

}  // namespace connector
