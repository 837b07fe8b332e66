/*
 * Listens on the loopback address and serves one connection at a time over non-blocking sockets.
 * The constructor sets up the listener, Accept fills the peer's place, and Read and Write work on
 * that peer. Both answer with bytes moved, with nothing for now, or with the peer gone, and leave
 * the waiting to the caller's poll loop.
 */
#include "tcp_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "sys_error.h"

TTcpEndpoint::TTcpEndpoint(int port) {
  listener_ = TFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener_.Valid()) {
    throw TSysError("creating a TCP socket");
  }
  int on = 1;
  // Lets a restarted simulator bind its port again while connections of the last run are still in
  // TIME_WAIT.
  if (::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    throw TSysError("setting SO_REUSEADDR");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw TSysError("binding 127.0.0.1:" + std::to_string(port));
  }
  if (::listen(listener_.Get(), 4) != 0) {
    throw TSysError("listening on 127.0.0.1:" + std::to_string(port));
  }
  socklen_t length = sizeof address;
  // With port 0 the system chose the number in bind(), so it has to be read back.
  if (::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw TSysError("reading the port listened on");
  }
  port_ = ntohs(address.sin_port);
}

bool TTcpEndpoint::Accept() {
  TFd incoming(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!incoming.Valid()) {
    switch (errno) {
      case EAGAIN:
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
      case ENETDOWN:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case ENONET:
      case EHOSTUNREACH:
      case EOPNOTSUPP:
      case ENETUNREACH:
        // No connection was waiting, or a single one failed before it was taken; the listener
        // itself still works, so the present state is the answer.
        return HasPeer();
      default:
        // Out of descriptors or memory: the listener would stay readable and the loop spin.
        throw TSysError("accepting a connection");
    }
  }
  if (HasPeer()) {
    return true;  // `incoming` closes: one peer at a time.
  }
  // Answers are short lines; without Nagle they leave at once. Failing costs only latency.
  int on = 1;
  (void)::setsockopt(incoming.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  peer_ = std::move(incoming);
  return true;
}

TTransfer TTcpEndpoint::Read(char* buffer, std::size_t size) {
  ssize_t n = ::recv(peer_.Get(), buffer, size, 0);
  if (n > 0) {
    return {static_cast<std::size_t>(n), false};
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return {};
  }
  // Reached when recv() returns 0, the peer having closed its side, and on errors such as
  // ECONNRESET.
  return {0, true};
}

TTransfer TTcpEndpoint::Write(std::string_view bytes) {
  // Without MSG_NOSIGNAL, writing to a closed connection raises SIGPIPE, which by default ends the
  // process; with it the call fails with EPIPE and the peer is reported gone.
  ssize_t n = ::send(peer_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (n >= 0) {
    return {static_cast<std::size_t>(n), false};
  }
  if (errno == EAGAIN || errno == EINTR) {
    return {};
  }
  return {0, true};
}
