#include "transports/remote/remote_transport.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "com/text.h"
#include "link/poll_timeout.h"
#include "settings/remote_url.h"
#include "transports/remote/telnet.h"
#include "transports/serial/modem_watch.h"

namespace connector {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 64 * 1024;
// Data that may arrive while the handshake goes on, before anyone reads it. A server that
// sends more without agreeing is taken for a plain TCP port.
constexpr std::size_t kEarlyLimit = 1 << 20;
// What may be owed to a server that does not read: far more than the answers to every
// option once, so only a server that floods requests and takes nothing reaches it.
constexpr std::size_t kOwedLimit = 64 * 1024;

}  // namespace

TRemoteSerialTransport::TRemoteSerialTransport(const TSettings& settings, const std::string& url,
                                               ILineIo& io, ITransportEvents& events)
    : io_(io),
      events_(events),
      subject_(DeviceSubject(WideToNarrow(settings.device), url)),
      line_(LineSettingsOf(settings)),
      timeoutMs_(ConnectTimeoutMs(settings)) {
  std::optional<TRemoteUrl> parts = ParseRemoteUrl(url);
  if (!parts) {
    throw TConnectorError(TErrorKind::BadDevice, 0, subject_, url);
  }
  comport::FlowCode(line_, subject_);  // a line no server can take fails before connecting
  redial_.emplace(ResolveTcp(parts->host, parts->port, false, subject_), timeoutMs_, subject_);
  Begin(redial_->Connect());
  try {
    while (!Step()) {
      pollfd p{socket_.Get(), POLLIN, 0};
      if (::poll(&p, 1, TimeoutUntil(deadline_)) < 0 && errno != EINTR) {
        ThrowErrno(TErrorKind::Read, subject_);
      }
    }
  } catch (const TConnectorError&) {
    Fail();
    throw;
  }
}

// ---- the handshake ----------------------------------------------------------------------

void TRemoteSerialTransport::Begin(TFd socket) {
  socket_ = std::move(socket);
  session_ = std::make_unique<TComPortSession>(subject_);
  stage_ = TStage::Agreeing;
  deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  Owe(session_->Greeting());
}

// Takes what the server sent so far and answers it; true once the far port is set up.
// Throws TConnectorError when the server refuses, breaks the protocol, confirms another
// setting, closes, or does not agree in time.
bool TRemoteSerialTransport::Step() {
  std::string raw(kChunk, '\0');
  // A bounded number of reads per step, so that a server that never stops sending still
  // lets the deadline be seen.
  for (int reads = 0; reads < 16 && EarlyHeld() < kEarlyLimit; ++reads) {
    ssize_t n = io_.Read(socket_.Get(), raw.data(), raw.size());
    if (n == 0) {
      throw TConnectorError(TErrorKind::PeerClosed, 0, subject_);
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      }
      ThrowErrno(TErrorKind::PeerClosed, subject_);
    }
    early_ += Take(std::string_view(raw.data(), static_cast<std::size_t>(n)));
  }
  {
    std::lock_guard lock(sendMutex_);
    PushOwedLocked();
  }
  const bool late = Clock::now() >= deadline_;
  if (stage_ == TStage::Agreeing) {
    if (!session_->Agreed()) {
      if (late || EarlyHeld() >= kEarlyLimit) {
        throw TConnectorError(TErrorKind::RemoteNoAnswer, 0, subject_, session_->Missing());
      }
      return false;
    }
    Owe(session_->RequestLine(line_));
    stage_ = TStage::Confirming;
  }
  // Some servers never answer some requests: when the time is up, what was confirmed was
  // checked and the rest is taken as asked.
  if (!session_->LineConfirmed() && !late && EarlyHeld() < kEarlyLimit) {
    return false;
  }
  session_->StopComparing();
  stage_ = TStage::Up;
  return true;
}

std::string_view TRemoteSerialTransport::Take(std::string_view raw) {
  received_.data.clear();
  received_.reply.clear();
  received_.lines.clear();
  std::optional<TConnectorError> fault;
  try {
    session_->Feed(raw, &received_);
  } catch (const TConnectorError& e) {
    fault = e;  // the lines told before it still count
  }
  ReportLines(received_.lines);
  if (fault) {
    throw *fault;
  }
  if (!received_.reply.empty()) {
    Owe(received_.reply);
  }
  return received_.data;
}

void TRemoteSerialTransport::ReportLines(const std::vector<int>& lines) {
  std::vector<LONG> codes;
  for (int now : lines) {
    const int before = lines_.exchange(now);
    // The first state the server tells during the handshake is where the lines start, as
    // a local port's are read when it opens; a first state told only later counts from all
    // off. Every later one is a change, also during the handshake.
    if (before < 0 && stage_ != TStage::Up) {
      continue;
    }
    std::vector<LONG> changed = LineChanges(std::max(before, 0), now);
    codes.insert(codes.end(), changed.begin(), changed.end());
  }
  if (codes.empty()) {
    return;
  }
  // Changes before the link is up are told once it is, with its first read.
  if (stage_ != TStage::Up || !earlyLines_.empty()) {
    earlyLines_.insert(earlyLines_.end(), codes.begin(), codes.end());
  } else {
    events_.OnLineStatus(std::move(codes));
  }
}

std::size_t TRemoteSerialTransport::EarlyHeld() const {
  return early_.size() + earlyLines_.size() * sizeof(LONG);
}

void TRemoteSerialTransport::Fail() {
  std::lock_guard lock(sendMutex_);
  socket_.Reset();
  session_.reset();
  early_.clear();
  earlyLines_.clear();
  fault_.reset();
  owed_.clear();
  lines_ = -1;
  stage_ = TStage::Down;
}

// ---- the I/O thread ---------------------------------------------------------------------

