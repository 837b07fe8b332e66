// TCP links. A client's link is its connection: lost when the server closes or resets it,
// and made again with a growing delay between attempts. A server's link is its peer: it
// listens until one comes, refuses others while it has one, and when the peer leaves it
// listens on the same socket for the next and takes it at once, however soon it left.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/transport.h"
#include "posix/fd.h"
#include "transports/tcp/tcp.h"

namespace connector {

// How long a TCP client may take to connect: Timeout when it is finite and positive, else
// 10 s.
int ConnectTimeoutMs(const TSettings& settings);

// One read of a connected socket as a link gives it: the bytes, none (the readiness poll
// reported has gone and the line did not hang up), or the loss (the peer closed or reset).
TReadResult ReadSocket(ILineIo& io, int fd, char* into, std::size_t size, short revents,
                       const std::string& subject);
// The loss that a hang-up of a connected socket means.
TConnectorError SocketHangUp(int fd, const std::string& subject);

// What both kinds share: the peer's socket and the line operations a socket has not.
class TSocketTransport : public ITransport {
 public:
  std::string Subject() const override { return subject_; }

  bool IsUp() const override { return peer_.Valid(); }
  int Fd() const override { return peer_.Get(); }
  TReadResult Read(char* into, std::size_t size, short revents) override;
  TConnectorError HangUp(short revents) override;

  ssize_t Write(const char* data, std::size_t size) override;
  LONG ModemStatus() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SendBreak(LONG durationMs) override;
  void Purge() override {}  // a socket holds nothing that was received and not read

 protected:
  explicit TSocketTransport(ILineIo& io) : io_(io) {}
  [[noreturn]] void NotSerial(const char* operation) const;

  ILineIo& io_;
  std::string subject_;
  TFd peer_;
};

// A client's way back to its server after a loss: the first attempt 0.25 s after it, and
// twice as long a wait after each failed one, up to 8 s; each attempt is bounded by the
// connect time-out. The addresses are those resolved at Open, so that attempts do not wait
// for a name service.
class TRedial {
 public:
  TRedial(std::vector<TSocketAddress> addresses, int timeoutMs, std::string subject);

  // The first connection, blocking within the time-out. Throws TConnectorError.
  TFd Connect() const;
  // The link was lost: attempts begin after the shortest wait.
  void Lost();
  // What to wait for before Step is worth calling.
  TLinkWait Wait() const;
  // The connected socket, or an invalid TFd while waiting or still connecting.
  TFd Step();
  // A connection that was made did not become a link (its own handshake failed).
  void Failed();

 private:
  std::vector<TSocketAddress> addresses_;
  int timeoutMs_;
  std::string subject_;
  std::optional<TTcpDial> dial_;  // the attempt in progress
  std::chrono::steady_clock::duration delay_{};
  std::chrono::steady_clock::time_point next_{};
};

class TTcpClientTransport final : public TSocketTransport {
 public:
  // Connects to Host and Service within the connect time-out. Throws TConnectorError.
  TTcpClientTransport(const TSettings& settings, ILineIo& io);

  int LocalPort() const override { return -1; }
  void Drop() override;
  TLinkWait LinkWait() override;
  bool Reestablish() override;

 private:
  std::optional<TRedial> redial_;
};

class TTcpServerTransport final : public TSocketTransport {
 public:
  // Listens on Service (and Host, else loopback). Throws TConnectorError.
  TTcpServerTransport(const TSettings& settings, ILineIo& io);

  int LocalPort() const override { return port_; }
  void Drop() override;
  TLinkWait LinkWait() override;
  bool HoldsOffQuickLosses() const override { return false; }
  bool Reestablish() override;

 private:
  TFd listener_;
  int port_ = -1;
  bool listening_ = true;  // false while a peer is there, or when listening failed to resume
  std::optional<std::chrono::steady_clock::time_point> retryAt_;  // after a failed step
};

}  // namespace connector
