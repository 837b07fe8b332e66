#include "pty_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys_error.h"

namespace {

// The slave's line discipline must neither echo nor translate CR and LF, or the peer
// would see bytes the instrument never sent.
bool MakeRaw(int slave) {
  termios tio;
  if (::tcgetattr(slave, &tio) != 0) {
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  return ::tcsetattr(slave, TCSANOW, &tio) == 0;
}

}  // namespace

TPtyEndpoint::TPtyEndpoint(const std::string& linkPath, TAnnounce announce)
    : announce_(std::move(announce)) {
  OpenPty();
  if (!linkPath.empty()) {
    link_ = std::make_unique<TSymlink>(linkPath, slavePath_);
  }
}

void TPtyEndpoint::OpenPty() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw TSysError("opening a pty");
  }
  TFd masterFd(master);
  TFd slaveFd(slave);
  char name[128];
  if (int error = ::ptsname_r(master, name, sizeof name); error != 0) {
    throw TSysError("finding the pty's slave", error);
  }
  if (!MakeRaw(slave)) {
    throw TSysError("making the pty's line raw");
  }
  int flags = ::fcntl(master, F_GETFL);
  if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
    throw TSysError("setting up the pty's master");
  }
  // Without a watch the tick alone finds peers, only more slowly.
  TFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (watch.Valid() && ::inotify_add_watch(watch.Get(), name, IN_OPEN) < 0) {
    watch.Reset();
  }
  // The slave closes here: it is the peer's to open.
  master_ = std::move(masterFd);
  watch_ = std::move(watch);
  slavePath_ = name;
}

int TPtyEndpoint::ArrivalTimeoutMs() const {
  if (hasPeer_) {
    return -1;
  }
  return watch_.Valid() ? kWaitTickMs : kWaitTickWithoutWatchMs;
}

bool TPtyEndpoint::SlaveWasOpened() const {
  bool opened = false;
  alignas(inotify_event) char buffer[4096];
  while (watch_.Valid()) {
    ssize_t n = ::read(watch_.Get(), buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    // Only opens are watched; an overflow may have hidden one.
    opened = true;
  }
  return opened;
}

bool TPtyEndpoint::Accept() {
  if (hasPeer_) {
    return true;
  }
  bool opened = SlaveWasOpened();
  pollfd p{master_.Get(), POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) {
    return false;
  }
  // No hang-up means the slave is open. A peer that came and went before we looked (a
  // hang-up with its input, or an open seen by the watch) is taken all the same: reading
  // then finds it gone, and what it left behind is tidied up as after any other peer.
  hasPeer_ = !(p.revents & POLLHUP) || (p.revents & POLLIN) || opened;
  return hasPeer_;
}

TTransfer TPtyEndpoint::Read(char* buffer, std::size_t size) {
  ssize_t n = ::read(master_.Get(), buffer, size);
  if (n > 0) {
    return {static_cast<std::size_t>(n), false};
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return {};
  }
  // EIO: the last holder of the slave closed it and nothing is left to read.
  return {0, true};
}

TTransfer TPtyEndpoint::Write(std::string_view bytes) {
  ssize_t n = ::write(master_.Get(), bytes.data(), bytes.size());
  if (n >= 0) {
    return {static_cast<std::size_t>(n), false};
  }
  if (errno == EAGAIN || errno == EINTR) {
    return {};
  }
  return {0, true};
}

int TPtyEndpoint::ResetLine() const {
  TFd slave(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave.Valid()) {
    return errno;
  }
  // A pty keeps its settings, exclusivity and unread input while the master is open, so
  // the next peer would inherit what the last one left. Only the slave's side can drop
  // input its line discipline already holds.
  if (::ioctl(slave.Get(), TIOCNXCL) != 0 || ::tcflush(slave.Get(), TCIFLUSH) != 0 ||
      !MakeRaw(slave.Get())) {
    return errno;
  }
  return 0;
}

void TPtyEndpoint::DropPeer() {
  hasPeer_ = false;
  int error = ResetLine();
  // Our own open is no peer.
  SlaveWasOpened();
  if (error == 0) {
    return;
  }
  std::string old = slavePath_;
  OpenPty();
  if (link_) {
    link_->Retarget(slavePath_);
  }
  std::fprintf(stderr, "vornic-sim: cannot reopen %s for the next peer (%s); now serving on %s\n",
               old.c_str(), std::strerror(error), slavePath_.c_str());
  if (announce_) {
    announce_(slavePath_);
  }
}
