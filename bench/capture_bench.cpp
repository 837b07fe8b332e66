// The session's recording and its replay:
//  - what recording costs: the control listening with the session recorded to a file,
//    against the same control listening without, on identical lines in the same run. The
//    figure is the throughput with recording over the throughput without (at least 0.9).
//  - how closely vornic-sim --replay keeps the recorded times: a recording of 16-byte chunks
//    1 ms apart played at speed 1 over loopback TCP; the figure is the 99th percentile of
//    the error of the gaps between chunks as they arrive (at most 1 ms), with a plain
//    writer thread that sleeps to the same times as the baseline, in the same run.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/pcapng_blocks.h"
#include "com/bstr.h"
#include "com/text.h"
#include "control_rig.h"
#include "figures.h"
#include "links.h"
#include "listen_run.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1 << 20;

struct TCase {
  const char* name;
  bool tcp;
  long frame;
  bool lines;
  std::size_t total;
};

const TCase kCases[] = {
    {"recording_cost_pty_64KiB_frames", false, 65536, false, 16 * kMiB},
    {"recording_cost_pty_64B_lines", false, 64, true, 16 * kMiB},
    {"recording_cost_tcp_4KiB_lines", true, 4096, true, 64 * kMiB},
};

// A fresh folder for the recordings, removed at the end.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vornic-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder from " + pattern);
    }
    path_ = pattern;
  }
  ~TScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The wall-clock seconds the control took to deliver c.total bytes; `cpu` gets the CPU
// seconds the process spent meanwhile.
double ListenSeconds(const TCase& c, const std::string& frame, const std::string& capture,
                     double& cpu) {
  const double seconds = bench::ListenSeconds(
      TListenRun{c.tcp, c.frame, c.lines, c.total, c.tcp ? 4096u : 65536u, capture}, frame, cpu);
  if (!capture.empty()) {
    // The recording and the files it rotated into, which it alone fills.
    std::uintmax_t recorded = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(capture).parent_path())) {
      recorded += file.file_size();
    }
    if (recorded < c.total) {
      throw std::runtime_error("the recording holds less than was received");
    }
  }
  return seconds;
}

// ---- replay timing ----------------------------------------------------------------------

constexpr int kChunks = 1000;
constexpr std::size_t kChunkSize = 16;
constexpr auto kGap = 1ms;

std::string ChunkText(int i) {
  char text[kChunkSize + 1];
  std::snprintf(text, sizeof text, "chunk %09d\n", i);
  return std::string(text, kChunkSize);
}

