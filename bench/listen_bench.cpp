// The control listening, against the raw reader on an identical line in the same run: a
// sender floods a pty in 64 KiB writes (as fast as the line goes) or a loopback connection
// in 4 KiB writes (as a network serial server forwards its buffer), whatever the framing.
// The figure is the raw reader's time over the control's, from the first write until the
// owner's sink has received every byte: 1.0 means the control keeps up with the line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "control_rig.h"
#include "figures.h"
#include "links.h"
#include "listen_run.h"

namespace {

using namespace bench;

struct TCase {
  const char* name;
  bool tcp;
  long frame;  // bytes per frame
  bool lines;  // frames end in '\n' and are cut there
  std::size_t total;
  double target;
};

constexpr std::size_t kMiB = 1 << 20;

const TCase kCases[] = {
    {"pty_listen_64KiB_frames", false, 65536, false, 16 * kMiB, 0.95},
    {"pty_listen_4KiB_lines", false, 4096, true, 16 * kMiB, 0.95},
    {"pty_listen_100B_frames", false, 100, false, 1000 * 16 * 1024, 0.95},
    {"pty_listen_64B_lines", false, 64, true, 16 * kMiB, 0.95},
    {"tcp_listen_64KiB_frames", true, 65536, false, 256 * kMiB, 0.9},
    {"tcp_listen_4KiB_lines", true, 4096, true, 64 * kMiB, 0.9},
    // 131 MB, whole frames: in a run of a few megabytes the raw reader finds the data still
    // in the caches and reads at three times its sustained rate.
    {"tcp_listen_100B_frames", true, 100, false, 100 * 1280 * 1024, 0.5},
};

std::size_t PieceOf(const TCase& c) {
  return c.tcp ? 4096 : 65536;
}

double ControlSeconds(const TCase& c, const std::string& frame) {
  double cpu = 0;
  return ListenSeconds(TListenRun{c.tcp, c.frame, c.lines, c.total, PieceOf(c), std::nullopt},
                       frame, cpu);
}

}  // namespace

// Usage: vornic-bench-listen [part of a name...]: only the cases named (all by default).
int main(int argc, char** argv) {
  auto wanted = [&](const TCase& c) {
    for (int i = 1; i < argc; ++i) {
      if (std::strstr(c.name, argv[i]) != nullptr) {
        return true;
      }
    }
    return argc < 2;
  };
  TReport report;
  try {
    TApartmentScope apartment;
    const int repetitions = Repetitions();
    for (const TCase& c : kCases) {
      if (!wanted(c)) {
        continue;
      }
      const std::string frame = Frame(static_cast<std::size_t>(c.frame), c.lines);
      try {
        TPairs pairs = Alternate(
            repetitions,
            [&] {
              return c.tcp ? RawTcpSeconds(frame, PieceOf(c), c.total)
                           : RawPtySeconds(frame, PieceOf(c), c.total);
            },
            [&] { return ControlSeconds(c, frame); });
        const double rawMBs = c.total / Median(pairs.baseline) / 1e6;
        const double controlMBs = c.total / Median(pairs.subject) / 1e6;
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "x raw; raw %.0f MB/s, control %.0f MB/s, median of %d", rawMBs, controlMBs,
                      repetitions);
        report.AtLeast(c.name, MedianBaselineOverSubject(pairs), c.target, detail);
      } catch (const std::exception& e) {
        report.Failed(c.name, e.what());
      }
    }
  } catch (const std::exception& e) {
    report.Failed("listen", e.what());
  }
  return report.Finish();
}
