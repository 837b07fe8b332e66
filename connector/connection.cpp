#include "connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/text.h"
#include "device_name.h"
#include "modem_wake.h"
#include "status.h"
#include "tcp.h"

namespace connector {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kWatchedLines = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD;

struct TLineStatus {
  int bit;
  LONG on;
  LONG off;
};
constexpr TLineStatus kLineStatus[] = {
    {TIOCM_CTS, stCtsOn, stCtsOff},
    {TIOCM_DSR, stDsrOn, stDsrOff},
    {TIOCM_RNG, stRingOn, stRingOff},
    {TIOCM_CD, stDcdOn, stDcdOff},
};

int TimeoutUntil(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) {
    return -1;
  }
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TConnection::TConnection(IConnectionEvents& events, TConnectionOptions options)
    : events_(events),
      options_(std::move(options)),
      io_(options_.io != nullptr ? *options_.io : SystemLineIo()) {
  if (options_.bufferCapacity < 1) {
    options_.bufferCapacity = 1;
  }
}

TConnection::~TConnection() {
  StopThreads();
  Release();
}

std::string TConnection::SubjectOf(const TSettings& settings) {
  switch (settings.ioType) {
    case ioTcpClient:
      return EndpointText(WideToNarrow(settings.host), WideToNarrow(settings.service));
    case ioTcpServer:
      return EndpointText(settings.host.empty() ? "127.0.0.1" : WideToNarrow(settings.host),
                          WideToNarrow(settings.service));
    default:
      break;
  }
  std::string name = WideToNarrow(settings.device);
  if (name.empty() || name.front() == '/') {
    return name;
  }
  try {
    return name + " (" + ResolveDeviceName(settings.device) + ")";
  } catch (const TConnectorError&) {
    return name;
  }
}

int TConnection::ConnectTimeoutMs(const TSettings& settings) {
  return settings.timeout > 0 && !settings.timeoutInfinite ? settings.timeout : 10000;
}

void TConnection::Open(const TSettings& settings) {
  if (open_) {
    if (!IsLost()) {
      throw TConnectorError(TErrorKind::AlreadyOpen, 0, subject_);
    }
    // The line went away; what is left of it goes before the next one opens.
    StopThreads();
    Release();
  }
  CheckIOType(settings.ioType);

  std::optional<TSerialPort> serial;
  TFd socket;
  TFd listener;
  std::string subject;
  int initialLines = 0;
  bool watchLines = false;
  if (settings.ioType == ioSerial) {
    std::string path = ResolveDeviceName(settings.device);
    std::string name = WideToNarrow(settings.device);
    subject = name == path ? path : name + " (" + path + ")";
    serial.emplace(TSerialPort::Open(path, subject, LineSettingsOf(settings), io_));
    watchLines = serial->HasModemLines() && io_.GetModemLines(serial->Fd(), &initialLines) == 0;
  } else {
    std::string host = WideToNarrow(settings.host);
    std::string service = WideToNarrow(settings.service);
    subject = SubjectOf(settings);
    long port = ParseService(settings.service);
    CheckHost(settings.host);
    if (settings.service.empty() || (settings.ioType == ioTcpClient && port == 0)) {
      throw TConnectorError(TErrorKind::BadService, 0, subject,
                            settings.service.empty() ? "(empty)" : service);
    }
    if (settings.ioType == ioTcpClient) {
      if (host.empty()) {
        throw TConnectorError(TErrorKind::BadHost, 0, subject,
                              "(empty: a TCP client needs the host to connect to)");
      }
      socket = ConnectTcp(host, service, ConnectTimeoutMs(settings), subject);
    } else {
      listener = ListenTcp(host, service, subject);
      subject = LocalAddressText(listener.Get());
      serverPort_ = LocalPort(listener.Get());
    }
  }

  TFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake.Valid()) {
    ThrowErrno(TErrorKind::WakeFd, subject);
  }

