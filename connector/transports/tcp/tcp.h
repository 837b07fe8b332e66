// TCP endpoints: connections made without blocking and bounded by a time-out, and a server
// socket that takes one peer at a time. Every socket is non-blocking, close-on-exec, and
// sends with TCP_NODELAY.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "posix/fd.h"

namespace connector {

struct TSocketAddress {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The addresses host and service resolve to (IPv4 and IPv6), in the resolver's order; for
// a server (passive) an empty host means the loopback address, so that a server is not
// reachable from the network unless asked to be. Throws TConnectorError (Resolve).
std::vector<TSocketAddress> ResolveTcp(const std::string& host, const std::string& service,
                                       bool passive, const std::string& subject);

// A connection being made to the first address that answers, without blocking: call Step,
// and while it gives no socket, poll Fd() for POLLOUT until Deadline() and call it again.
// The time-out bounds the whole attempt.
class TTcpDial {
 public:
  TTcpDial(std::vector<TSocketAddress> addresses, int timeoutMs, std::string subject);

  int Fd() const { return fd_.Get(); }
  std::chrono::steady_clock::time_point Deadline() const { return deadline_; }
  // The connected socket, or an invalid TFd while the connection is still being made.
  // Throws TConnectorError (Connect, ConnectTimeout) once no address is left to try.
  TFd Step();

 private:
  std::vector<TSocketAddress> addresses_;
  std::size_t next_ = 0;
  TFd fd_;  // the connect in progress
  int lastErr_ = 0;
  int timeoutMs_;
  std::chrono::steady_clock::time_point deadline_;
  std::string subject_;
};

// Connects within the time-out, blocking. Throws TConnectorError.
TFd ConnectTcp(std::vector<TSocketAddress> addresses, int timeoutMs, const std::string& subject);

// A listening socket on host (the loopback address when empty). A server on any free port
// (service 0) is bound to the port it got by number, so that pausing keeps the port.
// Throws TConnectorError.
TFd ListenTcp(const std::string& host, const std::string& service, const std::string& subject);
// Stops taking peers without giving up the port: further peers are refused. ResumeListening
// takes them again. Both keep errno and return false on failure.
bool PauseListening(int listenFd);
bool ResumeListening(int listenFd);

// The peer waiting on a listening socket, or an invalid TFd when none is waiting yet.
// Throws TConnectorError (Accept).
TFd AcceptPeer(int listenFd, const std::string& subject);

// The error pending on a socket (SO_ERROR), 0 when none.
int PendingError(int fd);

// "127.0.0.1:5000" or "[::1]:5000": the local address of a socket.
std::string LocalAddressText(int fd);
int LocalPort(int fd);

// "host:service" for texts, with an IPv6 address in brackets.
std::string EndpointText(const std::string& host, const std::string& service);
// A host as the resolver takes it: brackets around an IPv6 address removed.
std::string BareHost(const std::string& host);

}  // namespace connector
