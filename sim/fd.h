// Owns one file descriptor and closes it at the end of its scope.
#pragma once

#include <unistd.h>

#include <utility>

class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TFd& operator=(TFd other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~TFd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset() { *this = TFd(); }

 private:
  int fd_ = -1;
};
