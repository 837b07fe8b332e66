// The connection's life (Open, Close) and the calls of its owner thread.
#include "link/connection.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "capture/capture_settings.h"
#include "link/poll_timeout.h"
#include "texts/status.h"

namespace connector {

TConnection::TConnection(IConnectionEvents& events, TConnectionOptions options)
    : events_(events),
      options_(std::move(options)),
      io_(options_.io != nullptr ? *options_.io : SystemLineIo()),
      buffer_(options_.bufferCapacity) {}

TConnection::~TConnection() {
  StopThread();
  Release();
}

void TConnection::Open(const TSettings& settings) {
  if (open_) {
    if (IsOpen()) {
      throw TConnectorError(TErrorKind::AlreadyOpen, 0, Subject());
    }
    // The line went away; what is left of it goes before the next one opens.
    StopThread();
    Release();
  }
  {
    // The link's own reports may begin while it opens: they follow Opened.
    std::lock_guard lock(mutex_);
    opening_ = true;
    earlyLines_.clear();
  }
  std::unique_ptr<ITransport> transport;
  try {
    transport = OpenTransport(settings, io_, *this);
  } catch (...) {
    std::lock_guard lock(mutex_);
    opening_ = false;
    throw;
  }
  TFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake.Valid()) {
    ThrowErrno(TErrorKind::WakeFd, transport->Subject());
  }
  {
    std::lock_guard lock(mutex_);
    buffer_.Clear();
    stop_ = false;
    reconnect_ = settings.reconnect;
    waiting_ = false;
    lossError_.reset();
    goneForGood_.reset();
    framer_.reset();
    keyboard_.reset();
    subject_ = transport->Subject();
    serverPort_ = transport->LocalPort();
    std::vector<LONG> codes{stOpened};
    if (!transport->IsUp()) {
      codes.push_back(stWaitingForPeer);
    }
    transport_ = std::move(transport);
    wake_ = std::move(wake);
    announced_ = true;
    opening_ = false;
    events_.OnStatus(std::move(codes));
    if (!earlyLines_.empty()) {
      ReportLinesLocked(std::exchange(earlyLines_, {}));
    }
    StartRecordingLocked(settings);
  }
  open_ = true;
  upSince_ = Clock::now();
  holdOff_ = Clock::duration::zero();
  try {
    ioThread_ = std::thread([this] { IoLoop(); });
  } catch (const std::system_error& e) {
    std::string subject = Subject();
    Release();
    throw TConnectorError(TErrorKind::Thread, e.code().value(), subject);
  }
}

void TConnection::Close() {
  if (!open_) {
    return;
  }
  StopThread();
  {
    std::lock_guard lock(mutex_);
    if (!lossError_) {
      std::vector<LONG> codes;
      if (std::string rest = TakeWaitingFrameLocked(&codes); !rest.empty()) {
        HandOverLocked(rest);
      }
      codes.push_back(stClosed);
      events_.OnStatus(std::move(codes));
      Record("close");
    }
    framer_.reset();
  }
  Release();
}

void TConnection::StartRecordingLocked(const TSettings& settings) {
  try {
    TCaptureSettings capture = CaptureSettingsOf(settings);
    if (capture.path.empty()) {
      return;
    }
    // A failing recording says so once and stops; the connection goes on.
    recorder_ = std::make_unique<TRecorder>(std::move(capture), SessionNote(settings, subject_),
                                            [this](const TConnectorError& e) {
                                              std::lock_guard lock(mutex_);
                                              if (announced_) {
                                                events_.OnError(e);
                                              }
                                            });
    Record(SessionNote(settings, subject_));
    if (!transport_->IsUp()) {
      Record("waiting");
    }
  } catch (const TConnectorError& e) {
    events_.OnError(e);
  } catch (const std::exception& e) {  // no thread or memory for the recorder
    events_.OnError(TConnectorError(TErrorKind::Capture, 0, settings.capturePath,
                                    std::string("cannot be started: ") + e.what()));
  }
}

// The frame that waits when listening ends, with ListenStopped added to `codes`; listening
// is over afterwards.
std::string TConnection::TakeWaitingFrameLocked(std::vector<LONG>* codes) {
  if (!framer_) {
    return {};
  }
  std::string rest = framer_->Flush();
  framer_.reset();
  codes->push_back(stListenStopped);
  return rest;
}

void TConnection::StopThread() {
  if (ioThread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    ioThread_.join();
  }
}

void TConnection::Release() {
  // The transport goes first and without the lock: its modem-line watcher may be waiting
  // for the lock to report a change.
  transport_.reset();
  recorder_.reset();                    // writes what is left; a failure may still be reported
  std::unique_ptr<IKeyboard> keyboard;  // goes after the lock, as in StopListen
  std::lock_guard lock(mutex_);
  announced_ = false;
  keyboard = std::move(keyboard_);
  framer_.reset();
  wake_.Reset();
  buffer_.Clear();
  subject_.clear();
  serverPort_ = -1;
  open_ = false;
}