  {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    head_ = 0;
    overflowReported_ = false;
    stop_ = false;
    lost_ = false;
    lossError_.reset();
    hasPeer_ = settings.ioType != ioTcpServer;
    framer_.reset();
    keyboard_.reset();
    ioType_ = settings.ioType;
    subject_ = subject;
    serial_ = std::move(serial);
    socket_ = std::move(socket);
    listener_ = std::move(listener);
    wake_ = std::move(wake);
    modemStop_ = false;
    modemExited_ = !watchLines;
    std::vector<LONG> codes{stOpened};
    if (ioType_ == ioTcpServer) {
      codes.push_back(stWaitingForPeer);
    }
    events_.OnStatus(std::move(codes));
  }
  open_ = true;
  try {
    ioThread_ = std::thread([this] { IoLoop(); });
    if (watchLines) {
      modemThread_ = std::thread([this, initialLines] { ModemLoop(initialLines); });
    }
  } catch (const std::system_error& e) {
    StopThreads();
    Release();
    throw TConnectorError(TErrorKind::Thread, e.code().value(), subject);
  }
}

void TConnection::Close() {
  if (!open_) {
    return;
  }
  StopThreads();
  {
    std::lock_guard lock(mutex_);
    if (!lost_) {
      std::vector<LONG> codes;
      if (framer_) {
        if (std::string rest = framer_->Flush(); !rest.empty()) {
          DeliverLocked(std::move(rest));
        }
        codes.push_back(stListenStopped);
      }
      codes.push_back(stClosed);
      events_.OnStatus(std::move(codes));
    }
    framer_.reset();
  }
  Release();
}

void TConnection::StopThreads() {
  if (ioThread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    ioThread_.join();
  }
  if (modemThread_.joinable()) {
    modemStop_ = true;
    // The signal may arrive just before the thread enters its wait, so repeat it until the
    // thread is seen to leave.
    std::unique_lock lock(mutex_);
    while (!modemExited_) {
      io_.InterruptWait(modemThread_.native_handle());
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    modemThread_.join();
  }
}

void TConnection::Release() {
  std::lock_guard lock(mutex_);
  keyboard_.reset();
  framer_.reset();
  serial_.reset();
  socket_.Reset();
  listener_.Reset();
  wake_.Reset();
  buffer_.clear();
  head_ = 0;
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
  return open_ && !IsLost();
}

bool TConnection::IsLost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

void TConnection::ThrowIfLost() const {
  std::lock_guard lock(mutex_);
  if (lost_ && lossError_) {
    throw *lossError_;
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
  return serverPort_;
}

int TConnection::DataFd() const {
  if (serial_) {
    return serial_->Fd();
  }
  return socket_.Get();
}

void TConnection::RequireOpen() const {
  if (!open_) {
    throw TConnectorError(TErrorKind::NotOpen, 0, "");
  }
}

// ---- the I/O thread -------------------------------------------------------------------

void TConnection::IoLoop() {
  std::string chunk(kChunk, '\0');
  for (;;) {
    bool wantRead = false;
    bool accepting = false;
    int fd = -1;
    std::optional<Clock::time_point> deadline;
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return;
      }
      accepting = !hasPeer_;
      fd = accepting ? listener_.Get() : DataFd();
      // A full buffer stops reading: the kernel's buffer and the line's handshake hold the
      // rest back, and poll still reports a hang-up.
      wantRead = accepting || framer_.has_value() || BufferedLocked() < options_.bufferCapacity;
      if (framer_) {
        deadline = framer_->Deadline();
      }
    }
    pollfd fds[2] = {{wake_.Get(), POLLIN, 0}, {fd, static_cast<short>(wantRead ? POLLIN : 0), 0}};
    int ready = ::poll(fds, 2, TimeoutUntil(deadline));
    if (ready < 0) {
      const int err = errno;
      if (err == EINTR) {
        continue;
      }
      Lose(TConnectorError(TErrorKind::Read, err, subject_), ioType_ != ioSerial);
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      (void)!::read(wake_.Get(), &count, sizeof count);
    }
    const auto now = Clock::now();
    if (deadline && now >= *deadline) {
      std::lock_guard lock(mutex_);
      if (framer_) {
        if (auto frame = framer_->Expire(now)) {
          DeliverLocked(std::move(*frame));
        }
      }
    }
    const short revents = fds[1].revents;
    if (revents == 0) {
      continue;
    }
    if (accepting) {
      if ((revents & POLLIN) != 0) {
        try {
          TFd peer = AcceptPeer(fd, subject_);
          if (peer.Valid()) {
            std::lock_guard lock(mutex_);
            socket_ = std::move(peer);
            listener_.Reset();  // one peer only: later ones are refused
            hasPeer_ = true;
            events_.OnStatus({stPeerConnected});
          }
        } catch (const TConnectorError& e) {
          Lose(e, true);
          return;
        }
      } else {
        Lose(TConnectorError(TErrorKind::Accept, EIO, subject_), true);
        return;
      }
      continue;
    }
    const bool hangup = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if ((revents & POLLIN) != 0) {
      std::size_t room = kChunk;
      {
        std::lock_guard lock(mutex_);
        if (!framer_) {
          room = std::min(room, options_.bufferCapacity - BufferedLocked());
        }
      }
      if (room == 0) {
        continue;  // listening stopped meanwhile and the buffer is full
      }
      ssize_t n = io_.Read(fd, chunk.data(), room);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        HandleBytesLocked(std::string_view(chunk.data(), static_cast<std::size_t>(n)),
                          Clock::now());
        continue;
      }
      int err = n == 0 ? 0 : errno;
      if (n < 0 && (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) && !hangup) {
        continue;
      }
      bool peer = ioType_ != ioSerial;
      if (peer) {
        Lose(TConnectorError(TErrorKind::PeerClosed, err == EAGAIN ? 0 : err, subject_), true);
      } else {
        Lose(TConnectorError(TErrorKind::DeviceLost, err == EAGAIN ? 0 : err, subject_), false);
      }
      return;
    }
    if (hangup) {
      bool peer = ioType_ != ioSerial;
      Lose(TConnectorError(peer ? TErrorKind::PeerClosed : TErrorKind::DeviceLost, 0, subject_),
           peer);
      return;
    }
  }
}

