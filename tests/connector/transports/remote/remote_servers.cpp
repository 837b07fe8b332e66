/*
 * Starts real server programs as child processes and works out when each one is ready for a
 * client. A child's standard output goes either into a pipe, which ReadLine cuts into lines, or
 * into a log file. The ser2net wrapper uses the log and learns that its server listens from the
 * kernel's socket table, while the loop port wrapper uses the pipe and takes its port from the
 * first line printed. Both constructors throw if the server does not come up.
 */
#include "remote_servers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "link/poll_timeout.h"
#include "support/stop_process.h"

namespace connector::test {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// ---- TChildProcess ----------------------------------------------------------------------

TChildProcess::TChildProcess(std::vector<std::string> argv, const std::string& log) {
  // Everything the child needs is made before the fork: after it, only async-signal-safe
  // calls are allowed in a process with threads.
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, a parameter by value that stays alive and
  // unchanged until execv has run in the child.
  for (std::string& a : argv) {
    args.push_back(a.data());
  }
  args.push_back(nullptr);
  int out[2];
  // Close-on-exec keeps these descriptors out of every program started later; dup2 clears the flag
  // on the copy, so the child keeps just its standard output.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    Fail("pipe2");
  }
  // With a log the file takes the place of the pipe's write end. The pipe then has no writer, and
  // ReadLine returns empty at once.
  if (!log.empty()) {
    ::close(out[1]);
    out[1] = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out[1] < 0) {
      Fail("open " + log);
    }
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    Fail("fork");
  }
  if (pid_ == 0) {
    // A server must not outlive a test that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(out[1], STDOUT_FILENO);
    // Without a log the child's complaints stay on the test's own standard error and never mix
    // with the lines ReadLine returns.
    if (!log.empty()) {
      ::dup2(out[1], STDERR_FILENO);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent's write end is closed by now; while it was open, ReadLine could not see the end of
  // the output when the child exits.
  output_.Reset(out[0]);
}

std::string TChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // One read can bring several lines: with "a\nb\nc" pending, this returns "a" and keeps "b\nc"
    // for the next calls.
    if (std::size_t nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    // Taken anew on each pass, so output that trickles in without a newline cannot extend the
    // wait. An unfinished line stays in pending_ after a time-out.
    const int left = TimeoutUntil(deadline);
    pollfd p{output_.Get(), POLLIN, 0};
    if (left == 0 || ::poll(&p, 1, left) <= 0) {
      return {};
    }
    char buffer[1024];
    ssize_t n = ::read(output_.Get(), buffer, sizeof buffer);
    if (n <= 0) {
      return {};
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void TChildProcess::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop, when the old id
  // may already belong to another process.
  if (pid_ <= 0) {
    return;
  }
  StopProcess(pid_, std::chrono::seconds(2));
  pid_ = -1;
}

// ---- listeners --------------------------------------------------------------------------

int FreePort() {
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays 0, which makes bind choose a free one; getsockname then tells which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    Fail("a free port");
  }
  return ntohs(a.sin_port);
}

bool WaitForListener(int port, std::chrono::milliseconds timeout) {
  char wanted[16];
  // The table shows ports as four upper-case hex digits: 8080 is looked for as ":1F90".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  const auto deadline = Clock::now() + timeout;
  do {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A is a listening socket. Only the last five characters of the local address are
      // compared, so the port matches on whichever IPv4 address it is bound to.
      if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

// ---- TSer2net ---------------------------------------------------------------------------

TSer2net::TSer2net(std::string device) : device_(std::move(device)), port_(FreePort()) {
  if (!Start()) {
    throw std::runtime_error("ser2net does not listen on port " + std::to_string(port_));
  }
}

bool TSer2net::Start() {
  // "local": the pty has no modem lines to wait for; kickolduser: a client that reconnects
  // before the server noticed the old connection's end is not turned away.
  // mdns: false keeps it from announcing the port; its complaint about mdns at start, like
  // the rest of what it says, goes to the log beside the configuration.
  const std::string config = dir_.Write("ser2net.yaml",
                                        "%YAML 1.1\n"
                                        "---\n"
                                        "connection: &vornic\n"
                                        "  accepter: telnet(rfc2217),tcp,127.0.0.1," +
                                            std::to_string(port_) +
                                            "\n"
                                            "  connector: serialdev," +
                                            device_ +
                                            ",9600n81,local\n"
                                            "  options:\n"
                                            "    kickolduser: true\n"
                                            "    mdns: false\n");
  // Stop must come before a restart: the assignment destroys an earlier child only after the new
  // one has started, and the two would compete for the same port.
  process_ = std::make_unique<TChildProcess>(
      std::vector<std::string>{VORNIC_TEST_SER2NET, "-n", "-u", "-c", config},
      dir_.Path() + "/ser2net.log");
  return WaitForListener(port_);
}

// ---- TLoopPortServer ----------------------------------------------------------------------

TLoopPortServer::TLoopPortServer()
    : process_({VORNIC_TEST_PYTHON,
                VORNIC_TEST_SOURCE_DIR "/transports/remote/servers/rfc2217_loop_server.py"}) {
  std::string first = process_.ReadLine();
  // Expects a line such as "port 40123", from which substr(5) leaves "40123". A time-out or an
  // early exit gives an empty line and ends here too.
  if (first.rfind("port ", 0) != 0) {
    throw std::runtime_error("the loop port server did not start: '" + first + "'");
  }
  port_ = std::stoi(first.substr(5));
}

// Lines read here are used up, so calls must follow the order in which the settings change.
// Returning the last line lets a failed expectation show what the server reported instead.
std::string TLoopPortServer::WaitForSettings(const std::string& expected,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string last;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::string line = process_.ReadLine(left);
    if (line.empty()) {
      break;
    }
    last = line;
    if (line.find(expected) != std::string::npos) {
      return line;
    }
  }
  return last;
}

}  // namespace connector::test
