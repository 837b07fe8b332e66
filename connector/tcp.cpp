#include "tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "error.h"

namespace connector {

namespace {

using Clock = std::chrono::steady_clock;

// Frees the resolver's list however ResolveTcp is left, also when growing the vector throws.
struct TAddrInfoFree {
  void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};
using TAddrInfo = std::unique_ptr<addrinfo, TAddrInfoFree>;

TAddrInfo Resolve(const std::string& host, const std::string& service, bool passive,
                  const std::string& subject) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* found = nullptr;
  std::string bare = BareHost(host);
  int rc = getaddrinfo(bare.empty() ? nullptr : bare.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    throw TConnectorError(TErrorKind::Resolve, rc, subject);
  }
  return TAddrInfo(found);
}

void NoDelay(int fd) {
  int one = 1;
  // Small command frames should go out at once; failure only costs latency.
  (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::string AddressText(const sockaddr* sa) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (sa->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (sa->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    port = ntohs(in6->sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return "?";
}

}  // namespace

// The size test keeps a lone bracket from counting as both ends. "[::1]" becomes "::1"; a name
// without brackets is returned as it is.
std::string BareHost(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// Brackets are removed first so they are not doubled: "::1" and "[::1]" with service 5000 both
// give "[::1]:5000".
std::string EndpointText(const std::string& host, const std::string& service) {
  std::string bare = BareHost(host);
  if (bare.find(':') != std::string::npos) {
    return "[" + bare + "]:" + service;
  }
  return bare + ":" + service;
}

TFd ConnectTcp(const std::string& host, const std::string& service, int timeoutMs,
               const std::string& subject) {
  TAddrInfo addresses = Resolve(host, service, false, subject);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int lastErr = 0;
  bool timedOut = false;
  for (addrinfo* ai = addresses.get(); ai != nullptr; ai = ai->ai_next) {
    TFd fd(
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
    if (!fd.Valid()) {
      lastErr = errno;
      continue;
    }
    if (::connect(fd.Get(), ai->ai_addr, ai->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        lastErr = errno;
        continue;
      }
      int ready = 0;
      for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
          break;
        }
        pollfd p{fd.Get(), POLLOUT, 0};
        ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready >= 0 || errno != EINTR) {
          break;
        }
      }
      if (ready <= 0) {
        timedOut = true;
        break;
      }
      int soError = 0;
      socklen_t len = sizeof soError;
      if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
        soError = errno;
      }
      if (soError != 0) {
        lastErr = soError;
        continue;
      }
    }
    NoDelay(fd.Get());
    return fd;
  }
  if (timedOut) {
    throw TConnectorError(TErrorKind::ConnectTimeout, ETIMEDOUT, subject,
                          std::to_string(timeoutMs));
  }
  throw TConnectorError(TErrorKind::Connect, lastErr, subject);
}

TFd ListenTcp(const std::string& host, const std::string& service, const std::string& subject) {
  TAddrInfo addresses = Resolve(host.empty() ? "127.0.0.1" : host, service, true, subject);
  int lastErr = 0;
  TErrorKind lastKind = TErrorKind::Bind;
  for (addrinfo* ai = addresses.get(); ai != nullptr; ai = ai->ai_next) {
    TFd fd(
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
    if (!fd.Valid()) {
      lastErr = errno;
      lastKind = TErrorKind::Socket;
      continue;
    }
    int one = 1;
    (void)setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.Get(), ai->ai_addr, ai->ai_addrlen) != 0) {
      lastErr = errno;
      lastKind = TErrorKind::Bind;
      continue;
    }
    if (::listen(fd.Get(), 1) != 0) {
      lastErr = errno;
      lastKind = TErrorKind::Listen;
      continue;
    }
    return fd;
  }
  throw TConnectorError(lastKind, lastErr, subject);
}

TFd AcceptPeer(int listenFd, const std::string& subject) {
  // Linux does not pass the listener's non-blocking flag on to an accepted socket, so it is asked
  // for here.
  TFd peer(::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!peer.Valid()) {
    // A peer that gave up between poll and accept leaves nothing to take.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      return TFd();
    }
    ThrowErrno(TErrorKind::Accept, subject);
  }
  NoDelay(peer.Get());
  return peer;
}

std::string LocalAddressText(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    return "?";
  }
  return AddressText(reinterpret_cast<sockaddr*>(&ss));
}

int LocalPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    return -1;
  }
  if (ss.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
  if (ss.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  }
  return -1;
}

}  // namespace connector
