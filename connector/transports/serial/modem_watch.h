// Watches the input modem lines of a serial port (CTS, DSR, RI, DCD) on a thread of its own
// and reports each change as status codes. TIOCMIWAIT only wakes for changes after it began;
// where the driver counts changes (TIOCGICOUNT), the counts read before the wait show one
// made in between, once the wait returns. TIOCMIWAIT blocks without a time-out, so the
// destructor wakes the thread with the connector's wake signal (see modem_wake.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "com/types.h"
#include "link/line_io.h"

namespace connector {

// The status codes of the lines among CTS, DSR, RI and DCD that differ between two states
// (TIOCM_* bits), each once, on or off as it is now.
std::vector<LONG> LineChanges(int before, int now);
// TIOCM_* line states as VornicModemLine bits.
LONG ModemLineBits(int lines);

// The input lines at one moment and, where the driver keeps them, how often each has
// changed by then.
struct TLineState {
  int lines = 0;
  std::optional<serial_icounter_struct> counts;
};
// LineChanges, and with counts on both sides also a line that changed and came back.
std::vector<LONG> StateChanges(const TLineState& before, const TLineState& now);

class TModemWatch {
 public:
  using TOnChange = std::function<void(std::vector<LONG> codes)>;

  // Starts watching `fd`, whose lines are `initialLines` (TIOCM_* bits) now. Throws
  // std::system_error when no thread can be started.
  TModemWatch(ILineIo& io, int fd, int initialLines, TOnChange onChange);
  TModemWatch(const TModemWatch&) = delete;
  TModemWatch& operator=(const TModemWatch&) = delete;
  // Stops the thread and waits for it.
  ~TModemWatch();

 private:
  void Loop(int lines);
  // Reads the lines with the counts around them, until no count moves during the read.
  int ReadState(TLineState& state);
  // Reads the state and reports how it differs from `seen`; false when the lines cannot be
  // read any more.
  bool ReportChanges(TLineState& seen);

  ILineIo& io_;
  const int fd_;
  TOnChange onChange_;
  bool counted_ = true;  // until the driver is seen to keep no counts
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable exited_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace connector