void TConnection::HandleBytesLocked(std::string_view bytes, Clock::time_point now) {
  if (framer_) {
    bool overflowed = false;
    for (std::string& frame : framer_->Feed(bytes, now, &overflowed)) {
      DeliverLocked(std::move(frame));
    }
    if (overflowed) {
      events_.OnStatus({stRxOverflow});
    }
    return;
  }
  if (head_ > 0 && head_ >= buffer_.size() / 2) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
  buffer_.append(bytes);
  changed_.notify_all();
  if (BufferedLocked() >= options_.bufferCapacity && !overflowReported_) {
    overflowReported_ = true;
    events_.OnStatus({stRxOverflow});
  }
}

void TConnection::DeliverLocked(std::string frame) {
  if (keyboard_ && framer_) {
    const TFraming& f = framer_->Framing();
    if (!keyboard_->Type(f.prefix + frame + f.postfix)) {
      int err = errno;
      keyboard_.reset();
      events_.OnError(TConnectorError(TErrorKind::Keystrokes, err, "", options_.keyboardPath));
    }
  }
  events_.OnData(std::move(frame));
}

void TConnection::Lose(TConnectorError error, bool peer) {
  std::lock_guard lock(mutex_);
  if (stop_) {
    return;  // Close is under way and reports the end itself
  }
  std::vector<LONG> codes;
  if (framer_) {
    if (std::string rest = framer_->Flush(); !rest.empty()) {
      DeliverLocked(std::move(rest));
    }
    framer_.reset();
    codes.push_back(stListenStopped);
  }
  keyboard_.reset();
  lost_ = true;
  lossError_ = error;
  changed_.notify_all();
  events_.OnError(error);
  codes.push_back(peer ? stPeerDisconnected : stDeviceLost);
  codes.push_back(stClosed);
  events_.OnStatus(std::move(codes));
  events_.OnClose();
}

