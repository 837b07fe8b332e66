/*
 * Provides the lines and raw readers that timings are compared with, plus the process's memory
 * figures. RawPtySeconds and RawTcpSeconds build a fresh line, start a TSender thread on one end
 * and run ReadRaw on the other. Both sides must be given the same total, since that count is what
 * ends the transfer. Setup calls that fail throw, and so does a transfer that comes up short.
 */
#include "links.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

std::size_t StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) {
      // stoul skips the blanks after the colon and stops before the unit: 1234 kB gives 1263616
      // bytes.
      return std::stoul(line.substr(length + 1)) * 1024;  // "VmRSS:   1234 kB"
    }
  }
  return 0;
}

}  // namespace

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

TLoopback::TLoopback() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (!listener_.Valid()) {
    Fail("socket");
  }
  // Port 0 lets the kernel pick a free port; getsockname then reads back which one.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.Get(), 4) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("loopback listener");
  }
  port_ = ntohs(address.sin_port);
}

// The kernel completes the handshake from the listen backlog, so one thread can call Connect and
// then Accept.
TFd TLoopback::Connect() const {
  TFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = LoopbackAddress(port_);
  if (!client.Valid() ||
      ::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Fail("connect");
  }
  return client;
}

TFd TLoopback::Accept() const {
  TFd peer(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer.Valid()) {
    Fail("accept");
  }
  // As the control sets it on its side: each write leaves at once.
  const int one = 1;
  ::setsockopt(peer.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return peer;
}

std::string Frame(std::size_t size, bool line) {
  std::string frame(size, 'x');
  for (std::size_t i = 0; i < size; ++i) {
    frame[i] = static_cast<char>('a' + i % 26);
  }
  if (line) {
    // Replaces the last letter, so the length stays the same; size must be at least 1 here.
    frame.back() = '\n';
  }
  return frame;
}

TSender::TSender(int fd, const std::string& frame, std::size_t piece, std::size_t total) {
  // The frames repeated far enough that a piece may start at any offset within a frame.
  std::string stream;
  // A write starts at most frame - 1 bytes in. With a frame of 100 and a piece of 4096, 42 copies
  // make 4200 bytes, and the furthest write ends at 4195. The frame must not be empty, or this
  // loop would never end.
  while (stream.size() < piece + frame.size()) {
    stream += frame;
  }
  // The thread owns its copy of the stream but borrows fd, which has to stay open until the
  // destructor has joined.
  thread_ = std::thread([fd, stream = std::move(stream), frame = frame.size(), piece, total] {
    std::size_t sent = 0;
    while (sent < total) {
      const std::size_t size = std::min(piece, total - sent);
      // sent % frame keeps the pattern in step after any write: 4096 bytes sent of 100-byte frames
      // resume at offset 96.
      const ssize_t n = ::write(fd, stream.data() + sent % frame, size);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        std::perror("bench: sending");
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  });
}

TSender::~TSender() {
  thread_.join();
}

std::size_t ReadRaw(int fd, std::size_t total) {
  std::vector<char> buffer(64 * 1024);
  std::size_t got = 0;
  while (got < total) {
    pollfd p{fd, POLLIN, 0};
    // Five silent seconds end the read, and the caller sees a count below total.
    if (::poll(&p, 1, 5000) <= 0) {
      break;
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

double RawPtySeconds(const std::string& frame, std::size_t piece, std::size_t total) {
  TPtyPair pty;
  const auto start = Clock::now();
  std::size_t got = 0;
  {
    // The block joins the sender before the clock is read, so the time covers both threads.
    TSender sender(pty.master.Get(), frame, piece, total);
    got = ReadRaw(pty.slave.Get(), total);
  }
  const double seconds = Seconds(Clock::now() - start);
  if (got != total) {
    throw std::runtime_error("the raw reader got " + std::to_string(got) + " of " +
                             std::to_string(total) + " bytes");
  }
  return seconds;
}

double RawTcpSeconds(const std::string& frame, std::size_t piece, std::size_t total) {
  TLoopback loopback;
  TFd client = loopback.Connect();
  TFd peer = loopback.Accept();
  const auto start = Clock::now();
  std::size_t got = 0;
  {
    // Sends from the accepted side, where Accept has asked for TCP_NODELAY.
    TSender sender(peer.Get(), frame, piece, total);
    got = ReadRaw(client.Get(), total);
  }
  const double seconds = Seconds(Clock::now() - start);
  if (got != total) {
    throw std::runtime_error("the raw reader got " + std::to_string(got) + " of " +
                             std::to_string(total) + " bytes");
  }
  return seconds;
}

std::size_t ResidentBytes() {
  return StatusField("VmRSS:");
}

std::size_t PeakResidentBytes() {
  return StatusField("VmHWM:");
}

}  // namespace bench
