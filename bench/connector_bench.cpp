// The connector's costs against the raw system calls, measured in the same run on the same
// pty: a synchronous Read against a plain poll() and read(), and an OnData event delivered
// through the apartment against a plain poll loop. The counters give the ratio; the times
// themselves depend on the machine.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/apartment.h"
#include "com/connpt.h"
#include "com/text.h"
#include "connection.h"
#include "vornic.h"

namespace {

using Clock = std::chrono::steady_clock;
using connector::TConnection;
using connector::TFd;

// Bytes sent per iteration in both benchmarks. It is also the buffer size in PlainRead, and small
// enough for a pty to hold, so one thread can send a frame and then read it back without blocking.
constexpr std::size_t kFrame = 64;

// Owns both ends of a new pty. If openpty fails, neither descriptor is set and path stays empty.
struct TPtyPair {
  TPtyPair() {
    int m = -1;
    int s = -1;
    char name[128] = {};
    termios raw{};
    // Raw mode matters here: in the usual line mode the slave would hold bytes back until a
    // newline, which these frames never contain, and would echo them to the master.
    cfmakeraw(&raw);
    if (openpty(&m, &s, name, &raw, nullptr) == 0) {
      master.Reset(m);
      slave.Reset(s);
      path = name;
    }
  }
  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master.Get(), bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  TFd master;
  TFd slave;
  std::string path;
};

// Reads `count` bytes the plain way: poll, then read, until they are there.
void PlainRead(int fd, std::size_t count) {
  // count must not exceed kFrame, because the read below may ask for all of it at once.
  char buffer[kFrame];
  std::size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) {
      return;
    }
    // Asking for count - got keeps the read within this frame: after 40 of 64 bytes it asks for
    // 24. Each read overwrites the buffer, since just the number of bytes matters.
    ssize_t n = ::read(fd, buffer, count - got);
    if (n <= 0) {
      return;
    }
    got += static_cast<std::size_t>(n);
  }
}

class TNoEvents final : public connector::IConnectionEvents {
 public:
  void OnData(std::string) override {}
  void OnStatus(std::vector<LONG>) override {}
  void OnError(const connector::TConnectorError&) override {}
  void OnClose() override {}
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_ReadAgainstPlainRead(benchmark::State& state) {
  TPtyPair pty;
  TPtyPair plain;
  // Declared before the connection that is built on it, so it is destroyed after it.
  TNoEvents events;
  TConnection connection(events);
  connector::TSettings settings;
  settings.device = NarrowToWide(pty.path);
  connection.Open(settings);
  const std::string frame(kFrame, 'x');
  double raw = 0;
  double control = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    plain.Send(frame);
    PlainRead(plain.slave.Get(), kFrame);
    auto t1 = Clock::now();
    pty.Send(frame);
    benchmark::DoNotOptimize(connection.Read(kFrame, 1000));
    auto t2 = Clock::now();
    raw += Seconds(t1 - t0);
    control += Seconds(t2 - t1);
    // Only the control's share counts as benchmark time; the plain read runs in the same iteration
    // but shows up in the counters alone.
    state.SetIterationTime(Seconds(t2 - t1));
  }
  // Seconds summed over the run become microseconds per iteration: 0.004 s over 1000 iterations
  // gives 4.
  state.counters["plain_us"] = raw / static_cast<double>(state.iterations()) * 1e6;
  state.counters["control_us"] = control / static_cast<double>(state.iterations()) * 1e6;
  state.counters["control_over_plain"] = control / raw;
}
BENCHMARK(BM_ReadAgainstPlainRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Counts OnData events.
class TCountingSink final : public TComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    // Other events are accepted too but leave the count alone, so the wait loop below reacts to
    // data only.
    frames += member == VornicEventId::OnData ? 1 : 0;
    return S_OK;
  }
  long frames = 0;
};

void BM_EventAgainstPollLoop(benchmark::State& state) {
  // The inner block ends before CoUninitialize, so the control, sink and connection point are
  // released while the apartment still exists.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    auto apartment = TApartment::Current();
    TPtyPair pty;
    TPtyPair plain;
    ComPtr<connector::TVornic> control = MakeObject<connector::TVornic>();
    ComPtr<TCountingSink> sink = MakeObject<TCountingSink>();
    ComPtr<IConnectionPoint> point;
    control->FindConnectionPoint(DIID_IVornicEvents, point.Receive());
    DWORD cookie = 0;
    point->Advise(sink->Identity(), &cookie);
    BString device(NarrowToWide(pty.path));
    control->put_Device(device.Get());
    control->put_NoOfBytes(kFrame);
    control->Open();
    control->StartListen();
    // Runs the calls posted so far, so that they don't fall into the first timed iteration.
    apartment->Drain();
    const std::string frame(kFrame, 'y');
    double raw = 0;
    double delivered = 0;
    for (auto _ : state) {
      auto t0 = Clock::now();
      plain.Send(frame);
      PlainRead(plain.slave.Get(), kFrame);
      auto t1 = Clock::now();
      const long before = sink->frames;
      pty.Send(frame);
      // The counter ends the wait, not the poll: a wake for some other posted call just goes round
      // again.
      while (sink->frames == before) {
        pollfd p{apartment->WakeFd(), POLLIN, 0};
        ::poll(&p, 1, 1000);
        apartment->Drain();
      }
      auto t2 = Clock::now();
      raw += Seconds(t1 - t0);
      delivered += Seconds(t2 - t1);
      state.SetIterationTime(Seconds(t2 - t1));
    }
    state.counters["poll_loop_us"] = raw / static_cast<double>(state.iterations()) * 1e6;
    state.counters["event_us"] = delivered / static_cast<double>(state.iterations()) * 1e6;
    state.counters["event_over_poll_loop"] = delivered / raw;
    control->Close();
    point->Unadvise(cookie);
  }
  CoUninitialize();
}
BENCHMARK(BM_EventAgainstPollLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
