#include "listener.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "com/object.h"
#include "command_runner.h"
#include "event_sink.h"
#include "exit_status.h"

namespace cli {

std::string TListener::Stamp() const {
  if (options_.format.timestamps == TTimestamps::None) {
    return {};
  }
  return Timestamp(options_.format.timestamps, std::chrono::system_clock::now(),
                   Clock::now() - start_) +
         "\t";
}

void TListener::OnData(const std::string& frame) {
  if (CountReached() || !outputFailure_.empty()) {
    return;  // came after the last one asked for, or cannot be written
  }
  std::string out = Stamp();
  if (options_.format.hex) {
    out += HexBytes(frame) + "\t";
  }
  try {
    WriteOut(out + EscapedText(frame) + "\n");
  } catch (const std::system_error& e) {
    outputFailure_ = e.what();
    return;
  }
  ++frames_;
  bytes_ += static_cast<long long>(frame.size());
}

void TListener::OnStatus(const std::vector<LONG>& codes) {
  for (const LONG code : codes) {
    std::fprintf(stderr, "%s%s\n", Stamp().c_str(), session_.StatusText(code).c_str());
  }
  std::fflush(stderr);
}

void TListener::OnError(HRESULT code) {
  Complain("listen", session_.ErrorText(code));
}

void TListener::TellServerPort() const {
  LONG port = -1;
  if (SUCCEEDED(session_.Headless()->get_ServerPort(&port)) && port >= 0) {
    Complain("listen", "the TCP server is on port " + std::to_string(port));
  }
}

void TListener::OnClose() {
  ended_ = true;
}

void TListener::Wait(TSignalWatch& signals) {
  int timeout = -1;
  if (options_.duration) {
    const auto end = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(*options_.duration));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      timeUp_ = true;
      return;
    }
    timeout = static_cast<int>(std::min<long long>(left, 60'000));
  }
  pollfd fds[] = {{session_.WakeFd(), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
  if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  if ((fds[1].revents & POLLIN) != 0) {
    signal_ = signals.Take();
  }
}

int TListener::Run(TSignalWatch& signals) {
  auto sink = MakeObject<TEventSink>(
      TEventHandlers{[this](const std::string& f) { OnData(f); },
                     [this](const std::vector<LONG>& c) { OnStatus(c); },
                     [this](HRESULT c) { OnError(c); }, [this] { OnClose(); }});
  const TAdvise advise(session_.Control(), sink.Get());
  session_.Check(session_.Control()->Open());
  TellServerPort();
  start_ = Clock::now();
  session_.Check(session_.Control()->StartListen());
  while (GoesOn()) {
    session_.Drain();
    if (!GoesOn()) {
      break;
    }
    Wait(signals);
  }
  return Finish();
}

std::string TListener::Summary() const {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const char* why = signal_ == SIGINT    ? " (SIGINT)"
                    : signal_ == SIGTERM ? " (SIGTERM)"
                    : ended_             ? " (the connection ended)"
                                         : "";
  char text[160];
  std::snprintf(text, sizeof text, "%ld %s, %lld bytes in %.1f s%s", frames_,
                frames_ == 1 ? "frame" : "frames", bytes_, seconds, why);
  return text;
}

int TListener::Finish() {
  // What was received before the end is delivered first: the events already posted, then
  // the frame that waits for its end, which Close hands over.
  session_.DrainAll();
  if (!ended_) {
    session_.Control()->Close();
    session_.DrainAll();
  }
  Complain("listen", Summary());
  if (!outputFailure_.empty()) {
    Complain("listen", outputFailure_);
    return kExitFailed;
  }
  if (signal_ == SIGINT) {
    return kExitInterrupted;
  }
  if (signal_ == SIGTERM) {
    return kExitTerminated;
  }
  return ended_ ? kExitFailed : kExitOk;
}

}  // namespace cli
