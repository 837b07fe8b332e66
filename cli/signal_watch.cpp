#include "signal_watch.h"

#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <system_error>

namespace cli {

namespace {

sigset_t Watched() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

TSignalWatch::TSignalWatch() {
  const sigset_t set = Watched();
  if (const int err = pthread_sigmask(SIG_BLOCK, &set, nullptr); err != 0) {
    throw std::system_error(err, std::generic_category(), "blocking SIGINT and SIGTERM");
  }
  fd_.Reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_.Valid()) {
    throw std::system_error(errno, std::generic_category(), "signalfd");
  }
}

TSignalWatch::~TSignalWatch() {
  // A signal taken in the meantime stays pending and acts as usual once unblocked, which is
  // what a second Ctrl+C during the ending should do.
  const sigset_t set = Watched();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int TSignalWatch::Take() {
  signalfd_siginfo info{};
  const ssize_t n = ::read(fd_.Get(), &info, sizeof info);
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace cli
