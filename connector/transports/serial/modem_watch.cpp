#include "transports/serial/modem_watch.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <optional>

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
  int serial_icounter_struct::*count;
};
constexpr TLineStatus kLineStatus[] = {
    {TIOCM_CTS, stCtsOn, stCtsOff, &serial_icounter_struct::cts},
    {TIOCM_DSR, stDsrOn, stDsrOff, &serial_icounter_struct::dsr},
    {TIOCM_RNG, stRingOn, stRingOff, &serial_icounter_struct::rng},
    {TIOCM_CD, stDcdOn, stDcdOff, &serial_icounter_struct::dcd},
};

// Rounds of reading counts, lines, counts before a state read during a storm of changes is
// taken as it is.
constexpr int kStateReads = 8;

bool SameCounts(const serial_icounter_struct& a, const serial_icounter_struct& b) {
  for (const TLineStatus& s : kLineStatus) {
    if (a.*s.count != b.*s.count) {
      return false;
    }
  }
  return true;
}

}  // namespace

int TModemWatch::ReadState(TLineState& state) {
  serial_icounter_struct before{};
  counted_ = counted_ && io_.GetLineCounts(fd_, &before) == 0;
  state.counts.reset();
  for (int round = 1;; ++round) {
    if (io_.GetModemLines(fd_, &state.lines) != 0) {
      return -1;
    }
    serial_icounter_struct after{};
    counted_ = counted_ && io_.GetLineCounts(fd_, &after) == 0;
    if (!counted_) {
      return 0;
    }
    // Counts that moved while the lines were read may or may not show in them: read again.
    if (SameCounts(before, after) || round == kStateReads) {
      state.counts = after;
      return 0;
    }
    before = after;
  }
}

std::vector<LONG> StateChanges(const TLineState& before, const TLineState& now) {
  if (!before.counts || !now.counts) {
    return LineChanges(before.lines, now.lines);
  }
  // A line back at the level it had has still changed when its count moved: the change
  // came and went between two looks (or before the wait began), and is reported as both.
  std::vector<LONG> codes;
  for (const TLineStatus& s : kLineStatus) {
    const bool on = (now.lines & s.bit) != 0;
    if (on != ((before.lines & s.bit) != 0)) {
      codes.push_back(on ? s.on : s.off);
    } else if ((*now.counts).*s.count != (*before.counts).*s.count) {
      codes.push_back(on ? s.off : s.on);
      codes.push_back(on ? s.on : s.off);
    }
  }
  return codes;
}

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
  // The lines may have changed since the caller read them, so they are read before the
  // first wait too. The counts read with them show a change made after that read but before
  // the wait began, which the wait itself does not see.
  TLineState seen{lines, std::nullopt};
  bool watching = ReportChanges(seen);
  while (watching && !stop_) {
    if (io_.WaitModemChange(fd_, kWatchedLines) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;  // no support for waiting, or the line went away: the I/O thread reports that
    }
    watching = ReportChanges(seen);
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  exited_.notify_all();
}

bool TModemWatch::ReportChanges(TLineState& seen) {
  TLineState now;
  while (ReadState(now) != 0) {
    if (errno != EINTR || stop_) {
      return false;
    }
  }
  std::vector<LONG> codes = StateChanges(seen, now);
  seen = now;
  if (!codes.empty() && !stop_) {
    onChange_(std::move(codes));
  }
  return true;
}

}  // namespace connector