// ---- the modem-line watcher -------------------------------------------------------------

void TConnection::ModemLoop(int lines) {
  UnblockModemWakeSignal();
  const int fd = serial_->Fd();
  while (!modemStop_) {
    if (io_.WaitModemChange(fd, kWatchedLines) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;  // no support for waiting, or the line went away: the I/O thread reports that
    }
    int now = 0;
    if (io_.GetModemLines(fd, &now) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    std::vector<LONG> codes;
    for (const TLineStatus& s : kLineStatus) {
      if ((lines & s.bit) != (now & s.bit)) {
        codes.push_back((now & s.bit) != 0 ? s.on : s.off);
      }
    }
    lines = now;
    if (!codes.empty() && !modemStop_) {
      std::lock_guard lock(mutex_);
      if (!lost_) {
        events_.OnStatus(std::move(codes));
      }
    }
  }
  std::lock_guard lock(mutex_);
  modemExited_ = true;
  changed_.notify_all();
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
  changed_.wait_until(lock, deadline, [&] { return BufferedLocked() >= want || lost_; });
  std::size_t take = std::min(want, BufferedLocked());
  if (take == 0 && lost_ && want > 0 && lossError_) {
    throw *lossError_;
  }
  bool wasFull = BufferedLocked() >= options_.bufferCapacity;
  std::string bytes = buffer_.substr(head_, take);
  head_ += take;
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  if (BufferedLocked() < options_.bufferCapacity) {
    overflowReported_ = false;
  }
  lock.unlock();
  if (wasFull && take > 0) {
    Wake();  // reading resumes now that there is room
  }
  return bytes;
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
  RequireOpen();
  int fd = -1;
  std::string subject;
  {
    std::lock_guard lock(mutex_);
    if (lost_ && lossError_) {
      throw *lossError_;
    }
    if (!hasPeer_) {
      throw TConnectorError(TErrorKind::NoPeer, 0, subject_);
    }
    fd = DataFd();
    subject = subject_;
  }
  if (count == 0) {
    return 0;
  }
  const bool socket = ioType_ != ioSerial;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto total = static_cast<std::size_t>(count);
  std::size_t sent = 0;
  while (sent < total) {
    ssize_t n = socket ? io_.Send(fd, bytes.data() + sent, total - sent)
                       : io_.Write(fd, bytes.data() + sent, total - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (const int err = errno; n < 0 && err != EAGAIN && err != EWOULDBLOCK) {
      throw TConnectorError(TErrorKind::Write, err, subject,
                            std::to_string(sent) + " of " + std::to_string(total) + " bytes");
    }
    // The line is full: wait for room until the time-out ends.
    int wait = TimeoutUntil(deadline);
    if (wait == 0) {
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, wait);
    if (const int err = errno; ready < 0 && err != EINTR) {
      throw TConnectorError(TErrorKind::Write, err, subject,
                            std::to_string(sent) + " of " + std::to_string(total) + " bytes");
    }
    if (ready == 0) {
      break;
    }
  }
  return static_cast<LONG>(sent);
}

void TConnection::StartListen(const TSettings& settings) {
  RequireOpen();
  TFraming framing = FramingOf(settings);
  if (framing.useDelimiter && framing.delimiter.empty()) {
    throw TConnectorError(TErrorKind::EmptyDelimiter, 0, "");
  }
  std::unique_ptr<TVirtualKeyboard> keyboard;
  std::optional<TConnectorError> keyboardError;
  if (framing.sendKeyStrokes) {
    std::string path = options_.keyboardPath.empty() ? KeyboardDevicePath() : options_.keyboardPath;
    try {
      keyboard = TVirtualKeyboard::Open(path);
    } catch (const TConnectorError& e) {
      keyboardError = e;
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (lost_ && lossError_) {
      throw *lossError_;
    }
    if (framer_) {
      return;
    }
    events_.OnStatus({stListenStarted});
    if (keyboardError) {
      events_.OnError(*keyboardError);
    }
    keyboard_ = std::move(keyboard);
    framer_.emplace(std::move(framing), options_.bufferCapacity);
    // What arrived before listening is delivered first, framed like the rest.
    std::string waiting = buffer_.substr(head_);
    buffer_.clear();
    head_ = 0;
    overflowReported_ = false;
    HandleBytesLocked(waiting, Clock::now());
  }
  Wake();
}

void TConnection::StopListen() {
  {
    std::lock_guard lock(mutex_);
    if (!framer_) {
      return;
    }
    if (std::string rest = framer_->Flush(); !rest.empty()) {
      DeliverLocked(std::move(rest));
    }
    framer_.reset();
    keyboard_.reset();
    events_.OnStatus({stListenStopped});
  }
  Wake();
}

void TConnection::ClearBuffers() {
  std::lock_guard lock(mutex_);
  bool wasFull = BufferedLocked() >= options_.bufferCapacity;
  buffer_.clear();
  head_ = 0;
  overflowReported_ = false;
  if (framer_) {
    framer_->Flush();
  }
  if (serial_ && !lost_) {
    ::tcflush(serial_->Fd(), TCIFLUSH);
  }
  if (wasFull) {
    Wake();
  }
}

std::size_t TConnection::BytesAvailable() const {
  std::lock_guard lock(mutex_);
  return BufferedLocked() + (framer_ ? framer_->Pending() : 0);
}

void TConnection::RequireSerialWithModem(const char* operation) const {
  RequireOpen();
  ThrowIfLost();
  if (!serial_) {
    throw TConnectorError(TErrorKind::NotSerial, 0, subject_, operation);
  }
  if (!serial_->HasModemLines()) {
    throw TConnectorError(TErrorKind::NoModemLines, 0, subject_);
  }
}

LONG TConnection::ModemStatus() {
  RequireSerialWithModem("reading the modem lines");
  int lines = 0;
  if (io_.GetModemLines(serial_->Fd(), &lines) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, "reading the line states");
  }
  LONG bits = 0;
  bits |= (lines & TIOCM_CTS) != 0 ? VornicModemLine::CTS : 0;
  bits |= (lines & TIOCM_DSR) != 0 ? VornicModemLine::DSR : 0;
  bits |= (lines & TIOCM_RNG) != 0 ? VornicModemLine::RI : 0;
  bits |= (lines & TIOCM_CD) != 0 ? VornicModemLine::DCD : 0;
  bits |= (lines & TIOCM_DTR) != 0 ? VornicModemLine::DTR : 0;
  bits |= (lines & TIOCM_RTS) != 0 ? VornicModemLine::RTS : 0;
  return bits;
}

void TConnection::SetDtr(bool on) {
  RequireSerialWithModem("setting DTR");
  if (io_.SetModemLines(serial_->Fd(), TIOCM_DTR, on) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, on ? "raising DTR" : "lowering DTR");
  }
}

void TConnection::SetRts(bool on) {
  RequireSerialWithModem("setting RTS");
  if (io_.SetModemLines(serial_->Fd(), TIOCM_RTS, on) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, on ? "raising RTS" : "lowering RTS");
  }
}

void TConnection::SendBreak(LONG durationMs) {
  if (durationMs < 0) {
    throw TConnectorError(TErrorKind::NegativeTimeout, 0, "", std::to_string(durationMs));
  }
  RequireOpen();
  ThrowIfLost();
  if (!serial_) {
    throw TConnectorError(TErrorKind::NotSerial, 0, subject_, "sending a break");
  }
  if (io_.SendBreak(serial_->Fd(), durationMs) != 0) {
    ThrowErrno(TErrorKind::Break, subject_);
  }
}

}  // namespace connector