void TConnection::Wake() {
  if (wake_.Valid()) {
    std::uint64_t one = 1;
    // A full counter still wakes the poll, so a failed write changes nothing.
    (void)!::write(wake_.Get(), &one, sizeof one);
  }
}

bool TConnection::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_ && !lossError_;
}

void TConnection::ThrowIfLostLocked() const {
  if (lossError_) {
    throw *lossError_;
  }
}

void TConnection::ThrowIfDownLocked() const {
  ThrowIfLostLocked();
  if (waiting_) {
    throw goneForGood_ ? *goneForGood_ : TConnectorError(TErrorKind::LinkDown, 0, subject_);
  }
}

bool TConnection::IsListening() const {
  std::lock_guard lock(mutex_);
  return framer_.has_value();
}

std::string TConnection::Subject() const {
  std::lock_guard lock(mutex_);
  return subject_;
}

int TConnection::ServerPort() const {
  std::lock_guard lock(mutex_);
  return serverPort_;
}

void TConnection::RequireOpen() const {
  if (!open_) {
    throw TConnectorError(TErrorKind::NotOpen, 0, "");
  }
}

template <class F>
auto TConnection::WithLink(F&& f) {
  RequireOpen();
  std::lock_guard line(lineMutex_);
  {
    std::lock_guard lock(mutex_);
    ThrowIfDownLocked();
  }
  return f(*transport_);
}

// ---- calls on the owner thread ----------------------------------------------------------

std::string TConnection::Read(LONG count, LONG timeoutMs) {
  if (count < 0) {
    throw TConnectorError(TErrorKind::NegativeCount, 0, "", std::to_string(count));
  }
  if (timeoutMs < 0) {
    throw TConnectorError(TErrorKind::NegativeTimeout, 0, "", std::to_string(timeoutMs));
  }
  RequireOpen();
  std::unique_lock lock(mutex_);
  if (framer_) {
    throw TConnectorError(TErrorKind::Listening, 0, subject_);
  }
  const auto want = static_cast<std::size_t>(count);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Bytes are taken as they come, so that a count beyond the buffer's capacity is met too:
  // each take makes room for the I/O thread to read on.
  std::string bytes;
  // Only the first wait spins: a slow device trickling bytes in would otherwise keep the
  // owner busy for the whole Read.
  bool spun = false;
  for (;;) {
    const bool wasFull = buffer_.Full();
    bytes += buffer_.Take(want - bytes.size());
    if (wasFull && !buffer_.Full()) {
      Wake();  // reading resumes now that there is room
    }
    if (bytes.size() >= want || lossError_ || waiting_) {
      break;
    }
    if (!std::exchange(spun, true) && SpinForInputLocked(lock, deadline)) {
      continue;
    }
    if (!changed_.wait_until(lock, deadline,
                             [&] { return !buffer_.Empty() || lossError_ || waiting_; })) {
      break;
    }
  }
  if (bytes.empty() && want > 0) {
    ThrowIfDownLocked();
  }
  return bytes;
}

// An answer usually follows its request within a millisecond or two. Sleeping on the
// condition would add the owner's own wake-up to the I/O thread's, so the owner first looks
// for the bytes busily, for that long at most.
bool TConnection::SpinForInputLocked(std::unique_lock<std::mutex>& lock,
                                     Clock::time_point deadline) {
  constexpr auto kSpin = std::chrono::milliseconds(2);
  const std::uint64_t seen = arrivals_.load();
  lock.unlock();
  const Clock::time_point until = std::min(deadline, Clock::now() + kSpin);
  bool came = false;
  while (!came && Clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // a hint to the core that this is a wait
#endif
    came = arrivals_.load() != seen;
  }
  lock.lock();
  return came;
}

