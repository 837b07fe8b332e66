#include "replay.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys_error.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string SecondsText(std::uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(ns) / 1e9);
  return text;
}

// ppoll's time-out until `until`; null waits without end.
const timespec* TimeoutUntil(std::optional<Clock::time_point> until, timespec& storage) {
  if (!until) {
    return nullptr;
  }
  const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  storage.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  storage.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return &storage;
}

bool SameLine(const termios& a, const termios& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TReplay::TReplay(IEndpoint& endpoint, TStopSignals& signals, std::vector<TCaptureRecord> records,
                 TReplayConfig config)
    : endpoint_(endpoint), signals_(signals), records_(std::move(records)), config_(config) {
  for (const TCaptureRecord& r : records_) {
    if (r.kind == TCaptureRecord::TKind::Sent) {
      expected_ += r.data;
    }
  }
}

int TReplay::Run() {
  // The kernel may fire a sleeper's timer up to 50 us late by default, to gather wake-ups;
  // a replay keeps its times instead. Failing costs only that accuracy.
  (void)::prctl(PR_SET_TIMERSLACK, 1UL);
  TOutcome outcome = WaitForPeer();
  if (outcome == TOutcome::Done) {
    outcome = Settle();
  }
  anchor_ = Clock::now();
  anchorNs_ = records_.empty() ? 0 : records_.front().timeNs;
  std::size_t played = 0;
  while (outcome == TOutcome::Done && played < records_.size()) {
    outcome = Play(records_[played]);
    played += outcome == TOutcome::Done ? 1 : 0;
  }
  if (outcome == TOutcome::Done) {
    // The recording is over; the host closes, as it did when it was made.
    outcome = Pump(std::nullopt, {}, SIZE_MAX);
  }
  return Report(outcome, played);
}

int TReplay::Report(TOutcome outcome, std::size_t played) const {
  switch (outcome) {
    case TOutcome::Stopped:
      return 0;
    case TOutcome::Differs:
      std::fprintf(stderr, "vornic-sim: %s\n", difference_.c_str());
      return 1;
    case TOutcome::Gone:
    case TOutcome::Done:
      break;
  }
  if (played < records_.size()) {
    std::fprintf(stderr,
                 "vornic-sim: the host left after %zu of the recording's %zu records, at "
                 "offset %zu of the %zu bytes it sent in the recording\n",
                 played, records_.size(), received_, expected_.size());
    return 1;
  }
  if (config_.expect && received_ < expected_.size()) {
    std::fprintf(stderr, "vornic-sim: the host left at offset %zu; the recording has %s there\n",
                 received_, Hex(static_cast<unsigned char>(expected_[received_])).c_str());
    return 1;
  }
  return 0;
}

TReplay::TOutcome TReplay::WaitForPeer() {
  while (!endpoint_.HasPeer()) {
    std::array<pollfd, 2> fds{{{signals_.Fd(), POLLIN, 0}, {endpoint_.ArrivalFd(), POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), endpoint_.ArrivalTimeoutMs());
    if (ready < 0 && errno != EINTR) {
      throw TSysError("waiting for the host");
    }
    if (fds[0].revents != 0 && signals_.Take() != 0) {
      return TOutcome::Stopped;
    }
    endpoint_.Accept();
  }
  return TOutcome::Done;
}

TReplay::TOutcome TReplay::Settle() {
  const int fd = endpoint_.PeerFd();
  termios seen{};
  if (::tcgetattr(fd, &seen) != 0) {
    return TOutcome::Done;  // no line to set up: a socket
  }
  auto quietSince = Clock::now();
  for (;;) {
    const auto until = std::min(quietSince + kSettle, Clock::now() + std::chrono::milliseconds(1));
    if (TOutcome o = Pump(until, {}, 0); o != TOutcome::Done) {
      return o;
    }
    termios now{};
    if (::tcgetattr(fd, &now) == 0 && !SameLine(now, seen)) {
      seen = now;
      quietSince = Clock::now();
    } else if (Clock::now() >= quietSince + kSettle) {
      return TOutcome::Done;
    }
  }
}

Clock::time_point TReplay::DueTime(std::uint64_t timeNs) const {
  if (config_.speed <= 0 || timeNs <= anchorNs_) {
    return anchor_;
  }
  const double ns = static_cast<double>(timeNs - anchorNs_) / config_.speed;
  return anchor_ + std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

TReplay::TOutcome TReplay::Play(const TCaptureRecord& record) {
  switch (record.kind) {
    case TCaptureRecord::TKind::Received:
      return Pump(DueTime(record.timeNs), record.data, 0);
    case TCaptureRecord::TKind::Sent: {
      owed_ += record.data.size();
      if (!config_.expect) {
        return TOutcome::Done;
      }
      const TOutcome o = Pump(std::nullopt, {}, owed_);
      // A host slower than the recording moves what follows on, so that the gaps after
      // its command stay as they were.
      if (const auto now = Clock::now(); o == TOutcome::Done && now > DueTime(record.timeNs)) {
        anchor_ = now;
        anchorNs_ = record.timeNs;
      }
      return o;
    }
    case TCaptureRecord::TKind::Event:
      if (record.data.rfind("modem", 0) == 0) {
        TellModem(record);
      }
      return TOutcome::Done;
  }
  return TOutcome::Done;
}

void TReplay::TellModem(const TCaptureRecord& record) const {
  const std::uint64_t at = record.timeNs - std::min(record.timeNs, records_.front().timeNs);
  std::fprintf(stderr, "vornic-sim: at %s the recording has \"%s\", which this line cannot carry\n",
               SecondsText(at).c_str(), record.data.c_str());
}

TReplay::TOutcome TReplay::Pump(std::optional<Clock::time_point> until, std::string_view out,
                                std::size_t needed) {
  for (;;) {
    const bool due = !until || Clock::now() >= *until;
    if (due && !out.empty()) {
      TTransfer sent = endpoint_.Write(out);
      if (sent.gone) {
        return TOutcome::Gone;
      }
      out.remove_prefix(sent.bytes);
    }
    if (due && out.empty() && received_ >= needed) {
      return TOutcome::Done;
    }
    const bool writing = due && !out.empty();
    std::array<pollfd, 2> fds{
        {{signals_.Fd(), POLLIN, 0},
         {endpoint_.PeerFd(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}}};
    timespec storage{};
    const int ready =
        ::ppoll(fds.data(), fds.size(), writing ? nullptr : TimeoutUntil(until, storage), nullptr);
    if (ready < 0 && errno != EINTR) {
      throw TSysError("waiting for the host");
    }
    if (fds[0].revents != 0 && signals_.Take() != 0) {
      return TOutcome::Stopped;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (TOutcome o = Take(); o != TOutcome::Done) {
        return o;
      }
    }
  }
}

// Reads what the peer sent and, with `expect`, holds it against the recording.
TReplay::TOutcome TReplay::Take() {
  std::array<char, 65536> buffer;
  TTransfer got = endpoint_.Read(buffer.data(), buffer.size());
  if (got.gone) {
    return TOutcome::Gone;
  }
  for (std::size_t i = 0; i < got.bytes && config_.expect; ++i) {
    const auto byte = static_cast<unsigned char>(buffer[i]);
    const std::size_t offset = received_ + i;
    if (offset >= expected_.size()) {
      difference_ = "the host sent " + Hex(byte) + " at offset " + std::to_string(offset) +
                    ", beyond the " + std::to_string(expected_.size()) +
                    " bytes it sent in the recording";
      return TOutcome::Differs;
    }
    if (byte != static_cast<unsigned char>(expected_[offset])) {
      difference_ = "the host sent " + Hex(byte) + " at offset " + std::to_string(offset) +
                    " where the recording has " +
                    Hex(static_cast<unsigned char>(expected_[offset]));
      return TOutcome::Differs;
    }
  }
  received_ += got.bytes;
  return TOutcome::Done;
}
