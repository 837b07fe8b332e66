#include "link/modem_wake.h"

#include <signal.h>

#include <mutex>

namespace connector {

namespace {

extern "C" void IgnoreWake(int) {}

}  // namespace

int ModemWakeSignal() {
  return SIGRTMIN + 6;
}

bool ModemWakeSignalReady() {
  static const bool ready = [] {
    struct sigaction current {};
    if (sigaction(ModemWakeSignal(), nullptr, &current) != 0) {
      return false;
    }
    bool taken = (current.sa_flags & SA_SIGINFO) != 0 ||
                 (current.sa_handler != SIG_DFL && current.sa_handler != IgnoreWake);
    if (taken) {
      return false;
    }
    struct sigaction wake {};
    wake.sa_handler = IgnoreWake;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0;
    return sigaction(ModemWakeSignal(), &wake, nullptr) == 0;
  }();
  return ready;
}

void UnblockModemWakeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, ModemWakeSignal());
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace connector
