// TCP endpoints: a client connection bounded by a time-out, and a server socket that takes
// one peer. Every socket is non-blocking, close-on-exec, and sends with TCP_NODELAY.
#pragma once

#include <string>

#include "fd.h"

namespace connector {

// Resolves host and service (IPv4 and IPv6) and connects to the first address that answers
// within the time-out, which bounds the whole attempt. Throws TConnectorError.
TFd ConnectTcp(const std::string& host, const std::string& service, int timeoutMs,
               const std::string& subject);

// A listening socket on host, or on the loopback address when host is empty, so that a
// server is not reachable from the network unless asked to be. Throws TConnectorError.
TFd ListenTcp(const std::string& host, const std::string& service, const std::string& subject);

// The peer waiting on a listening socket, or an invalid TFd when none is waiting yet.
TFd AcceptPeer(int listenFd, const std::string& subject);

// "127.0.0.1:5000" or "[::1]:5000": the local address of a socket.
std::string LocalAddressText(int fd);
int LocalPort(int fd);

// "host:service" for texts, with an IPv6 address in brackets.
std::string EndpointText(const std::string& host, const std::string& service);
// A host as the resolver takes it: brackets around an IPv6 address removed.
std::string BareHost(const std::string& host);

}  // namespace connector
