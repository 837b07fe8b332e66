// The demo window end to end, each run in a fresh process on Qt's offscreen platform, built
// as the program builds it (backend, application, Form1 from its description), against
// baselines measured in the same run:
//  - a flood: Open and Start Listen with the shipped settings (100 bytes an event), 16 MiB
//    into the pty in 64 KiB writes. The raw reader's time for the same bytes over the
//    window's time; the longest gap between two ticks of a 10 ms timer on the main thread
//    while the flood lasts; the peak resident memory against the idle window plus 1.3 times
//    the content the memo and the list hold, which is what a window of the same program
//    costs once the same memo text and status rows are simply set (measured in the same
//    run); and what is resident once the flood is over and listening has stopped, against
//    the idle window plus 1.1 times that content: what the flood needed has gone back; and
//    the peak growth over the idle window per MiB received, at most 2 MB (the memo's text
//    alone is about 1.2 bytes a byte received, with the counts the handler puts before each).
//  - start-up: from starting the process to the end of the first paint, and the peak
//    resident memory then, against a plain Qt window with the same 33 widgets (read from
//    the same window description) in a process of the same program.
#include <malloc.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "VornicDemo/VornicDemo.h"
#include "child_process.h"
#include "demo_listening.h"
#include "figures.h"
#include "links.h"
#include "plain_window.h"
#include "qt/backend_factory.h"
#include "vcl/application.h"

namespace {

using namespace bench;

constexpr std::size_t kFrame = 100;  // the shipped NoOfBytes
// 16 MiB in whole events: a last partial frame would wait out the quiet time-out (1 s).
constexpr std::size_t kFloodBytes = (16 << 20) / kFrame * kFrame;
constexpr std::size_t kPiece = 64 * 1024;

// ---- the children -----------------------------------------------------------------------

// Ends the first paint of the window `top` belongs to: the time and the peak memory then.
class TFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()) {
      seen_ = true;
      // Every widget of the window paints in the same pass; its end is the next turn.
      QTimer::singleShot(0, [] {
        std::printf("painted %lld %zu\n", NowNs(), PeakResidentBytes());
        std::fflush(stdout);
        QCoreApplication::exit(0);
        if (Application != nullptr) {
          Application->Terminate();
        }
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

int ChildStartWindow() {
  const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
  TApplication application;
  Application->Initialize();
  Application->CreateForm(Form1);
  TFirstPaint probe;
  qApp->installEventFilter(&probe);
  Application->Run();
  return 0;
}

int ChildStartPlain() {
  int argc = 1;
  char name[] = "vornic";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::unique_ptr<QWidget> window = BuildPlainWindow(kVornicDemoDescription);
  TFirstPaint probe;
  app.installEventFilter(&probe);
  window->show();
  return QApplication::exec();
}

// Runs the flood on the window: says "ready <idle bytes>" once listening, then "done ..."
// when every byte of the flood has been shown, and "after <bytes>" once it is over.
class TFloodChild {
 public:
  explicit TFloodChild(std::size_t total) : total_(total) {}

  int Run() {
    const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
    TApplication application;
    Application->Initialize();
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [this] { Start(); });
    Application->Run();
    return 0;
  }

 private:
  void Start() {
    if (!StartListening([this](std::size_t units) { OnShown(units); })) {
      return;
    }
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] { OnTick(); });
    tick_.start(10);
    // Settled: what start-up and opening allocated is in.
    QTimer::singleShot(300, [] {
      std::printf("ready %zu\n", ResidentBytes());
      std::fflush(stdout);
    });
  }

  void OnTick() {
    const long long now = NowNs();
    if (received_ > 0 && received_ < total_ && lastTick_ > 0) {
      maxGapNs_ = std::max(maxGapNs_, now - lastTick_);
    }
    lastTick_ = now;
  }

