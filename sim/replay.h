// Plays a recorded session back as the device: to the first peer that comes, the chunks the
// host received in the recording, at their recorded times (scaled by the speed, or as fast
// as the peer takes them); with `expect`, each chunk the host sent must come from the peer
// before the replay goes on, byte for byte. Modem-line changes of the recording cannot be
// carried by a pty or a plain TCP port: each is told on stderr with its time instead.
//
// It starts when the peer is there, and on a pty once the peer has set its line up: a host
// that opens a port sets the line and then discards its input, so bytes sent before that
// would be lost.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "capture_reader.h"
#include "endpoint.h"
#include "stop_signals.h"

struct TReplayConfig {
  double speed = 1.0;  // 0: as fast as the peer takes it
  bool expect = false;
};

class TReplay {
 public:
  // How long a pty's line must stay as the peer set it before the replay begins.
  static constexpr std::chrono::milliseconds kSettle{20};

  TReplay(IEndpoint& endpoint, TStopSignals& signals, std::vector<TCaptureRecord> records,
          TReplayConfig config);

  // Plays the recording, then waits for the peer to leave. 0 when all was played and the
  // peer left (or a stop signal came); 1 when the peer sent other bytes than the recording
  // holds, or left before the replay was over (why is on stderr).
  int Run();

 private:
  using Clock = std::chrono::steady_clock;
  enum class TOutcome { Done, Stopped, Gone, Differs };

  TOutcome WaitForPeer();
  TOutcome Settle();
  // Takes the peer's input while it waits until `until` (none: no waiting), all of `out`
  // has gone and the peer has sent `needed` bytes in all.
  TOutcome Pump(std::optional<Clock::time_point> until, std::string_view out, std::size_t needed);
  TOutcome Take();
  TOutcome Play(const TCaptureRecord& record);
  Clock::time_point DueTime(std::uint64_t timeNs) const;
  void TellModem(const TCaptureRecord& record) const;
  int Report(TOutcome outcome, std::size_t played) const;

  IEndpoint& endpoint_;
  TStopSignals& signals_;
  std::vector<TCaptureRecord> records_;
  TReplayConfig config_;
  std::string expected_;      // all the host sent in the recording
  std::size_t received_ = 0;  // bytes the peer has sent so far
  std::size_t owed_ = 0;      // of them, those the recording's chunks so far hold
  std::string difference_;    // why the peer's bytes differ
  // The recorded time that corresponds to `anchor_`: where the replay's clock is set.
  std::uint64_t anchorNs_ = 0;
  Clock::time_point anchor_{};
};
