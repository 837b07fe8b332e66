// Fixtures of the connector's tests: a pty pair, a loopback TCP listener, a recording event
// sink, a line-I/O seam that scripts faults, and scoped environment variables.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/line_io.h"
#include "posix/fd.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "texts/error.h"

namespace connector::test {

// The connector error that f throws; a test failure when it throws none.
template <class F>
TConnectorError ErrorOf(F&& f) {
  try {
    f();
  } catch (const TConnectorError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return TConnectorError(TErrorKind::BadBlock, 0, "");
}

using namespace std::chrono_literals;

// A pty pair: the connector opens SlavePath() as its serial port, the test plays the
// device on the master side. The test's own slave descriptor stays open so that the
// master never sees the slave side vanish between opens.
class TPty {
 public:
  const std::string& SlavePath() const { return pair_.path; }
  int Master() const { return pair_.master.Get(); }
  // The test's own descriptor of the slave side, for asking the line's state.
  int Slave() const { return pair_.slave.Get(); }
  // Writes all bytes to the master side.
  void Send(std::string_view bytes);
  // Reads from the master side until `count` bytes came or the time-out ended.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout = 2000ms);
  // The device goes away: the master closes, the slave side hangs up.
  void CloseMaster() { pair_.master.Reset(); }
  // The test lets go of the slave side too: once nobody holds it, its number is free for the
  // next pty.
  void CloseSlave() { pair_.slave.Reset(); }

 private:
  TPtyPair pair_;
};

// A listening socket on 127.0.0.1 at a free port, or at `port` (a server started again on
// the port it had).
class TLoopbackListener {
 public:
  explicit TLoopbackListener(int backlog = 4, int port = 0);
  int Port() const { return port_; }
  std::string Service() const { return std::to_string(port_); }
  // Waits for one connection.
  TFd Accept(std::chrono::milliseconds timeout = 2000ms);
  void Close() { fd_.Reset(); }

 private:
  TFd fd_;
  int port_ = 0;
};

// A client socket connected to 127.0.0.1:port.
TFd ConnectLoopback(int port);
// A connection to 127.0.0.1:port begun without waiting for its answer, to fill a
// listener's queue.
TFd StartConnecting(int port);
void SendAll(int fd, std::string_view bytes);
std::string ReceiveSome(int fd, std::size_t count, std::chrono::milliseconds timeout = 2000ms);

// Records events in the order they came, with the thread that raised them.
class TRecordingEvents final : public IConnectionEvents {
 public:
  struct TEvent {
    enum Kind { Data, Status, Error, Close } kind;
    std::string data;
    std::vector<LONG> codes;
    HRESULT code = 0;
    std::string text;
    std::chrono::steady_clock::time_point at{};  // when it was raised
  };

  void OnData(std::string_view bytes) override;
  void OnStatus(std::vector<LONG> codes) override;
  void OnError(const TConnectorError& error) override;
  void OnClose() override;

  // Waits until the predicate holds for the events so far; false at the time-out.
  bool WaitFor(const std::function<bool(const std::vector<TEvent>&)>& done,
               std::chrono::milliseconds timeout = 3000ms);
  bool WaitForData(std::size_t frames, std::chrono::milliseconds timeout = 3000ms);
  bool WaitForStatus(LONG code, std::chrono::milliseconds timeout = 3000ms);
  bool WaitForClose(std::chrono::milliseconds timeout = 3000ms);

  std::vector<TEvent> Events() const;
  std::vector<std::string> Frames() const;
  std::vector<LONG> StatusCodes() const;
  int Count(TEvent::Kind kind) const;
  void Clear();

 private:
  void Add(TEvent e);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TEvent> events_;
};

// Passes every call to the system, except what a test scripts: a queue of results for
// Read and Write (an errno to fail with, or a limit on the bytes a write takes), and modem
// lines held in memory whose changes wake WaitModemChange.
class TScriptedLineIo final : public ILineIo {
 public:
  struct TStep {
    int err = 0;            // fail with this errno
    std::size_t limit = 0;  // else take at most this many bytes (0: no limit)
    // Discard the line's input first, as ClearBuffers between the poll and the read does.
    bool flush = false;
    // Runs right after the write went to the system (the device hangs up, say).
    std::function<void()> then = nullptr;
  };

  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  ssize_t Send(int fd, const void* data, std::size_t size) override;
  int GetModemLines(int fd, int* lines) override;
  int SetModemLines(int fd, int lines, bool on) override;
  int WaitModemChange(int fd, int mask) override;
  void InterruptWait(pthread_t thread) override;
  int GetLineCounts(int fd, serial_icounter_struct* counts) override;
  int SendBreak(int fd, int durationMs) override;

  void ScriptRead(TStep step);
  void ScriptWrite(TStep step);
  // Every write takes at most this many bytes from now on (0: no limit).
  void LimitWrites(std::size_t bytes);
  // Modem lines: off means the line has no modem control (GetModemLines fails ENOTTY).
  void EnableModemLines(int initial);
  void SetInputLines(int lines);  // as if the far end changed CTS, DSR, RI or DCD
  // The same, right after `reads` more reads of the lines (a change while the port opens).
  void SetInputLinesAfterReads(int reads, int lines);
  // The lines go through these states as the next wait begins, before it looks: the wait
  // itself does not see them, as TIOCMIWAIT does not see a change made just before it.
  void SetInputLinesBeforeNextWait(std::vector<int> states);
  // The line counts how often each input changed (off: GetLineCounts fails like a pty's).
  void EnableLineCounts();
  int Waits() const;            // the waits that have begun
  void FailModemWait(int err);  // the next wait fails with this errno
  int OutputLines() const;
  int Reads() const;  // the reads that have returned
  int Writes() const;
  std::vector<std::size_t> WriteSizes() const;

 private:
  std::optional<TStep> Next(std::deque<TStep>& queue);
  void ChangeInputs(int lines);  // with mutex_ held
  ssize_t DoWrite(bool socket, int fd, const void* data, std::size_t size);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TStep> reads_;
  std::deque<TStep> writes_;
  std::size_t writeLimit_ = 0;
  bool modem_ = false;
  int lines_ = 0;
  unsigned generation_ = 0;
  unsigned seen_ = 0;
  bool interrupted_ = false;
  int waitError_ = 0;
  std::optional<int> linesAfterReads_;
  int readsBeforeChange_ = 0;
  std::vector<int> beforeNextWait_;
  bool counted_ = false;
  serial_icounter_struct counts_{};
  int waits_ = 0;
  int reads_count_ = 0;
  int writes_count_ = 0;
  std::vector<std::size_t> writeSizes_;
};

// The shared fixtures, under the names these tests have always used.
using ::TScopedEnv;
using ::TTempDir;

// Settings for a serial port at `path`, 8N1 at 9600.
TSettings SerialSettings(const std::string& path);
TSettings ClientSettings(int port);
TSettings ServerSettings(int port);

// CPU time the process has used, for checking that nothing spins.
std::chrono::microseconds ProcessCpuTime();

// The threads and the open descriptors of the process ("7 -> /dev/ptmx"), for checking
// that nothing is left.
int ThreadCount();
std::set<std::string> OpenDescriptors();

}  // namespace connector::test
