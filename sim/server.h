// The simulator's loop: one peer at a time on an endpoint, the instrument answering it,
// readings sent unasked, and a clean stop.
#pragma once

#include <cstddef>
#include <string>

#include "endpoint.h"
#include "instrument.h"
#include "interval_timer.h"
#include "stop_signals.h"

class TServer {
 public:
  // Output waiting for a peer that does not read is held up to this size; beyond it, its
  // input waits and readings sent unasked are skipped.
  static constexpr std::size_t kOutboxLimit = 64 * 1024;
  // The quiet after which a command without a line end is taken as ended.
  static constexpr int kPauseMs = 300;

  struct TConfig {
    int intervalMs = 1500;
    bool once = false;
  };

  TServer(IEndpoint& endpoint, TInstrument& instrument, TStopSignals& signals, TConfig config);

  // Serves until a stop signal arrives or, with `once`, until the first peer has left.
  // Returns the signal, or 0 when the peer left.
  int Run();

 private:
  void OnArrival();
  void OnPeerReadable();
  void OnTimer();
  void OnPause();
  void OnPeerGone();
  void Flush();
  bool Finished() const { return config_.once && peerLeft_; }

  IEndpoint& endpoint_;
  TInstrument& instrument_;
  TStopSignals& signals_;
  TConfig config_;
  TIntervalTimer timer_;
  TIntervalTimer pause_{0};
  std::string outbox_;
  bool peerLeft_ = false;
};
