// The connection's I/O thread: read until the link is lost, wait for it, read again, until
// Close; and the hand-over of what it received.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "capture/session_events.h"
#include "link/connection.h"
#include "link/poll_timeout.h"
#include "texts/status.h"

namespace connector {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = 64 * 1024;

// A link lost again within kSettle of coming back waits before the next attempt: first
// kFirstHoldOff, twice as long after each such loss, up to kLongestHoldOff. A device or
// server that fails right after each open so causes no storm of events.
constexpr std::chrono::steady_clock::duration kSettle = 1s;
constexpr std::chrono::steady_clock::duration kFirstHoldOff = 250ms;
constexpr std::chrono::steady_clock::duration kLongestHoldOff = 8s;

// The status a lost link ends with.
LONG EndStatusOf(const TConnectorError& loss) {
  return loss.Kind() == TErrorKind::PeerClosed ? stPeerDisconnected : stDeviceLost;
}

bool IsGone(const TConnectorError& loss) {
  return loss.Kind() == TErrorKind::PeerClosed || loss.Kind() == TErrorKind::DeviceLost ||
         loss.Kind() == TErrorKind::PtyGone;
}

// The error that reports a loss the connection waits out. A loss of another kind than a
// device or peer gone (a remote port's server that broke its protocol) keeps its reason.
TConnectorError WaitingFor(const TConnectorError& loss, const std::string& subject) {
  if (loss.Kind() == TErrorKind::PtyGone) {
    return loss;  // says itself that it does not come back
  }
  const bool peer = loss.Kind() == TErrorKind::PeerClosed;
  return TConnectorError(peer ? TErrorKind::PeerClosedWaiting : TErrorKind::DeviceLostWaiting,
                         loss.Errno(), subject, IsGone(loss) ? std::string() : loss.what());
}

// The error that reports a loss that ends the connection. One of another kind keeps its
// reason and, like a device gone, says how to connect again.
TConnectorError Ending(const TConnectorError& loss, const std::string& subject) {
  if (loss.Kind() == TErrorKind::PtyGone) {
    return TConnectorError(TErrorKind::DeviceLost, loss.Errno(), subject);
  }
  return IsGone(loss) ? loss
                      : TConnectorError(TErrorKind::DeviceLost, loss.Errno(), subject, loss.what());
}

void DrainWake(const pollfd& wake) {
  if ((wake.revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    (void)!::read(wake.fd, &count, sizeof count);
  }
}

}  // namespace

void TConnection::IoLoop() {
  std::string chunk(kChunk, '\0');
  bool afterLoss = false;
  for (;;) {
    if (!transport_->IsUp() && !WaitForLink(afterLoss)) {
      return;
    }
    std::optional<TConnectorError> loss = ReadUntilLost(chunk);
    if (!loss || !Lose(*loss)) {
      return;
    }
    afterLoss = true;
  }
}

bool TConnection::Idle(Clock::time_point until) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return false;
      }
    }
    if (Clock::now() >= until) {
      return true;
    }
    pollfd wake{wake_.Get(), POLLIN, 0};
    (void)::poll(&wake, 1, TimeoutUntil(until));
    DrainWake(wake);
  }
}

bool TConnection::WaitForLink(bool afterLoss) {
  if (!Idle(Clock::now() + holdOff_)) {
    return false;
  }
  for (;;) {
    TLinkWait wait = transport_->LinkWait();
    std::optional<Clock::time_point> frameDeadline;
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return false;
      }
      // Bytes from before the loss that listening took up still end their frame in time.
      if (framer_) {
        frameDeadline = framer_->Deadline();
      }
    }
    std::optional<Clock::time_point> until = wait.deadline;
    if (frameDeadline && (!until || *frameDeadline < *until)) {
      until = frameDeadline;
    }
    pollfd fds[2] = {{wake_.Get(), POLLIN, 0}, {wait.fd, wait.events, 0}};
    if (::poll(fds, 2, TimeoutUntil(until)) < 0 && errno != EINTR) {
      const int err = errno;  // before Subject() takes the lock
      EndLink(TConnectorError(TErrorKind::Read, err, Subject()));
      return false;
    }
    DrainWake(fds[0]);
    ExpireFrame(frameDeadline);
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return false;
      }
    }
    const bool due = fds[1].revents != 0 || (wait.deadline && Clock::now() >= *wait.deadline);
    if (!due) {
      continue;
    }
    bool up = false;
    {
      std::lock_guard line(lineMutex_);
      up = transport_->Reestablish();
    }
    if (up) {
      std::lock_guard lock(mutex_);
      waiting_ = false;
      goneForGood_.reset();
      subject_ = transport_->Subject();
      upSince_ = Clock::now();
      events_.OnStatus({afterLoss ? stLinkBack : stPeerConnected});
      Record(afterLoss ? "back" : "connected");
      return true;
    }
  }
}

