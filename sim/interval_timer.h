// A timer as a descriptor to poll: periodic for the readings sent unasked, or once for the
// pause that ends a command.
#pragma once

#include "posix/fd.h"

class TIntervalTimer {
 public:
  // A period of 0 makes a timer that never fires.
  explicit TIntervalTimer(int periodMs);

  int Fd() const { return fd_.Get(); }
  // Starts counting a whole period from now.
  void Start();
  // Fires once, `ms` from now, whatever the period; a later call starts it again.
  void Once(int ms);
  void Stop();
  // True when at least one period has passed since the last call; missed periods merge.
  bool Expired();

 private:
  void Arm(int ms, bool periodic);

  TFd fd_;
  int periodMs_;
};
