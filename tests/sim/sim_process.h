// Runs the real vornic-sim as a child process, for the tests that talk to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TSimProcess {
 public:
  struct TStart {
    std::vector<std::string> args;
    // Run as the user "nobody", so that a pty the test holds exclusive stays closed to
    // it. Only possible when the test runs as root.
    bool asNobody = false;
  };

  // Starts the simulator and waits for the first line on its stdout (where it serves).
  // Its stderr goes to `stderrPath` when one is given, else to the test's own.
  explicit TSimProcess(TStart start, const std::string& stderrPath = {});
  TSimProcess(const TSimProcess&) = delete;
  TSimProcess& operator=(const TSimProcess&) = delete;
  // Kills it if it still runs.
  ~TSimProcess();

  pid_t Pid() const { return pid_; }
  const std::string& FirstLine() const { return firstLine_; }

  // The next line on its stdout, if one comes within `timeout`.
  std::optional<std::string> NextLine(std::chrono::milliseconds timeout);
  void Signal(int signal) const;
  // The wait status once it has ended, if it ends within `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool Running();
  // User plus system time it has used so far.
  std::chrono::milliseconds CpuTime() const;

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string pending_;
  std::string firstLine_;
  std::optional<int> status_;
};

// Runs vornic-sim to its end with the given arguments and no peer; for the command line.
struct TSimRun {
  int status = -1;
  std::string out;
  std::string err;
};
// With `stdoutPath`, its stdout is that file (e.g. /dev/full) and `out` stays empty.
TSimRun RunSimToEnd(const std::vector<std::string>& args, const char* stdoutPath = nullptr);