LONG TConnection::Write(LONG count, LONG timeoutMs, std::string_view bytes) {
  if (count < 0) {
    throw TConnectorError(TErrorKind::NegativeCount, 0, "", std::to_string(count));
  }
  if (timeoutMs < 0) {
    throw TConnectorError(TErrorKind::NegativeTimeout, 0, "", std::to_string(timeoutMs));
  }
  if (static_cast<std::size_t>(count) > bytes.size()) {
    throw TConnectorError(
        TErrorKind::CountBeyondText, 0, "",
        std::to_string(count) + " bytes asked, the text has " + std::to_string(bytes.size()));
  }
  return WithLink([&](ITransport& link) {
    const std::string subject = Subject();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto total = static_cast<std::size_t>(count);
    std::size_t sent = 0;
    auto failed = [&](int err) {
      return WriteError(link, err, subject,
                        std::to_string(sent) + " of " + std::to_string(total) + " bytes");
    };
    for (;;) {
      // Also for no bytes at all: the link says whether anybody is there to write to.
      ssize_t n = link.Write(bytes.data() + sent, total - sent);
      if (n > 0) {
        if (recorder_) {
          recorder_->Sent(bytes.substr(sent, static_cast<std::size_t>(n)));
        }
        sent += static_cast<std::size_t>(n);
      }
      if (sent == total) {
        break;
      }
      if (n > 0 || (n < 0 && errno == EINTR)) {
        continue;
      }
      if (const int err = errno; n < 0 && err != EAGAIN && err != EWOULDBLOCK) {
        throw failed(err);
      }
      // The line is full: wait for room until the time-out ends.
      int wait = TimeoutUntil(deadline);
      if (wait == 0) {
        break;
      }
      pollfd p{link.Fd(), POLLOUT, 0};
      int ready = ::poll(&p, 1, wait);
      if (const int err = errno; ready < 0 && err != EINTR) {
        throw failed(err);
      }
      if (ready == 0) {
        break;
      }
    }
    return static_cast<LONG>(sent);
  });
}

// A write that found the line gone says what comes next, as the loss itself will: with
// reconnecting off the line's own reason (reconnect the device, open again) fits.
TConnectorError TConnection::WriteError(const ITransport& link, int err, const std::string& subject,
                                        const std::string& done) {
  pollfd p{link.Fd(), 0, 0};
  const bool gone = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  std::lock_guard lock(mutex_);
  if (!gone || !reconnect_) {
    return TConnectorError(TErrorKind::Write, err, subject, done);
  }
  return TConnectorError(link.CanComeBack() ? TErrorKind::WriteLostWaiting : TErrorKind::PtyGone,
                         err, subject, done);
}

void TConnection::StartListen(const TSettings& settings) {
  RequireOpen();
  TFraming framing = FramingOf(settings);
  if (framing.useDelimiter && framing.delimiter.empty()) {
    throw TConnectorError(TErrorKind::EmptyDelimiter, 0, "");
  }
  std::unique_ptr<IKeyboard> keyboard;
  std::optional<TConnectorError> keyboardError;
  if (framing.sendKeyStrokes) {
    std::string path = options_.keyboardPath.empty() ? KeyboardDevicePath() : options_.keyboardPath;
    try {
      keyboard = OpenKeyboard(path);
    } catch (const TConnectorError& e) {
      keyboardError = e;
    }
  }
  {
    std::lock_guard lock(mutex_);
    ThrowIfLostLocked();
    if (framer_) {
      return;
    }
    events_.OnStatus({stListenStarted});
    if (keyboardError) {
      events_.OnError(*keyboardError);
    }
    keyboard_ = std::move(keyboard);
    framer_.emplace(std::move(framing), buffer_.Capacity());
    // What arrived before listening is delivered first, framed like the rest.
    HandleBytesLocked(buffer_.Take(buffer_.Size()), Clock::now());
  }
  Wake();
}

void TConnection::StopListen() {
  // Goes after the lock: it may wait to give back what it changed on the display.
  std::unique_ptr<IKeyboard> keyboard;
  {
    std::lock_guard lock(mutex_);
    if (!framer_) {
      return;
    }
    std::vector<LONG> codes;
    if (std::string rest = TakeWaitingFrameLocked(&codes); !rest.empty()) {
      HandOverLocked(rest);
    }
    keyboard = std::move(keyboard_);
    events_.OnStatus(std::move(codes));
  }
  Wake();
}

void TConnection::ClearBuffers() {
  std::unique_lock<std::mutex> line;
  if (open_) {
    line = std::unique_lock(lineMutex_);
  }
  std::lock_guard lock(mutex_);
  const bool wasFull = buffer_.Full();
  buffer_.Clear();
  if (framer_) {
    framer_->Flush();
  }
  if (transport_ && transport_->IsUp() && !lossError_) {
    transport_->Purge();
  }
  if (wasFull) {
    Wake();
  }
}

std::size_t TConnection::BytesAvailable() const {
  std::lock_guard lock(mutex_);
  return buffer_.Size() + (framer_ ? framer_->Pending() : 0);
}

LONG TConnection::ModemStatus() {
  return WithLink([](ITransport& link) { return link.ModemStatus(); });
}

void TConnection::SetDtr(bool on) {
  WithLink([on](ITransport& link) { link.SetDtr(on); });
}

void TConnection::SetRts(bool on) {
  WithLink([on](ITransport& link) { link.SetRts(on); });
}

void TConnection::SendBreak(LONG durationMs) {
  if (durationMs < 0) {
    throw TConnectorError(TErrorKind::NegativeTimeout, 0, "", std::to_string(durationMs));
  }
  WithLink([durationMs](ITransport& link) { link.SendBreak(durationMs); });
}

}  // namespace connector
