// SIGINT, SIGTERM and SIGHUP as a descriptor the loop polls, so that a stop is handled
// between two steps of the loop and never in the middle of one.
#pragma once

#include <signal.h>

#include "posix/fd.h"

class TStopSignals {
 public:
  // Blocks the signals for this thread and opens their signalfd.
  TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;
  // Restores the signal mask found at construction.
  ~TStopSignals();

  int Fd() const { return fd_.Get(); }
  // The signal that arrived, or 0 if none did.
  int Take();

 private:
  sigset_t previous_;
  TFd fd_;
};