TReadResult TRemoteSerialTransport::Read(char* into, std::size_t size, short revents) {
  if (!earlyLines_.empty()) {
    events_.OnLineStatus(std::exchange(earlyLines_, {}));
  }
  if (!early_.empty()) {
    const std::size_t n = std::min(size, early_.size());
    std::copy_n(early_.data(), n, into);
    early_.erase(0, n);
    return {n, std::nullopt};
  }
  if (fault_) {
    return {0, std::exchange(fault_, std::nullopt)};
  }
  TReadResult got = ReadSocket(io_, socket_.Get(), into, size, revents, subject_);
  if (got.bytes == 0) {
    return got;
  }
  try {
    // The data are never longer than the bytes they came in.
    const std::string_view data = Take(std::string_view(into, got.bytes));
    std::copy(data.begin(), data.end(), into);
    return {data.size(), std::nullopt};
  } catch (const TConnectorError& e) {
    // The data that came before the fault go first; the fault ends the link on the next read.
    std::copy(received_.data.begin(), received_.data.end(), into);
    if (received_.data.empty()) {
      return {0, e};
    }
    fault_ = e;
    return {received_.data.size(), std::nullopt};
  }
}

TConnectorError TRemoteSerialTransport::HangUp(short /*revents*/) {
  return SocketHangUp(socket_.Get(), subject_);
}

void TRemoteSerialTransport::Drop() {
  Fail();
  redial_->Lost();
}

TLinkWait TRemoteSerialTransport::LinkWait() {
  if (stage_ == TStage::Down) {
    return redial_->Wait();
  }
  return {socket_.Get(), POLLIN, deadline_};  // the handshake
}

bool TRemoteSerialTransport::Reestablish() {
  try {
    if (stage_ == TStage::Down) {
      TFd socket = redial_->Step();
      if (!socket.Valid()) {
        return false;
      }
      Begin(std::move(socket));
    }
    return Step();
  } catch (const TConnectorError&) {
    Fail();
    redial_->Failed();
    return false;
  }
}

// ---- the owner thread -------------------------------------------------------------------

void TRemoteSerialTransport::Owe(const std::string& bytes) {
  std::lock_guard lock(sendMutex_);
  if (owed_.size() + bytes.size() > kOwedLimit) {
    throw TConnectorError(TErrorKind::RemoteProtocol, 0, subject_,
                          "it sends requests and does not read the answers");
  }
  owed_ += bytes;
  PushOwedLocked();
}

// Sends what is owed as far as the socket takes it; true when nothing is owed any more. A
// failing socket is left to the read side, which sees the loss.
bool TRemoteSerialTransport::PushOwedLocked() {
  while (!owed_.empty()) {
    ssize_t n = io_.Send(socket_.Get(), owed_.data(), owed_.size());
    if (n > 0) {
      owed_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

ssize_t TRemoteSerialTransport::Write(const char* data, std::size_t size) {
  std::lock_guard lock(sendMutex_);
  if (!PushOwedLocked()) {
    errno = EAGAIN;
    return -1;
  }
  const std::string_view chunk(data, std::min(size, kChunk));
  const std::string wire = telnet::EscapeIac(chunk);
  const ssize_t n = io_.Send(socket_.Get(), wire.data(), wire.size());
  if (n <= 0) {
    return n;
  }
  // How many data bytes went: an IAC whose second half did not go is owed and counts.
  std::size_t sent = static_cast<std::size_t>(n);
  std::size_t taken = 0;
  std::size_t at = 0;
  while (at < sent) {
    const bool iac = static_cast<std::uint8_t>(chunk[taken]) == telnet::kIac;
    at += iac ? 2 : 1;
    ++taken;
    if (iac && at > sent) {
      owed_.push_back(static_cast<char>(telnet::kIac));
    }
  }
  return static_cast<ssize_t>(taken);
}

// Sends a request from the owner thread, waiting within the time-out while the socket is
// full. Throws TConnectorError (Write) when it cannot go.
void TRemoteSerialTransport::SendRequest(const std::string& bytes, const char* what) {
  Owe(bytes);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  std::unique_lock lock(sendMutex_);
  while (!PushOwedLocked()) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ThrowErrno(TErrorKind::Write, subject_, what);
    }
    lock.unlock();
    pollfd p{socket_.Get(), POLLOUT, 0};
    if (::poll(&p, 1, TimeoutUntil(deadline)) <= 0) {
      throw TConnectorError(TErrorKind::Write, ETIMEDOUT, subject_, what);
    }
    lock.lock();
  }
}

LONG TRemoteSerialTransport::ModemStatus() {
  return ModemLineBits(std::max(lines_.load(), 0) | (line_.dtr ? TIOCM_DTR : 0) |
                       (line_.rts ? TIOCM_RTS : 0));
}

void TRemoteSerialTransport::SetDtr(bool on) {
  SendRequest(comport::SetControl(on ? comport::kDtrOn : comport::kDtrOff),
              on ? "raising DTR" : "lowering DTR");
  line_.dtr = on;
}

void TRemoteSerialTransport::SetRts(bool on) {
  SendRequest(comport::SetControl(on ? comport::kRtsOn : comport::kRtsOff),
              on ? "raising RTS" : "lowering RTS");
  line_.rts = on;
}

void TRemoteSerialTransport::SendBreak(LONG durationMs) {
  SendRequest(comport::SetControl(comport::kBreakOn), "starting a break");
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
  SendRequest(comport::SetControl(comport::kBreakOff), "ending a break");
}

void TRemoteSerialTransport::Purge() {
  SendRequest(comport::Request(comport::kPurgeData,
                               std::string(1, static_cast<char>(comport::kPurgeReceived))),
              "purging the server's receive buffer");
}

}  // namespace connector
