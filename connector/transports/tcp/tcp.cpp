/*
 * Makes outgoing and incoming TCP connections on non-blocking sockets. For dialling, ResolveTcp
 * turns a name into a list of addresses and TTcpDial::Step tries them one by one under a single
 * deadline; ConnectTcp polls and repeats Step until it returns a socket or throws. For listening,
 * ListenTcp keeps the first address that can be bound, AcceptPeer takes a connection from it, and
 * PauseListening and ResumeListening switch the same bound socket off and on.
 */
#include "transports/tcp/tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "link/poll_timeout.h"
#include "texts/error.h"

namespace connector {

namespace {

using Clock = std::chrono::steady_clock;

struct TAddrInfoFree {
  void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};
using TAddrInfo = std::unique_ptr<addrinfo, TAddrInfoFree>;

void NoDelay(int fd) {
  int one = 1;
  // Small command frames should go out at once; failure only costs latency.
  (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Where an IPv4 or IPv6 address keeps its port (in network order).
in_port_t* PortOf(sockaddr_storage& ss) {
  // The pointer leads into ss, so it can be used to read or change the port while ss lives. Other
  // families give null, which callers must check.
  if (ss.ss_family == AF_INET) {
    return &reinterpret_cast<sockaddr_in*>(&ss)->sin_port;
  }
  if (ss.ss_family == AF_INET6) {
    return &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port;
  }
  return nullptr;
}

std::string AddressText(const sockaddr* sa) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (sa->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (sa->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    // The brackets keep the colons of the address apart from the one before the port, as in
    // [::1]:8080.
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return "?";
}

// Both flags are set as the socket is made: connect then returns without waiting, and no program
// started meanwhile inherits the descriptor.
TFd NewSocket(const TSocketAddress& a) {
  return TFd(::socket(a.family, a.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol));
}

// A socket bound to `a` and listening, or an invalid TFd with the failing step and errno.
TFd BindAndListen(const TSocketAddress& a, TErrorKind* kind, int* err) {
  TFd fd = NewSocket(a);
  if (!fd.Valid()) {
    *kind = TErrorKind::Socket;
    *err = errno;
    return fd;
  }
  // Lets a port be bound again while old connections on it are still in TIME_WAIT.
  int one = 1;
  (void)setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // On failure errno is stored before the return, since closing fd on the way out may change it.
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0) {
    *kind = TErrorKind::Bind;
    *err = errno;
    return TFd();
  }
  if (::listen(fd.Get(), 1) != 0) {
    *kind = TErrorKind::Listen;
    *err = errno;
    return TFd();
  }
  return fd;
}

// A listener on any free port, bound again to that port by number: the kernel gives an
// automatically chosen port up when listening pauses, a port bound by number it keeps.
TFd ListenOnFreePort(TSocketAddress a, TErrorKind* kind, int* err) {
  // With port 0 the probe may get 40001, for example; it is closed and 40001 is bound by number.
  for (int attempt = 0; attempt < 3; ++attempt) {
    TFd probe = BindAndListen(a, kind, err);
    if (!probe.Valid()) {
      return probe;
    }
    TSocketAddress bound = a;
    socklen_t len = sizeof bound.address;
    if (::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&bound.address), &len) != 0) {
      *kind = TErrorKind::Bind;
      *err = errno;
      return TFd();
    }
    // The probe must let go of the port first, or it would itself make the second bind fail with
    // EADDRINUSE.
    probe.Reset();
    TFd fd = BindAndListen(bound, kind, err);
    if (fd.Valid() || *err != EADDRINUSE) {
      return fd;
    }
    // Another program took the port in between: take another.
  }
  // After three lost races kind and err still tell of the last EADDRINUSE.
  return TFd();
}

}  // namespace

std::string BareHost(const std::string& host) {
  // The size is tested first because front and back need a string that is not empty. "[::1]" has 5
  // characters, so 3 are kept from index 1: "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

std::string EndpointText(const std::string& host, const std::string& service) {
  std::string bare = BareHost(host);
  // A colon in the bare host marks an IPv6 address. Brackets were stripped before, so "::1" and
  // "[::1]" both give "[::1]:80" for service 80.
  if (bare.find(':') != std::string::npos) {
    return "[" + bare + "]:" + service;
  }
  return bare + ":" + service;
}

std::vector<TSocketAddress> ResolveTcp(const std::string& host, const std::string& service,
                                       bool passive, const std::string& subject) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  // An empty host to listen on means this machine only. A null host with AI_PASSIVE would stand
  // for all interfaces.
  std::string bare = BareHost(passive && host.empty() ? "127.0.0.1" : host);
  addrinfo* found = nullptr;
  int rc = getaddrinfo(bare.empty() ? nullptr : bare.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    // rc is a getaddrinfo code (EAI_*), not an errno value.
    throw TConnectorError(TErrorKind::Resolve, rc, subject);
  }
  TAddrInfo list(found);
  std::vector<TSocketAddress> addresses;
  for (addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) {
      continue;
    }
    TSocketAddress a;
    a.family = ai->ai_family;
    a.socktype = ai->ai_socktype;
    a.protocol = ai->ai_protocol;
    // Copied by value, because the list is freed on return.
    std::memcpy(&a.address, ai->ai_addr, ai->ai_addrlen);
    a.length = ai->ai_addrlen;
    addresses.push_back(a);
  }
  return addresses;
}

