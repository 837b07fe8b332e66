/*
 * Builds a fresh line and control for each run and has the control listening before the clocks are
 * first read; a sender thread then floods the far end while the calling thread runs the rig until
 * the sink's count reaches the total.
 */
#include "listen_run.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <stdexcept>

#include "com/bstr.h"
#include "com/text.h"
#include "control_rig.h"
#include "links.h"

namespace bench {

namespace {

// The process's CPU time (all threads, user and system), which a busy machine stretches far
// less than the wall clock.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // 2 s and 500000 us give 2.5.
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double ListenSeconds(const TListenRun& run, const std::string& frame, double& cpu) {
  // Declared before the rig, so both lines outlive it on every exit.
  TPtyPair pty;
  TLoopback loopback;
  TControlRig rig;
  if (run.tcp) {
    rig.UseTcpClient(loopback.Port());
  } else {
    rig.UseSerial(pty.path);
  }
  rig.Frame(run.frame, run.lines);
  if (run.capture) {
    BString path(NarrowToWide(*run.capture));
    rig.Check(rig.Control().put_CapturePath(path.Get()), "put_CapturePath");
  }
  rig.Check(rig.Control().Open(), "Open");
  // Accept follows Open, which makes the connection; a pty run keeps an empty TFd.
  TFd peer = run.tcp ? loopback.Accept() : TFd();
  rig.Check(rig.Control().StartListen(), "StartListen");
  // The condition is never true, so this only gives the rig a moment before timing starts.
  rig.RunUntil([] { return false; }, std::chrono::milliseconds(1));
  TCountingSink& sink = rig.Sink();
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  {
    // The block's end joins the sender before the clocks are read again.
    TSender sender(run.tcp ? peer.Get() : pty.master.Get(), frame, run.piece, run.total);
    if (!rig.RunUntil([&] { return sink.units >= run.total; })) {
      // Throwing here leaves cpu unchanged.
      throw std::runtime_error("the control delivered " + std::to_string(sink.units) + " of " +
                               std::to_string(run.total) + " bytes");
    }
  }
  const double seconds = Seconds(Clock::now() - start);
  cpu = CpuSeconds() - cpuStart;
  rig.Check(rig.Control().Close(), "Close");
  return seconds;
}

}  // namespace bench
