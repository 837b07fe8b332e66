#include "capture/recorder.h"

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "capture/pcapng_blocks.h"

namespace connector {

namespace {

std::uint64_t WallClockNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::string UtcText(std::uint64_t ns) {
  const auto seconds = static_cast<std::time_t>(ns / 1'000'000'000u);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%09lluZ",
                static_cast<unsigned long long>(ns % 1'000'000'000u));
  return text;
}

// A file that grows beyond the process's file-size limit would raise SIGXFSZ, and a pipe
// whose reader has gone SIGPIPE, whose defaults end the whole program; blocked on the writer
// thread (each goes to the thread that wrote), the write fails with EFBIG or EPIPE instead
// and only the recording stops.
void BlockWriteSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

TRecorder::TRecorder(TCaptureSettings settings, std::string_view sessionNote, TFailure onFailure)
    : settings_(std::move(settings)),
      onFailure_(std::move(onFailure)),
      monoStart_(Clock::now()),
      wallStartNs_(WallClockNs()) {
  std::string note =
      "Recorded by the vornic connector. Wall clock at the start: " + UtcText(wallStartNs_) +
      "; monotonic clock at the start: " + std::to_string(monoStart_.time_since_epoch().count()) +
      " ns. ";
  note += sessionNote;
  pending_.reserve(kBuffer);
  thread_ =
      std::thread([this, header = FileHeaderBlocks(note)]() mutable { Run(std::move(header)); });
}

TRecorder::~TRecorder() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::uint64_t TRecorder::TimeNs() const {
  const auto since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - monoStart_);
  return wallStartNs_ + static_cast<std::uint64_t>(since.count());
}

template <class Encode>
void TRecorder::Add(Encode&& encode) {
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    if (failed_ || stop_ || behind_) {
      return;
    }
    const std::size_t before = pending_.size();
    try {
      encode(pending_, TimeNs());
    } catch (const std::bad_alloc&) {
      pending_.resize(before);  // no memory for the block: recording ends, the line goes on
      behind_ = true;
    }
    if (pending_.size() > kMostBehind) {
      behind_ = true;  // the writer reports it; the memory goes at once
      pending_.clear();
      pending_.shrink_to_fit();
    }
    // The writer sleeps until the first block, then gathers for kBatchWait or kBatch bytes.
    tell =
        (before == 0 && writerIdle_) || (before < kBatch && pending_.size() >= kBatch) || behind_;
  }
  if (tell) {
    wake_.notify_one();
  }
}

void TRecorder::Received(std::string_view bytes) {
  Add([&](std::string& out, std::uint64_t t) {
    AppendPacket(out, kLineInterface, t, TDirection::Received, bytes);
  });
}

void TRecorder::Sent(std::string_view bytes) {
  Add([&](std::string& out, std::uint64_t t) {
    AppendPacket(out, kLineInterface, t, TDirection::Sent, bytes);
  });
}

void TRecorder::Event(std::string_view text) {
  Add([&](std::string& out, std::uint64_t t) {
    AppendPacket(out, kEventInterface, t, TDirection::None, text, text);
  });
}

void TRecorder::Run(std::string header) {
  BlockWriteSignals();
  try {
    TCaptureFile file(settings_.path, settings_.rotation, std::move(header),
                      [this] { return stop_.load(); });
    WriteUntilStopped(file);
  } catch (const TConnectorError& e) {
    Fail(e);
  } catch (const std::exception& e) {
    Fail(TConnectorError(TErrorKind::Capture, 0, settings_.path,
                         std::string("cannot be written: ") + e.what()));
  }
}

void TRecorder::Fail(const TConnectorError& error) {
  {
    std::lock_guard lock(mutex_);
    failed_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
  }
  onFailure_(error);
}

void TRecorder::WriteUntilStopped(TCaptureFile& file) {
  std::string taken;
  taken.reserve(kBuffer);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (pending_.empty()) {
      writerIdle_ = true;
      wake_.wait(lock, [&] { return stop_ || behind_ || !pending_.empty(); });
      writerIdle_ = false;
    }
    if (!stop_ && !behind_) {
      wake_.wait_for(lock, kBatchWait,
                     [&] { return stop_ || behind_ || pending_.size() >= kBatch; });
    }
    if (behind_) {
      throw TConnectorError(TErrorKind::Capture, 0, settings_.path,
                            "cannot be written as fast as the line delivers");
    }
    if (pending_.empty()) {
      return;  // stopped, and all is written
    }
    taken.swap(pending_);  // both keep their room: no allocation while the line runs
    lock.unlock();
    file.Write(taken);
    taken.clear();
    lock.lock();
  }
}

}  // namespace connector
