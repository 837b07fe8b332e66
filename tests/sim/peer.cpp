/*
 * The other end of the line for the simulator's tests: it opens a pty or a TCP connection on the
 * loopback address, sends bytes and collects what comes back. The descriptor is non-blocking, and
 * every wait goes through poll. Pump moves incoming bytes into received_, and the three read
 * methods call it until they have enough, time runs out or the other side ends.
 */
#include "peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Never negative, because poll takes a negative timeout as waiting without end.
milliseconds Left(steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
  return left.count() > 0 ? left : milliseconds(0);
}

}  // namespace

TPeer TPeer::OpenPty(const std::string& path) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail("opening " + path);
  }
  return TPeer(fd);
}

TPeer TPeer::ConnectTcp(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Fail("socket");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connects while the socket still blocks, so success or failure is known here; it is made
  // non-blocking afterwards.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    Fail("connecting to port " + std::to_string(port));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return TPeer(fd);
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
TPeer::TPeer(TPeer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      received_(std::move(other.received_)),
      ended_(other.ended_) {}

TPeer::~TPeer() {
  Close();
}

void TPeer::Close() {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
  }
}

void TPeer::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE. A pty is no socket
    // and answers ENOTSOCK, so write is used for it.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
      n = ::write(fd_, bytes.data(), bytes.size());
    }
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else {
      Fail("sending to the simulator");
    }
  }
}

// True only when bytes were added; a timeout, an interruption and the end all give false.
bool TPeer::Pump(milliseconds wait) {
  if (ended_) {
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
    return false;
  }
  char buffer[8192];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return false;
  }
  // Reached when read gives 0 or a lasting error. From then on Pump returns at once and the read
  // loops stop early.
  ended_ = true;
  return false;
}

// Returns all that has arrived, also what follows the needle, and returns it without the needle on
// a timeout, so callers check the text.
std::string TPeer::ReadUntil(std::string_view needle, milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  while (received_.find(needle) == std::string::npos && !ended_ && steady_clock::now() < deadline) {
    Pump(Left(deadline));
  }
  return std::exchange(received_, {});
}

std::string TPeer::ReadFor(milliseconds period) {
  auto deadline = steady_clock::now() + period;
  while (!ended_ && steady_clock::now() < deadline) {
    Pump(Left(deadline));
  }
  return std::exchange(received_, {});
}

// Keeps the surplus for the next read: with 10 bytes held and a count of 4, 6 stay in received_.
// On a timeout the result is shorter than count.
std::string TPeer::ReadBytes(std::size_t count, milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  while (received_.size() < count && !ended_ && steady_clock::now() < deadline) {
    Pump(Left(deadline));
  }
  std::string bytes = received_.substr(0, count);
  received_.erase(0, bytes.size());
  return bytes;
}
