// Listening as `vornic listen` does it: frames to stdout one line each as they come, the
// control's status and error texts to stderr, until --count or --duration, a signal, or the
// end of the connection; then the frames still waiting, and a summary on stderr.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "control_session.h"
#include "frame_format.h"
#include "signal_watch.h"

namespace cli {

struct TListenOptions {
  TFrameFormat format;
  std::optional<long> count;           // end after this many frames
  std::optional<double> duration;      // end after this many seconds
  std::optional<std::string> capture;  // the file the session is recorded to
};

class TListener {
 public:
  TListener(const TControlSession& session, const TListenOptions& options)
      : session_(session), options_(options) {}

  // Opens the configured control, listens and closes; the exit status.
  int Run(TSignalWatch& signals);

 private:
  using Clock = std::chrono::steady_clock;

  void OnData(const std::string& frame);
  void OnStatus(const std::vector<LONG>& codes);
  void OnError(HRESULT code);
  void OnClose();
  // For a TCP server, the port it listens on: the one the system chose for port 0.
  void TellServerPort() const;
  bool CountReached() const { return options_.count && frames_ >= *options_.count; }
  // Whether the loop goes on waiting for frames.
  bool GoesOn() const {
    return !ended_ && !timeUp_ && signal_ == 0 && !CountReached() && outputFailure_.empty();
  }
  // Waits for posted calls, a signal or the end of the duration.
  void Wait(TSignalWatch& signals);
  std::string Stamp() const;
  std::string Summary() const;
  int Finish();

  const TControlSession& session_;
  const TListenOptions& options_;
  Clock::time_point start_ = Clock::now();
  long frames_ = 0;
  long long bytes_ = 0;
  bool ended_ = false;  // the connection ended without Close
  bool timeUp_ = false;
  std::string outputFailure_;  // why standard output took no more frames
  int signal_ = 0;
};

}  // namespace cli
