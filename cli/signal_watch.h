// SIGINT and SIGTERM as something to poll: they are blocked for this thread and every thread
// started after (so the control's threads never take them) and read from a signalfd.
#pragma once

#include "posix/fd.h"

namespace cli {

class TSignalWatch {
 public:
  TSignalWatch();  // throws std::system_error
  TSignalWatch(const TSignalWatch&) = delete;
  TSignalWatch& operator=(const TSignalWatch&) = delete;
  ~TSignalWatch();

  int Fd() const { return fd_.Get(); }
  // The signal that came, or 0 when none is waiting.
  int Take();

 private:
  TFd fd_;
};

}  // namespace cli
