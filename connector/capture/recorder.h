// Records a connection's session: each chunk received or sent with its time and direction,
// and the link's events, into pcapng files (see pcapng_blocks.h and capture_file.h).
//
// The connection's threads only encode a block into memory under a short lock; a writer
// thread of the recorder takes what gathered, at most every kBatchWait or once kBatch
// bytes wait, and writes it, so that no disk ever holds the line up. A failure (the file
// cannot be made, the disk is full, the recording falls kMostBehind behind the line) is
// reported once through onFailure, from the writer thread with no lock of the recorder
// held, and recording stops; the connection goes on.
//
// Times: the monotonic clock, in nanoseconds, placed on the wall clock read once at the
// start (the section header's comment gives both), so that intervals are exact and the
// times readable.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "capture/capture_file.h"
#include "texts/error.h"

namespace connector {

struct TCaptureSettings {
  std::string path;  // empty: no recording
  TRotation rotation;
};

class TRecorder {
 public:
  using TFailure = std::function<void(const TConnectorError&)>;
  static constexpr std::size_t kBatch = 256 * 1024;
  static constexpr std::chrono::milliseconds kBatchWait{20};
  static constexpr std::size_t kMostBehind = 64u << 20;
  // What each of the two buffers (gathering, being written) holds before it must grow.
  static constexpr std::size_t kBuffer = 2 * kBatch;

  // Starts the writer thread, which creates the first file. `sessionNote` (the link and its
  // settings) heads every file.
  TRecorder(TCaptureSettings settings, std::string_view sessionNote, TFailure onFailure);
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;
  // Writes what is left and ends the writer thread.
  ~TRecorder();

  void Received(std::string_view bytes);
  void Sent(std::string_view bytes);
  // One line of text: "open ...", "modem ...", "gone ...", "back", "close".
  void Event(std::string_view text);

 private:
  using Clock = std::chrono::steady_clock;

  std::uint64_t TimeNs() const;
  template <class Encode>
  void Add(Encode&& encode);
  void Run(std::string header);
  void WriteUntilStopped(TCaptureFile& file);
  void Fail(const TConnectorError& error);

  TCaptureSettings settings_;
  TFailure onFailure_;
  Clock::time_point monoStart_;
  std::uint64_t wallStartNs_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;  // whole blocks not yet written
  // Set under the lock; atomic, so that a write waiting for room can look without it.
  std::atomic<bool> stop_ = false;
  bool failed_ = false;
  bool behind_ = false;      // more than kMostBehind waited: recording ends
  bool writerIdle_ = false;  // the writer waits for a first block
  std::thread thread_;
};

}  // namespace connector
