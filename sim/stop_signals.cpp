#include "stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include "sys_error.h"

TStopSignals::TStopSignals() {
  // A shell starts background jobs with SIGINT ignored, and an ignored signal never
  // reaches a signalfd; `kill -INT` must stop the simulator all the same. SIGHUP keeps an
  // inherited ignore, which is what nohup asks for.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  if (int error = ::pthread_sigmask(SIG_BLOCK, &stop, &previous_); error != 0) {
    throw TSysError("blocking the stop signals", error);
  }
  fd_ = TFd(::signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_.Valid()) {
    TSysError error("opening a signalfd");
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    throw error;
  }
}

TStopSignals::~TStopSignals() {
  fd_.Reset();
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int TStopSignals::Take() {
  signalfd_siginfo info;
  if (::read(fd_.Get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
    return 0;
  }
  return static_cast<int>(info.ssi_signo);
}