  void OnShown(std::size_t units) {
    received_ += units;
    if (received_ < total_ || finished_) {
      return;
    }
    finished_ = true;
    const long long end = NowNs();
    tick_.stop();
    std::size_t listBytes = 0;
    const TStrings& rows = Form1->lbStatus->Items();
    for (int i = 0; i < rows.Count(); ++i) {
      listBytes += rows.Get(i).size();
    }
    std::printf("done %lld %lld %zu %zu %zu\n", end, maxGapNs_, PeakResidentBytes(),
                Form1->meListenData->Text().size(), listBytes);
    std::fflush(stdout);
    QTimer::singleShot(0, [] { Form1->btnStopListen->Click(); });
    // Over: what the flood needed has had its time to go back.
    QTimer::singleShot(1000, [] {
      std::printf("after %zu\n", ResidentBytes());
      std::fflush(stdout);
      Application->Terminate();
    });
  }

  std::size_t total_;
  std::size_t received_ = 0;
  bool finished_ = false;
  QTimer tick_;
  long long lastTick_ = 0;
  long long maxGapNs_ = 0;
};

// The content a flood of `events` leaves, set in one go: says "ready <idle bytes>", then
// "held <bytes>" once the memo and the list hold it.
int ChildContent(std::size_t events) {
  const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
  TApplication application;
  Application->Initialize();
  Application->CreateForm(Form1);
  QTimer::singleShot(300, [events] {
    std::printf("ready %zu\n", ResidentBytes());
    std::fflush(stdout);
    const std::string piece = "(100/100) Bytes: " + Frame(kFrame, false);
    std::string text;
    text.reserve(events * piece.size());
    for (std::size_t i = 0; i < events; ++i) {
      text += piece;
    }
    Form1->meListenData->SetText(text);
    for (std::size_t i = 0; i < events; ++i) {
      Form1->lbStatus->Items().Add("- - - - - - - - -");
    }
    QTimer::singleShot(1000, [] {
      std::printf("held %zu\n", ResidentBytes());
      std::fflush(stdout);
      Application->Terminate();
    });
  });
  Application->Run();
  return 0;
}

// ---- the parent -------------------------------------------------------------------------

struct TFloodRun {
  double seconds = 0;
  double maxGapMs = 0;
  double peak = 0;
  double after = 0;
  double idle = 0;
  double text = 0;  // the bytes of the memo's and the list's text
};

TFloodRun RunFlood() {
  TPtyPair pty;
  TChild child("--child-flood", {"VORNIC_DEVICE_COM1=" + pty.path}, {std::to_string(kFloodBytes)});
  TFloodRun run;
  run.idle = std::stod(child.Expect("ready")[1]);
  const long long start = NowNs();
  std::vector<std::string> done;
  {
    TSender sender(pty.master.Get(), Frame(kFrame, false), kPiece, kFloodBytes);
    done = child.Expect("done");
  }
  run.seconds = (std::stoll(done[1]) - start) / 1e9;
  run.maxGapMs = std::stoll(done[2]) / 1e6;
  run.peak = std::stod(done[3]);
  run.text = std::stod(done[4]) + std::stod(done[5]);
  run.after = std::stod(child.Expect("after")[1]);
  return run;
}

// What the memo's and the list's content costs the window when it is simply set.
double ContentBytes() {
  TChild child("--child-content", {}, {std::to_string(kFloodBytes / kFrame)});
  const double idle = std::stod(child.Expect("ready")[1]);
  return std::stod(child.Expect("held")[1]) - idle;
}

struct TStartRun {
  double seconds = 0;
  double peak = 0;
};

TStartRun RunStart(const char* mode) {
  TChild child(mode, {});
  const std::vector<std::string> painted = child.Expect("painted");
  return {(std::stoll(painted[1]) - child.Started()) / 1e9, std::stod(painted[2])};
}

