#include "transports/serial/serial_transport.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "com/text.h"
#include "settings/device_name.h"

namespace connector {

namespace {

// How long a waiting port goes without an attempt when no folder event comes: device
// folders on file systems without inotify events (devpts) still get noticed.
constexpr auto kFallback = std::chrono::seconds(2);

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

TSerialTransport::TSerialTransport(const TSettings& settings, const std::string& path, ILineIo& io,
                                   ITransportEvents& events, TIdentityRoots roots)
    : io_(io),
      events_(events),
      device_(settings.device),
      name_(WideToNarrow(settings.device)),
      line_(LineSettingsOf(settings)),
      roots_(std::move(roots)) {
  OpenPort(path, IdentifyDevice(path, roots_));
}

void TSerialTransport::OpenPort(const std::string& path, TDeviceIdentity identity) {
  std::string subject = DeviceSubject(name_, path);
  TSerialPort port = TSerialPort::Open(path, subject, line_, io_);
  int lines = 0;
  std::unique_ptr<TModemWatch> watch;
  if (port.HasModemLines() && io_.GetModemLines(port.Fd(), &lines) == 0) {
    try {
      watch = std::make_unique<TModemWatch>(io_, port.Fd(), lines, [this](std::vector<LONG> codes) {
        events_.OnLineStatus(std::move(codes));
      });
    } catch (const std::system_error& e) {
      throw TConnectorError(TErrorKind::Thread, e.code().value(), subject);
    }
  }
  path_ = path;
  identity_ = std::move(identity);
  subject_ = subject;
  port_ = std::move(port);
  modemWatch_ = std::move(watch);
}

TReadResult TSerialTransport::Read(char* into, std::size_t size, short revents) {
  ssize_t n = io_.Read(port_->Fd(), into, size);
  if (n > 0) {
    return {static_cast<std::size_t>(n), std::nullopt};
  }
  const int err = n == 0 ? 0 : errno;
  if (n < 0 && err != EINTR && err != EAGAIN && err != EWOULDBLOCK) {
    return {0, Loss(err)};
  }
  // A line in non-blocking raw mode reads nothing once its input is gone, also when it was
  // just flushed: only a hang-up that the line reports makes that a loss.
  if ((revents & kHangUp) != 0) {
    return {0, HangUp(revents)};
  }
  return {};
}

TConnectorError TSerialTransport::HangUp(short /*revents*/) {
  return Loss(0);
}

TConnectorError TSerialTransport::Loss(int err) const {
  return TConnectorError(CanComeBack() ? TErrorKind::DeviceLost : TErrorKind::PtyGone, err,
                         subject_);
}

void TSerialTransport::Drop() {
  modemWatch_.reset();
  port_.reset();
  retried_ = false;
}

std::vector<std::string> TSerialTransport::PathsToWatch() const {
  std::vector<std::string> paths{path_};
  try {
    if (std::string now = ResolveDeviceName(device_); now != path_) {
      paths.push_back(now);
    }
  } catch (const TConnectorError&) {
    // A mapping that is wrong now is watched by its file's folder below.
  }
  if (!name_.empty() && name_.front() != '/') {
    if (std::string map = DeviceMapPath(); !map.empty()) {
      paths.push_back(map);
    }
  }
  return paths;
}

TLinkWait TSerialTransport::LinkWait() {
  // The first attempt with a new watch comes at once: the name may have come back before
  // the watch was set (after the loss, or when the name now leads through other folders).
  const bool renewed = deviceWatch_.Watch(PathsToWatch());
  auto now = std::chrono::steady_clock::now();
  return {deviceWatch_.Fd(), POLLIN, retried_ && !renewed ? now + kFallback : now};
}

bool TSerialTransport::Reestablish() {
  deviceWatch_.Drain();
  try {
    // The name is resolved again: a mapping may name another path now. What it leads to is
    // not touched unless it is the device that was open.
    const std::string path = ResolveDeviceName(device_);
    TDeviceIdentity now = IdentifyDevice(path, roots_);
    if (!SameDevice(identity_, now)) {
      retried_ = true;
      return false;
    }
    OpenPort(path, std::move(now));
    return true;
  } catch (const TConnectorError&) {
    retried_ = true;  // not there yet, or not usable yet: wait for the next change
    return false;
  }
}

namespace {

// Whether the line reports that it hung up.
bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & kHangUp) != 0;
}

}  // namespace

ssize_t TSerialTransport::Write(const char* data, std::size_t size) {
  // A line whose other end went away may still have taken the bytes into its buffer, which
  // nobody will ever read: what the line reports after the write decides, and such a write
  // failed. (A line that had hung up before refuses the write itself, with EIO.)
  const int fd = port_->Fd();
  const ssize_t n = io_.Write(fd, data, size);
  if (n > 0 && HungUp(fd)) {
    errno = EIO;
    return -1;
  }
  return n;
}

void TSerialTransport::RequireModemLines() const {
  if (!port_->HasModemLines()) {
    throw TConnectorError(TErrorKind::NoModemLines, 0, subject_);
  }
}

LONG TSerialTransport::ModemStatus() {
  RequireModemLines();
  int lines = 0;
  if (io_.GetModemLines(port_->Fd(), &lines) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, "reading the line states");
  }
  return ModemLineBits(lines);
}

void TSerialTransport::SetDtr(bool on) {
  RequireModemLines();
  if (io_.SetModemLines(port_->Fd(), TIOCM_DTR, on) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, on ? "raising DTR" : "lowering DTR");
  }
  line_.dtr = on;
}

void TSerialTransport::SetRts(bool on) {
  RequireModemLines();
  if (io_.SetModemLines(port_->Fd(), TIOCM_RTS, on) != 0) {
    ThrowErrno(TErrorKind::ModemLines, subject_, on ? "raising RTS" : "lowering RTS");
  }
  line_.rts = on;
}

void TSerialTransport::SendBreak(LONG durationMs) {
  if (io_.SendBreak(port_->Fd(), durationMs) != 0) {
    ThrowErrno(TErrorKind::Break, subject_);
  }
}

void TSerialTransport::Purge() {
  ::tcflush(port_->Fd(), TCIFLUSH);
}

}  // namespace connector
