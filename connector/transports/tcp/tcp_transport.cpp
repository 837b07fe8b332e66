#include "transports/tcp/tcp_transport.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "com/text.h"

namespace connector {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client waits this long before its first attempt after a loss, twice as long after each
// failed one, up to the longest.
constexpr Clock::duration kFirstDelay = 250ms;
constexpr Clock::duration kLongestDelay = 8s;
// A server whose listening socket failed tries again after this long.
constexpr Clock::duration kServerRetry = 1s;

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

// Host and Service as a link of this kind needs them; throws BadHost or BadService.
void CheckEndpoint(const TSettings& settings, bool client, const std::string& subject) {
  long port = ParseService(settings.service);
  CheckHost(settings.host);
  if (settings.service.empty() || (client && port == 0)) {
    throw TConnectorError(TErrorKind::BadService, 0, subject,
                          settings.service.empty() ? "(empty)" : WideToNarrow(settings.service));
  }
  if (client && settings.host.empty()) {
    throw TConnectorError(TErrorKind::BadHost, 0, subject,
                          "(empty: a TCP client needs the host to connect to)");
  }
}

}  // namespace

int ConnectTimeoutMs(const TSettings& settings) {
  return settings.timeout > 0 && !settings.timeoutInfinite ? settings.timeout : 10000;
}

// ---- what both share ------------------------------------------------------------------

TReadResult ReadSocket(ILineIo& io, int fd, char* into, std::size_t size, short revents,
                       const std::string& subject) {
  ssize_t n = io.Read(fd, into, size);
  if (n > 0) {
    return {static_cast<std::size_t>(n), std::nullopt};
  }
  if (n == 0) {
    return {0, TConnectorError(TErrorKind::PeerClosed, 0, subject)};  // the peer's end
  }
  const int err = errno;
  if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) {
    if ((revents & kHangUp) != 0) {
      return {0, SocketHangUp(fd, subject)};
    }
    return {};
  }
  return {0, TConnectorError(TErrorKind::PeerClosed, err, subject)};
}

TConnectorError SocketHangUp(int fd, const std::string& subject) {
  return TConnectorError(TErrorKind::PeerClosed, PendingError(fd), subject);
}

TReadResult TSocketTransport::Read(char* into, std::size_t size, short revents) {
  return ReadSocket(io_, peer_.Get(), into, size, revents, subject_);
}

TConnectorError TSocketTransport::HangUp(short /*revents*/) {
  return SocketHangUp(peer_.Get(), subject_);
}

ssize_t TSocketTransport::Write(const char* data, std::size_t size) {
  if (!peer_.Valid()) {
    throw TConnectorError(TErrorKind::NoPeer, 0, subject_);
  }
  return io_.Send(peer_.Get(), data, size);
}

void TSocketTransport::NotSerial(const char* operation) const {
  throw TConnectorError(TErrorKind::NotSerial, 0, subject_, operation);
}

LONG TSocketTransport::ModemStatus() {
  NotSerial("reading the modem lines");
}

void TSocketTransport::SetDtr(bool /*on*/) {
  NotSerial("setting DTR");
}

void TSocketTransport::SetRts(bool /*on*/) {
  NotSerial("setting RTS");
}

void TSocketTransport::SendBreak(LONG /*durationMs*/) {
  NotSerial("sending a break");
}

// ---- the client ---------------------------------------------------------------------

TTcpClientTransport::TTcpClientTransport(const TSettings& settings, ILineIo& io)
    : TSocketTransport(io) {
  subject_ = SubjectOf(settings);
  CheckEndpoint(settings, true, subject_);
  redial_.emplace(
      ResolveTcp(WideToNarrow(settings.host), WideToNarrow(settings.service), false, subject_),
      ConnectTimeoutMs(settings), subject_);
  peer_ = redial_->Connect();
}

void TTcpClientTransport::Drop() {
  peer_.Reset();
  redial_->Lost();
}

TLinkWait TTcpClientTransport::LinkWait() {
  return redial_->Wait();
}

bool TTcpClientTransport::Reestablish() {
  peer_ = redial_->Step();
  return peer_.Valid();
}

// ---- the way back ---------------------------------------------------------------------

TRedial::TRedial(std::vector<TSocketAddress> addresses, int timeoutMs, std::string subject)
    : addresses_(std::move(addresses)), timeoutMs_(timeoutMs), subject_(std::move(subject)) {}

TFd TRedial::Connect() const {
  return ConnectTcp(addresses_, timeoutMs_, subject_);
}

void TRedial::Lost() {
  dial_.reset();
  delay_ = kFirstDelay;
  next_ = Clock::now() + delay_;
}

TLinkWait TRedial::Wait() const {
  if (dial_) {
    return {dial_->Fd(), POLLOUT, dial_->Deadline()};
  }
  return {-1, 0, next_};
}

TFd TRedial::Step() {
  if (!dial_) {
    if (Clock::now() < next_) {
      return TFd();
    }
    dial_.emplace(addresses_, timeoutMs_, subject_);
  }
  try {
    TFd socket = dial_->Step();
    if (socket.Valid()) {
      dial_.reset();
    }
    return socket;  // invalid while still connecting
  } catch (const TConnectorError&) {
    Failed();
    return TFd();
  }
}

void TRedial::Failed() {
  dial_.reset();
  delay_ = std::clamp(delay_ * 2, kFirstDelay, kLongestDelay);
  next_ = Clock::now() + delay_;
}

// ---- the server ---------------------------------------------------------------------

TTcpServerTransport::TTcpServerTransport(const TSettings& settings, ILineIo& io)
    : TSocketTransport(io) {
  subject_ = SubjectOf(settings);
  CheckEndpoint(settings, false, subject_);
  listener_ = ListenTcp(WideToNarrow(settings.host), WideToNarrow(settings.service), subject_);
  subject_ = LocalAddressText(listener_.Get());
  port_ = connector::LocalPort(listener_.Get());
}

void TTcpServerTransport::Drop() {
  peer_.Reset();
  listening_ = ResumeListening(listener_.Get());
  if (!listening_) {
    retryAt_ = Clock::now() + kServerRetry;
  }
}

TLinkWait TTcpServerTransport::LinkWait() {
  if (retryAt_) {
    return {-1, 0, retryAt_};
  }
  return {listener_.Get(), POLLIN, std::nullopt};
}

bool TTcpServerTransport::Reestablish() {
  if (retryAt_ && Clock::now() < *retryAt_) {
    return false;
  }
  retryAt_.reset();
  try {
    if (!listening_) {
      listening_ = ResumeListening(listener_.Get());
      if (!listening_) {
        retryAt_ = Clock::now() + kServerRetry;
        return false;
      }
    }
    peer_ = AcceptPeer(listener_.Get(), subject_);
  } catch (const TConnectorError&) {
    // Out of descriptors and the like: the peer stays queued, try again in a while.
    retryAt_ = Clock::now() + kServerRetry;
    return false;
  }
  if (!peer_.Valid()) {
    return false;
  }
  // One peer at a time: the next is refused until this one leaves.
  listening_ = !PauseListening(listener_.Get());
  return true;
}

}  // namespace connector