void MeasureFlood(TReport& report, int repetitions) {
  std::vector<TFloodRun> runs;
  std::vector<double> contents;
  TPairs pairs = Alternate(
      repetitions,
      [&] {
        contents.push_back(ContentBytes());
        return RawPtySeconds(Frame(kFrame, false), kPiece, kFloodBytes);
      },
      [&] {
        runs.push_back(RunFlood());
        return runs.back().seconds;
      });
  std::vector<double> gaps;
  std::vector<double> peaks;
  std::vector<double> afters;
  std::vector<double> perMiB;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TFloodRun& r = runs[i];
    gaps.push_back(r.maxGapMs);
    perMiB.push_back((r.peak - r.idle) / 1e6 / (static_cast<double>(kFloodBytes) / (1 << 20)));
    peaks.push_back(r.peak / (r.idle + 1.3 * contents[i]));
    afters.push_back(r.after / (r.idle + 1.1 * contents[i]));
  }
  const TFloodRun& typical = runs.front();
  char detail[240];
  std::snprintf(detail, sizeof detail, "x raw; raw %.2f s, window %.2f s, median of %d",
                Median(pairs.baseline), Median(pairs.subject), repetitions);
  report.AtLeast("window_flood_16MiB_speed", MedianBaselineOverSubject(pairs), 0.4, detail);
  std::snprintf(detail, sizeof detail, "ms, median of %d; worst %.0f ms", repetitions,
                Percentile(gaps, 100));
  report.AtMost("window_flood_longest_timer_gap", Median(gaps), 50, detail);
  std::snprintf(detail, sizeof detail,
                "x (idle + 1.3 x content); peak %.0f MB, idle %.0f MB, content %.0f MB as "
                "held (%.0f MB of text)",
                typical.peak / 1e6, typical.idle / 1e6, Median(contents) / 1e6, typical.text / 1e6);
  report.AtMost("window_flood_peak_memory", Median(peaks), 1.0, detail);
  std::snprintf(detail, sizeof detail, "x (idle + 1.1 x content); after %.0f MB",
                typical.after / 1e6);
  report.AtMost("window_flood_memory_after", Median(afters), 1.0, detail);
  std::snprintf(detail, sizeof detail,
                "MB of peak growth over the idle window per MiB received, median of %d; "
                "worst %.2f",
                repetitions, Percentile(perMiB, 100));
  report.AtMost("window_flood_memory_per_MiB", Median(perMiB), 2.0, detail);
}

void MeasureStart(TReport& report, int repetitions) {
  std::vector<TStartRun> plain;
  std::vector<TStartRun> window;
  TPairs pairs = Alternate(
      repetitions,
      [&] {
        plain.push_back(RunStart("--child-start-plain"));
        return plain.back().seconds;
      },
      [&] {
        window.push_back(RunStart("--child-start-window"));
        return window.back().seconds;
      });
  TPairs memory;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    memory.baseline.push_back(plain[i].peak);
    memory.subject.push_back(window[i].peak);
  }
  char detail[200];
  std::snprintf(detail, sizeof detail, "x plain Qt; plain %.0f ms, window %.0f ms, median of %d",
                Median(pairs.baseline) * 1e3, Median(pairs.subject) * 1e3, repetitions);
  report.AtMost("window_start_to_first_paint", MedianSubjectOverBaseline(pairs), 1.15, detail);
  std::snprintf(detail, sizeof detail, "x plain Qt; plain %.0f MB, window %.0f MB",
                Median(memory.baseline) / 1e6, Median(memory.subject) / 1e6);
  report.AtMost("window_start_peak_memory", MedianSubjectOverBaseline(memory), 1.05, detail);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child-flood" && argc > 2) {
    return TFloodChild(std::stoul(argv[2])).Run();
  }
  if (mode == "--child-content" && argc > 2) {
    return ChildContent(std::stoul(argv[2]));
  }
  if (mode == "--child-start-window") {
    return ChildStartWindow();
  }
  if (mode == "--child-start-plain") {
    return ChildStartPlain();
  }
  // Either group alone: "start" or "flood".
  const bool start = mode.empty() || mode == "start";
  const bool flood = mode.empty() || mode == "flood";
  TReport report;
  const int repetitions = Repetitions();
  if (start) {
    try {
      MeasureStart(report, repetitions);
    } catch (const std::exception& e) {
      report.Failed("window_start", e.what());
    }
  }
  if (flood) {
    try {
      MeasureFlood(report, repetitions);
    } catch (const std::exception& e) {
      report.Failed("window_flood", e.what());
    }
  }
  return report.Finish();
}
