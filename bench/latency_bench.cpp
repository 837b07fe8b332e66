// One byte at a time, against the raw system calls on an identical pty in the same run:
//  - a round trip: Write(1) and Read(1) through the control, a peer echoing each byte,
//    against write() and poll()+read() on the same kind of line;
//  - an event: a byte written by the device until the OnData handler runs on the owner
//    thread, against a reader thread that hands the byte to the main thread through an
//    eventfd.
// Blocks of samples alternate between the two; each figure is the median over the blocks of
// the control's percentile over the raw one's.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "control_rig.h"
#include "figures.h"
#include "links.h"

namespace {

using namespace bench;

// A p99 from 400 samples was the fourth largest and moved by a fifth between runs; from
// 2000 it is the twentieth.
constexpr int kSamplesPerBlock = 2000;

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 2000) > 0;
}

void WriteByte(int fd) {
  const char byte = 'x';
  if (::write(fd, &byte, 1) != 1) {
    throw std::runtime_error("writing a byte failed");
  }
}

char ReadByte(int fd) {
  char byte = 0;
  if (!WaitReadable(fd) || ::read(fd, &byte, 1) != 1) {
    throw std::runtime_error("no byte came back");
  }
  return byte;
}

// Sends back every byte that arrives on the master side, until the pty closes.
class TEcho {
 public:
  explicit TEcho(int master) : master_(master), thread_([this] { Run(); }) {}
  TEcho(const TEcho&) = delete;
  TEcho& operator=(const TEcho&) = delete;
  ~TEcho() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() const {
    char buffer[256];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        continue;
      }
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        return;
      }
      if (::write(master_, buffer, static_cast<std::size_t>(n)) != n) {
        return;
      }
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<double> RawRoundTrips(int count) {
  TPtyPair pty;
  TEcho echo(pty.master.Get());
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    WriteByte(pty.slave.Get());
    ReadByte(pty.slave.Get());
    samples.push_back(Micros(Clock::now() - start));
  }
  return samples;
}

std::vector<double> ControlRoundTrips(int count) {
  TPtyPair pty;
  TEcho echo(pty.master.Get());
  TControlRig rig;
  rig.UseSerial(pty.path);
  rig.Check(rig.Control().Open(), "Open");
  BString byte(u"x");
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    LONG written = 0;
    rig.Check(rig.Control().Write(1, 1000, byte.Get(), &written), "Write");
    BString back;
    rig.Check(rig.Control().Read(1, 1000, back.Receive()), "Read");
    if (written != 1 || back.Length() != 1) {
      throw std::runtime_error("the round trip lost its byte");
    }
    samples.push_back(Micros(Clock::now() - start));
  }
  rig.Check(rig.Control().Close(), "Close");
  return samples;
}

// The raw hop: a reader thread reads the byte and wakes the main thread through an eventfd.
std::vector<double> RawHops(int count) {
  TPtyPair pty;
  TFd handed(::eventfd(0, EFD_CLOEXEC));
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      pollfd p{pty.slave.Get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        continue;
      }
      char byte = 0;
      if (::read(pty.slave.Get(), &byte, 1) == 1) {
        const std::uint64_t one = 1;
        (void)!::write(handed.Get(), &one, sizeof one);
      }
    }
  });
  std::vector<double> samples;
  try {
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      WriteByte(pty.master.Get());
      std::uint64_t value = 0;
      if (!WaitReadable(handed.Get()) || ::read(handed.Get(), &value, sizeof value) < 0) {
        throw std::runtime_error("the reader thread handed nothing over");
      }
      samples.push_back(Micros(Clock::now() - start));
    }
  } catch (...) {
    stop = true;
    reader.join();
    throw;
  }
  stop = true;
  reader.join();
  return samples;
}

std::vector<double> ControlHops(int count) {
  TPtyPair pty;
  TControlRig rig;
  rig.UseSerial(pty.path);
  rig.Frame(1, false);
  rig.Check(rig.Control().Open(), "Open");
  rig.Check(rig.Control().StartListen(), "StartListen");
  rig.RunUntil([] { return false; }, std::chrono::milliseconds(1));
  Clock::time_point start;
  std::vector<double> samples;
  rig.Sink().onData = [&] { samples.push_back(Micros(Clock::now() - start)); };
  for (int i = 0; i < count; ++i) {
    const std::size_t before = samples.size();
    start = Clock::now();
    WriteByte(pty.master.Get());
    if (!rig.RunUntil([&] { return samples.size() > before; }, std::chrono::seconds(2))) {
      throw std::runtime_error("no OnData came");
    }
  }
  rig.Sink().onData = nullptr;
  rig.Check(rig.Control().Close(), "Close");
  return samples;
}

void Compare(TReport& report, const char* name, double target, int repetitions,
             std::vector<double> (*raw)(int), std::vector<double> (*control)(int)) {
  std::vector<double> p50;
  std::vector<double> p99;
  std::vector<double> rawAll;
  std::vector<double> controlAll;
  for (int i = 0; i < repetitions; ++i) {
    std::vector<double> r = raw(kSamplesPerBlock);
    std::vector<double> c = control(kSamplesPerBlock);
    p50.push_back(Percentile(c, 50) / Percentile(r, 50));
    p99.push_back(Percentile(c, 99) / Percentile(r, 99));
    rawAll.insert(rawAll.end(), r.begin(), r.end());
    controlAll.insert(controlAll.end(), c.begin(), c.end());
  }
  char detail[160];
  std::snprintf(detail, sizeof detail, "x raw; raw %.1f us, control %.1f us, median of %d",
                Percentile(rawAll, 50), Percentile(controlAll, 50), repetitions);
  report.AtMost(std::string(name) + "_p50", Median(p50), target, detail);
  std::snprintf(detail, sizeof detail, "x raw; raw %.1f us, control %.1f us, median of %d",
                Percentile(rawAll, 99), Percentile(controlAll, 99), repetitions);
  report.AtMost(std::string(name) + "_p99", Median(p99), target, detail);
}

}  // namespace

int main() {
  TReport report;
  try {
    TApartmentScope apartment;
    const int repetitions = Repetitions();
    Compare(report, "round_trip_write1_read1", 1.15, repetitions, RawRoundTrips, ControlRoundTrips);
    Compare(report, "device_write_to_ondata", 1.1, repetitions, RawHops, ControlHops);
  } catch (const std::exception& e) {
    report.Failed("latency", e.what());
  }
  return report.Finish();
}
