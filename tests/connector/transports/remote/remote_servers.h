// Servers of remote serial ports for the connector's tests, each a real program in a child
// process that the fixture starts and stops by its process id: ser2net serving a pty, and
// pyserial's RFC 2217 port manager in front of its loop:// port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures.h"

namespace connector::test {

// A child process whose standard output the fixture reads line by line, or whose output
// goes to a log file.
class TChildProcess {
 public:
  explicit TChildProcess(std::vector<std::string> argv, const std::string& log = {});
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  ~TChildProcess() { Stop(); }

  // The next line of output, without its newline; empty at the time-out or at its end.
  std::string ReadLine(std::chrono::milliseconds timeout = 5000ms);
  // SIGTERM, and SIGKILL if it has not ended within two seconds; waits for it.
  void Stop();
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  TFd output_;
  std::string pending_;
};

// ser2net serving `device` with Telnet and the COM port option on a loopback port of its
// own, from a configuration file the fixture writes.
class TSer2net {
 public:
  explicit TSer2net(std::string device);
  int Port() const { return port_; }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  void Stop() { process_.reset(); }
  // Starts it again on the same port; true once it listens.
  bool Start();

 private:
  std::string device_;
  TTempDir dir_;
  int port_ = 0;
  std::unique_ptr<TChildProcess> process_;
};

// A remote serial port served by pyserial's port manager over a loopback port, run from
// servers/rfc2217_loop_server.py beside this file. Each time a request of the client changed
// the port, it reports the port's settings ("settings baud=19200 data=7 parity=E ...").
class TLoopPortServer {
 public:
  TLoopPortServer();
  int Port() const { return port_; }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  // The settings line that contains `expected`, skipping the ones before it; the last one
  // read when none came within the time-out.
  std::string WaitForSettings(const std::string& expected,
                              std::chrono::milliseconds timeout = 5000ms);

 private:
  TChildProcess process_;
  int port_ = 0;
};

// True once something listens on 127.0.0.1:port (read from /proc/net/tcp, so that the
// check itself makes no connection).
bool WaitForListener(int port, std::chrono::milliseconds timeout = 5000ms);
// A loopback port that was free a moment ago.
int FreePort();

}  // namespace connector::test