std::optional<TConnectorError> TConnection::ReadUntilLost(std::string& chunk) {
  const int fd = transport_->Fd();
  for (;;) {
    bool wantRead = false;
    std::optional<Clock::time_point> deadline;
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return std::nullopt;
      }
      wantRead = WantsInputLocked();
      if (framer_) {
        deadline = framer_->Deadline();
      }
    }
    const bool buffered = wantRead && transport_->HasBufferedInput();
    // While nothing is read (the receiver is full) poll still reports a hang-up.
    pollfd fds[2] = {{wake_.Get(), POLLIN, 0}, {fd, static_cast<short>(wantRead ? POLLIN : 0), 0}};
    if (::poll(fds, 2, buffered ? 0 : TimeoutUntil(deadline)) < 0) {
      const int err = errno;  // before Subject() takes the lock
      if (err == EINTR) {
        continue;
      }
      return TConnectorError(TErrorKind::Read, err, Subject());
    }
    DrainWake(fds[0]);
    ExpireFrame(deadline);
    const short revents = static_cast<short>(fds[1].revents | (buffered ? POLLIN : 0));
    if (revents == 0) {
      continue;
    }
    if (!wantRead) {
      return transport_->HangUp(revents);
    }
    std::size_t room = kChunk;
    {
      std::lock_guard lock(mutex_);
      if (!framer_) {
        room = std::min(room, buffer_.Room());
      }
    }
    if (room == 0) {
      continue;  // listening stopped meanwhile and the buffer is full
    }
    TReadResult got = transport_->Read(chunk.data(), room, revents);
    if (got.lost) {
      return got.lost;
    }
    if (got.bytes > 0) {
      if (recorder_) {
        recorder_->Received(std::string_view(chunk.data(), got.bytes));
      }
      std::lock_guard lock(mutex_);
      HandleBytesLocked(std::string_view(chunk.data(), got.bytes), Clock::now());
    }
  }
}

void TConnection::ExpireFrame(std::optional<Clock::time_point> deadline) {
  const auto now = Clock::now();
  if (!deadline || now < *deadline) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (framer_) {
    if (auto frame = framer_->Expire(now)) {
      HandOverLocked(*frame);
    }
  }
}

void TConnection::HandleBytesLocked(std::string_view bytes, Clock::time_point now) {
  if (framer_) {
    bool overflowed = false;
    {
      // The frames of one read go over together.
      struct TRead {
        IConnectionEvents& events;
        explicit TRead(IConnectionEvents& e) : events(e) { events.BeginRead(); }
        ~TRead() { events.EndRead(); }
      } read(events_);
      framer_->Feed(
          bytes, now, [this](std::string_view frame) { HandOverLocked(frame); }, &overflowed);
    }
    if (overflowed) {
      events_.OnStatus({stRxOverflow});
    }
    return;
  }
  if (buffer_.Append(bytes)) {
    events_.OnStatus({stRxOverflow});
  }
  ++arrivals_;
  changed_.notify_all();
}

// Where a frame leaves the I/O side for the owner's; the events sink bounds what waits
// undelivered, and at its bound WantsInputLocked stops the reading.
void TConnection::HandOverLocked(std::string_view frame) {
  if (keyboard_ && framer_) {
    const TFraming& f = framer_->Framing();
    std::string typed = f.prefix;
    typed += frame;
    typed += f.postfix;
    TLeftOut leftOut;
    if (!keyboard_->Type(typed, &leftOut)) {
      int err = errno;
      const std::string name = keyboard_->Name();
      keyboard_.reset();
      events_.OnError(TConnectorError(TErrorKind::Keystrokes, err, name));
    } else if (leftOut.count > 0) {
      // Once for the burst, however many characters it left out.
      events_.OnError(
          TConnectorError(TErrorKind::KeysLeftOut, 0, keyboard_->Name(), LeftOutDetail(leftOut)));
      events_.OnStatus({stKeysLeftOut});
    }
  }
  events_.OnData(frame);
}

bool TConnection::Lose(const TConnectorError& loss) {
  const auto upFor = Clock::now() - upSince_;
  holdOff_ = upFor >= kSettle || !transport_->HoldsOffQuickLosses() ? Clock::duration::zero()
             : holdOff_ == holdOff_.zero()                          ? kFirstHoldOff
                                           : std::min(holdOff_ * 2, kLongestHoldOff);
  {
    std::lock_guard lock(mutex_);
    if (stop_) {
      return false;  // Close is under way and reports the end itself
    }
    Record(std::string("gone ") + loss.what());
    if (!reconnect_) {
      EndLinkLocked(loss);
      return false;
    }
    // Listening goes on when the link is back; what came before the loss goes now.
    if (framer_) {
      if (std::string rest = framer_->Flush(); !rest.empty()) {
        HandOverLocked(rest);
      }
    }
    waiting_ = true;
    if (loss.Kind() == TErrorKind::PtyGone) {
      goneForGood_ = loss;
    }
    changed_.notify_all();
  }
  {
    // Let go before telling: whoever reacts finds the device free, the next peer taken.
    std::lock_guard line(lineMutex_);
    transport_->Drop();
  }
  std::lock_guard lock(mutex_);
  if (!stop_) {
    events_.OnError(WaitingFor(loss, subject_));
    events_.OnStatus({stLinkLost});
  }
  return true;
}

void TConnection::EndLink(const TConnectorError& loss) {
  std::lock_guard lock(mutex_);
  if (!stop_) {
    EndLinkLocked(loss);
  }
}

void TConnection::EndLinkLocked(const TConnectorError& loss) {
  std::vector<LONG> codes;
  if (std::string rest = TakeWaitingFrameLocked(&codes); !rest.empty()) {
    HandOverLocked(rest);
  }
  keyboard_.reset();
  lossError_ = Ending(loss, subject_);
  changed_.notify_all();
  events_.OnError(*lossError_);
  codes.push_back(EndStatusOf(loss));
  codes.push_back(stClosed);
  events_.OnStatus(std::move(codes));
  events_.OnClose();
  Record("close");
}

void TConnection::OnLineStatus(std::vector<LONG> codes) {
  std::lock_guard lock(mutex_);
  if (opening_) {
    earlyLines_.insert(earlyLines_.end(), codes.begin(), codes.end());
  } else if (announced_ && !stop_ && !lossError_ && !waiting_) {
    ReportLinesLocked(std::move(codes));
  }
}

void TConnection::ReportLinesLocked(std::vector<LONG> codes) {
  if (const std::string modem = ModemEvent(codes); !modem.empty()) {
    Record(modem);
  }
  events_.OnStatus(std::move(codes));
}

}  // namespace connector
