// Process CPU at a steady rate: 64-byte lines into a pty at 1 MB/s and at 10 kB/s, the
// sender writing what is due once a millisecond, as a device on a USB adapter delivers.
// The demo window as the program builds it (Open and Start Listen with the shipped
// settings, 100 bytes an event) against a plain Qt terminal reading the same pty into a
// QPlainTextEdit, each run in a fresh process on Qt's offscreen platform. Each child counts
// its own CPU (all threads, user and system) from when it is ready until every byte is
// shown; the figure is the median over alternated pairs of window over terminal.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VornicDemo/VornicDemo.h"
#include "child_process.h"
#include "demo_listening.h"
#include "figures.h"
#include "links.h"
#include "plain_terminal.h"
#include "qt/backend_factory.h"
#include "vcl/application.h"

namespace {

using namespace bench;

constexpr std::size_t kLine = 64;
// Whole lines and whole events of the shipped 100 bytes: a last partial event would wait
// out the quiet time-out.
constexpr std::size_t kUnit = 6400;
constexpr auto kTick = std::chrono::milliseconds(1);

struct TRate {
  const char* name;
  std::size_t bytesPerSecond;
  double seconds;
};
constexpr TRate kRates[] = {{"1MBps", 1'000'000, 5}, {"10kBps", 10'000, 5}};

std::size_t TotalOf(const TRate& rate) {
  const auto bytes = static_cast<std::size_t>(rate.bytesPerSecond * rate.seconds);
  return (bytes + kUnit - 1) / kUnit * kUnit;
}

long long CpuNs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// ---- the children -----------------------------------------------------------------------

// Says "ready" once settled, and "done <cpu ns since ready>" once `total` bytes are shown.
class TShownCounter {
 public:
  explicit TShownCounter(std::size_t total) : total_(total) {}

  void Ready() {
    QTimer::singleShot(300, [this] {
      readyCpu_ = CpuNs();
      std::printf("ready\n");
      std::fflush(stdout);
    });
  }

  void Shown(std::size_t bytes) {
    shown_ += bytes;
    if (shown_ < total_ || done_) {
      return;
    }
    done_ = true;
    std::printf("done %lld\n", CpuNs() - readyCpu_);
    std::fflush(stdout);
    QTimer::singleShot(0, [] {
      if (Application != nullptr) {
        Application->Terminate();
      }
      QCoreApplication::exit(0);
    });
  }

 private:
  std::size_t total_;
  std::size_t shown_ = 0;
  bool done_ = false;
  long long readyCpu_ = 0;
};

int ChildWindow(std::size_t total) {
  const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
  TApplication application;
  Application->Initialize();
  Application->CreateForm(Form1);
  TShownCounter counter(total);
  QTimer::singleShot(0, [&counter] {
    if (!StartListening([&counter](std::size_t units) { counter.Shown(units); })) {
      return;
    }
    counter.Ready();
  });
  Application->Run();
  return 0;
}

int ChildPlain(const std::string& path, std::size_t total) {
  int argc = 1;
  char name[] = "vornic";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TShownCounter counter(total);
  TPlainTerminal terminal(path, [&counter](std::size_t bytes) { counter.Shown(bytes); });
  counter.Ready();
  return QApplication::exec();
}

// ---- the parent -------------------------------------------------------------------------

// Writes `total` bytes of lines to fd at `rate`: each tick, the whole lines due by then.
void SendPaced(int fd, std::size_t bytesPerSecond, std::size_t total) {
  const std::string frame = Frame(kLine, true);
  const auto start = Clock::now();
  timespec next{};
  ::clock_gettime(CLOCK_MONOTONIC, &next);
  std::size_t sent = 0;
  while (sent < total) {
    next.tv_nsec += std::chrono::nanoseconds(kTick).count();
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    const double elapsed = Seconds(Clock::now() - start);
    std::size_t due = static_cast<std::size_t>(elapsed * static_cast<double>(bytesPerSecond));
    due = std::min(total, due / kLine * kLine);
    std::string lines;
    for (std::size_t at = sent; at < due; at += kLine) {
      lines += frame;
    }
    for (std::size_t off = 0; off < lines.size();) {
      const ssize_t n = ::write(fd, lines.data() + off, lines.size() - off);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        throw std::runtime_error("writing to the pty failed");
      }
      off += static_cast<std::size_t>(n);
    }
    sent = std::max(sent, due);
  }
}

// One run: the child's CPU seconds for the paced bytes.
double RunPaced(bool window, const TRate& rate) {
  TPtyPair pty;
  const std::size_t total = TotalOf(rate);
  std::unique_ptr<TChild> child =
      window ? std::make_unique<TChild>("--child-window",
                                        std::vector<std::string>{"VORNIC_DEVICE_COM1=" + pty.path},
                                        std::vector<std::string>{std::to_string(total)})
             : std::make_unique<TChild>("--child-plain", std::vector<std::string>{},
                                        std::vector<std::string>{pty.path, std::to_string(total)});
  child->Expect("ready");
  SendPaced(pty.master.Get(), rate.bytesPerSecond, total);
  return std::stod(child->Expect("done")[1]) / 1e9;
}

void Measure(TReport& report, const TRate& rate, int repetitions) {
  TPairs pairs = Alternate(
      repetitions, [&] { return RunPaced(false, rate); }, [&] { return RunPaced(true, rate); });
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "x plain Qt terminal; terminal %.3f s, window %.3f s of CPU for %.1f s, median "
                "of %d",
                Median(pairs.baseline), Median(pairs.subject), rate.seconds, repetitions);
  report.AtMost(std::string("window_paced_") + rate.name + "_cpu", MedianSubjectOverBaseline(pairs),
                0.8, detail);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child-window" && argc > 2) {
    return ChildWindow(std::stoul(argv[2]));
  }
  if (mode == "--child-plain" && argc > 3) {
    return ChildPlain(argv[2], std::stoul(argv[3]));
  }
  // One rate alone: "1MBps" or "10kBps".
  TReport report;
  const int repetitions = Repetitions();
  for (const TRate& rate : kRates) {
    if (!mode.empty() && mode != rate.name) {
      continue;
    }
    try {
      Measure(report, rate, repetitions);
    } catch (const std::exception& e) {
      report.Failed(std::string("window_paced_") + rate.name, e.what());
    }
  }
  return report.Finish();
}
