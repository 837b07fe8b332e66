// The lines the benchmarks send over: a pty pair in raw mode (the tests' TPtyPair), a
// loopback TCP listener, a sender that floods one end from a thread of its own, and the raw
// reader every figure is measured against: poll() and read() until the bytes are in.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "posix/fd.h"
#include "support/pty_pair.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);

// A loopback listener on a free port, and the connections made to it.
class TLoopback {
 public:
  TLoopback();
  int Port() const { return port_; }
  // A plain client connected to the listener.
  TFd Connect() const;
  // The next peer that connected.
  TFd Accept() const;

 private:
  TFd listener_;
  int port_ = 0;
};

// The frame a sender repeats: `size` letters, the last one '\n' when `line`.
std::string Frame(std::size_t size, bool line);

// Writes `total` bytes of `frame` repeated to fd from a thread of its own, `piece` bytes per
// write whatever the frames, blocking while the line is full. Joins on destruction.
class TSender {
 public:
  TSender(int fd, const std::string& frame, std::size_t piece, std::size_t total);
  TSender(const TSender&) = delete;
  TSender& operator=(const TSender&) = delete;
  ~TSender();

 private:
  std::thread thread_;
};

// Reads until `total` bytes have come (or the line ends); the bytes read.
std::size_t ReadRaw(int fd, std::size_t total);

// How long the raw reader takes for what a TSender sends through a fresh pty.
double RawPtySeconds(const std::string& frame, std::size_t piece, std::size_t total);
// The same through a fresh loopback connection.
double RawTcpSeconds(const std::string& frame, std::size_t piece, std::size_t total);

// The process's resident memory now, and at its peak, in bytes (from /proc/self/status).
std::size_t ResidentBytes();
std::size_t PeakResidentBytes();

}  // namespace bench
