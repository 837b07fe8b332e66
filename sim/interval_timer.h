// A periodic timer as a descriptor to poll, for the readings sent unasked.
#pragma once

#include "fd.h"

class TIntervalTimer {
 public:
  // A period of 0 makes a timer that never fires.
  explicit TIntervalTimer(int periodMs);

  int Fd() const { return fd_.Get(); }
  // Starts counting a whole period from now.
  void Start();
  void Stop();
  // True when at least one period has passed since the last call; missed periods merge.
  bool Expired();

 private:
  void Arm(int ms);

  TFd fd_;
  int periodMs_;
};
