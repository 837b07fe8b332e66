#include "transports/serial/modem_watch.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "link/modem_wake.h"
#include "texts/status.h"

namespace connector {

namespace {

constexpr int kWatchedLines = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD;

struct TLineStatus {
  int bit;
  LONG on;
  LONG off;
};
constexpr TLineStatus kLineStatus[] = {
    {TIOCM_CTS, stCtsOn, stCtsOff},
    {TIOCM_DSR, stDsrOn, stDsrOff},
    {TIOCM_RNG, stRingOn, stRingOff},
    {TIOCM_CD, stDcdOn, stDcdOff},
};

}  // namespace

std::vector<LONG> LineChanges(int before, int now) {
  std::vector<LONG> codes;
  for (const TLineStatus& s : kLineStatus) {
    if ((before & s.bit) != (now & s.bit)) {
      codes.push_back((now & s.bit) != 0 ? s.on : s.off);
    }
  }
  return codes;
}

LONG ModemLineBits(int lines) {
  LONG bits = 0;
  bits |= (lines & TIOCM_CTS) != 0 ? VornicModemLine::CTS : 0;
  bits |= (lines & TIOCM_DSR) != 0 ? VornicModemLine::DSR : 0;
  bits |= (lines & TIOCM_RNG) != 0 ? VornicModemLine::RI : 0;
  bits |= (lines & TIOCM_CD) != 0 ? VornicModemLine::DCD : 0;
  bits |= (lines & TIOCM_DTR) != 0 ? VornicModemLine::DTR : 0;
  bits |= (lines & TIOCM_RTS) != 0 ? VornicModemLine::RTS : 0;
  return bits;
}

TModemWatch::TModemWatch(ILineIo& io, int fd, int initialLines, TOnChange onChange)
    : io_(io), fd_(fd), onChange_(std::move(onChange)) {
  thread_ = std::thread([this, initialLines] { Loop(initialLines); });
}

TModemWatch::~TModemWatch() {
  stop_ = true;
  // The signal may come just before the thread enters its wait, so it is repeated until the
  // thread is seen to leave.
  std::unique_lock lock(mutex_);
  while (!done_) {
    io_.InterruptWait(thread_.native_handle());
    exited_.wait_for(lock, std::chrono::milliseconds(5));
  }
  lock.unlock();
  thread_.join();
}

void TModemWatch::Loop(int lines) {
  UnblockModemWakeSignal();
  while (!stop_) {
    if (io_.WaitModemChange(fd_, kWatchedLines) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;  // no support for waiting, or the line went away: the I/O thread reports that
    }
    int now = 0;
    if (io_.GetModemLines(fd_, &now) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    std::vector<LONG> codes = LineChanges(lines, now);
    lines = now;
    if (!codes.empty() && !stop_) {
      onChange_(std::move(codes));
    }
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  exited_.notify_all();
}

}  // namespace connector