std::string WriteRecording(const std::string& path) {
  std::string file = connector::FileHeaderBlocks("replay timing");
  const std::uint64_t start = 1'700'000'000'000'000'000ull;
  connector::AppendPacket(file, connector::kEventInterface, start, connector::TDirection::None,
                          "open bench", "open bench");
  for (int i = 0; i < kChunks; ++i) {
    const std::uint64_t t = start + 10'000'000u + static_cast<std::uint64_t>(i) * 1'000'000u;
    connector::AppendPacket(file, connector::kLineInterface, t, connector::TDirection::Received,
                            ChunkText(i));
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
  return path;
}

// vornic-sim replaying `recording` on a loopback port, for the scope.
class TReplaySim {
 public:
  explicit TReplaySim(const std::string& recording) {
    int out[2];
    if (::pipe(out) != 0) {
      throw std::runtime_error("pipe2 failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::execl(VORNIC_SIM_BINARY, "vornic-sim", "--tcp", "0", "--replay", recording.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    TFd reader(out[0]);
    std::string line;
    char c = 0;
    while (::read(reader.Get(), &c, 1) == 1 && c != '\n') {
      line += c;
    }
    port_ = std::atoi(line.c_str());
    if (pid_ < 0 || port_ <= 0) {
      throw std::runtime_error("vornic-sim did not start: '" + line + "'");
    }
  }
  ~TReplaySim() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// When each chunk was complete at the reader, as bytes come on `fd`.
std::vector<Clock::time_point> ArrivalTimes(int fd) {
  std::vector<Clock::time_point> times;
  std::size_t bytes = 0;
  char buffer[4096];
  while (times.size() < static_cast<std::size_t>(kChunks)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) {
      throw std::runtime_error("the replay stopped after " + std::to_string(times.size()) +
                               " chunks");
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      throw std::runtime_error("the replay ended after " + std::to_string(times.size()) +
                               " chunks");
    }
    const auto now = Clock::now();
    bytes += static_cast<std::size_t>(n);
    while (times.size() < bytes / kChunkSize) {
      times.push_back(now);
    }
  }
  return times;
}

// The 99th percentile of |gap - 1 ms|, in milliseconds.
double GapErrorP99(const std::vector<Clock::time_point>& times) {
  std::vector<double> errors;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
    errors.push_back(std::fabs(gap - 1.0));
  }
  return Percentile(errors, 99);
}

double ReplayP99(const std::string& recording) {
  TReplaySim sim(recording);
  // A plain client: the replay starts once it is there.
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(sim.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the replay");
  }
  return GapErrorP99(ArrivalTimes(fd.Get()));
}

// The same chunks written by a thread that sleeps to each one's time.
double PlainWriterP99() {
  TLoopback loopback;
  TFd client = loopback.Connect();
  TFd server = loopback.Accept();
  std::thread writer([&] {
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i < kChunks; ++i) {
      next.tv_nsec += 1'000'000;
      if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
      }
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
      const std::string chunk = ChunkText(i);
      (void)!::write(server.Get(), chunk.data(), chunk.size());
    }
  });
  std::vector<Clock::time_point> times;
  try {
    times = ArrivalTimes(client.Get());
  } catch (...) {
    writer.join();
    throw;
  }
  writer.join();
  return GapErrorP99(times);
}

}  // namespace

// Usage: vornic-bench-capture [part of a name...]: only the figures named (all by default).
int main(int argc, char** argv) {
  auto wanted = [&](const char* name) {
    for (int i = 1; i < argc; ++i) {
      if (std::strstr(name, argv[i]) != nullptr) {
        return true;
      }
    }
    return argc < 2;
  };
  TReport report;
  try {
    TApartmentScope apartment;
    TScratch scratch;
    const int repetitions = Repetitions();
    for (const TCase& c : kCases) {
      if (!wanted(c.name)) {
        continue;
      }
      const std::string frame = Frame(static_cast<std::size_t>(c.frame), c.lines);
      const std::string folder = scratch.Path() + "/session";
      const std::string file = folder + "/session.pcapng";
      try {
        TPairs cpu;
        TPairs pairs = Alternate(
            repetitions, [&] { return ListenSeconds(c, frame, "", cpu.baseline.emplace_back()); },
            [&] {
              std::filesystem::remove_all(folder);
              std::filesystem::create_directory(folder);
              return ListenSeconds(c, frame, file, cpu.subject.emplace_back());
            });
        char detail[200];
        std::snprintf(detail, sizeof detail,
                      "x listening alone; %.0f MB/s alone, %.0f MB/s recording, median of %d; "
                      "CPU time recording x%.3f",
                      c.total / Median(pairs.baseline) / 1e6, c.total / Median(pairs.subject) / 1e6,
                      repetitions, MedianSubjectOverBaseline(cpu));
        report.AtLeast(c.name, MedianBaselineOverSubject(pairs), 0.9, detail);
      } catch (const std::exception& e) {
        report.Failed(c.name, e.what());
      }
    }
    if (wanted("replay_gap_error_p99_ms")) {
      const std::string recording = WriteRecording(scratch.Path() + "/gaps.pcapng");
      TPairs pairs = Alternate(
          repetitions, [] { return PlainWriterP99(); }, [&] { return ReplayP99(recording); });
      char detail[160];
      std::snprintf(detail, sizeof detail,
                    "ms, %d chunks 1 ms apart at speed 1; a plain sleeping writer %.3f ms; median "
                    "of %d",
                    kChunks, Median(pairs.baseline), repetitions);
      report.AtMost("replay_gap_error_p99_ms", Median(pairs.subject), 1.0, detail);
    }
  } catch (const std::exception& e) {
    report.Failed("capture", e.what());
  }
  return report.Finish();
}