// The deadline is fixed here, so the time-out covers all addresses together and not each one.
TTcpDial::TTcpDial(std::vector<TSocketAddress> addresses, int timeoutMs, std::string subject)
    : addresses_(std::move(addresses)),
      timeoutMs_(timeoutMs),
      deadline_(Clock::now() + std::chrono::milliseconds(timeoutMs)),
      subject_(std::move(subject)) {}

// Returns a valid socket once connected and an invalid one while an attempt is under way; throws
// when the time is up or no address is left. After an invalid result the caller waits for Fd to
// become writable or for Deadline, then calls again.
TFd TTcpDial::Step() {
  if (fd_.Valid()) {
    pollfd p{fd_.Get(), POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) {
      if (Clock::now() < deadline_) {
        return TFd();  // woken early: still connecting
      }
      throw TConnectorError(TErrorKind::ConnectTimeout, ETIMEDOUT, subject_,
                            std::to_string(timeoutMs_));
    }
    // Writable only says that the attempt has ended; the pending error says how. After a failure
    // the loop below goes on with the next address.
    if (int err = PendingError(fd_.Get()); err != 0) {
      lastErr_ = err;
      fd_.Reset();
    } else {
      NoDelay(fd_.Get());
      return std::move(fd_);
    }
  }
  while (next_ < addresses_.size()) {
    // next_ moves on before the attempt, so no later Step tries this address again.
    const TSocketAddress& a = addresses_[next_++];
    TFd fd = NewSocket(a);
    if (!fd.Valid()) {
      lastErr_ = errno;
      continue;
    }
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
      NoDelay(fd.Get());
      return fd;
    }
    if (errno != EINPROGRESS) {
      lastErr_ = errno;
      continue;
    }
    // The attempt goes on in the background; keeping the socket in fd_ makes the next Step ask for
    // its outcome.
    fd_ = std::move(fd);
    return TFd();
  }
  throw TConnectorError(TErrorKind::Connect, lastErr_, subject_);
}

TFd ConnectTcp(std::vector<TSocketAddress> addresses, int timeoutMs, const std::string& subject) {
  TTcpDial dial(std::move(addresses), timeoutMs, subject);
  for (;;) {
    if (TFd fd = dial.Step(); fd.Valid()) {
      return fd;
    }
    // The wait's result is not looked at except for failure: after a time-out or a signal, Step
    // itself finds out where the attempt stands.
    pollfd p{dial.Fd(), POLLOUT, 0};
    if (::poll(&p, 1, TimeoutUntil(dial.Deadline())) < 0 && errno != EINTR) {
      ThrowErrno(TErrorKind::Connect, subject);
    }
  }
}

TFd ListenTcp(const std::string& host, const std::string& service, const std::string& subject) {
  int lastErr = 0;
  TErrorKind lastKind = TErrorKind::Bind;
  for (TSocketAddress& a : ResolveTcp(host, service, true, subject)) {
    in_port_t* port = PortOf(a.address);
    // Zero is the same in either byte order, so the port needs no conversion for this test.
    TFd fd = port != nullptr && *port == 0 ? ListenOnFreePort(a, &lastKind, &lastErr)
                                           : BindAndListen(a, &lastKind, &lastErr);
    if (fd.Valid()) {
      return fd;
    }
  }
  // Tells only of the last address that failed.
  throw TConnectorError(lastKind, lastErr, subject);
}

bool PauseListening(int listenFd) {
  // Shutting a listening socket's receiving side stops it listening and refuses further
  // peers, while it stays bound to its address.
  return ::shutdown(listenFd, SHUT_RD) == 0;
}

bool ResumeListening(int listenFd) {
  return ::listen(listenFd, 1) == 0;
}

TFd AcceptPeer(int listenFd, const std::string& subject) {
  // On Linux an accepted socket does not take over the listener's non-blocking mode, so it is
  // asked for here.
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

// Reading SO_ERROR also clears it, so a second call does not repeat the same error.
int PendingError(int fd) {
  int soError = 0;
  socklen_t len = sizeof soError;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
    return errno;
  }
  return soError;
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
  in_port_t* port = PortOf(ss);
  // The port is stored high byte first: 8080 is 0x1F90, which a little-endian machine would read
  // as 36895 without ntohs.
  return port != nullptr ? ntohs(*port) : -1;
}

}  // namespace connector
