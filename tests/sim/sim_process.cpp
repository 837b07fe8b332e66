/*
 * Runs the simulator as a child process for the tests. TSimProcess keeps one running, with its
 * stdout on a pipe, and its constructor returns only once the first line has arrived; RunSimToEnd
 * collects all output of a run and its wait status. Both fork, redirect the streams in the child
 * and go on into ExecSim, which does not return. ReadSome does the reading for both, against a
 * fixed deadline. Once status_ is set the child has been reaped, and the destructor no longer
 * signals it.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Runs only in the forked child. It leaves through _exit so that the exit handlers and buffered
// output inherited from the test are not run a second time. 127 means that the binary could not be
// opened or started, 126 that giving up root failed.
[[noreturn]] void ExecSim(const std::vector<std::string>& args, bool asNobody) {
  // The simulator must not outlive a test that crashes.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string binary = VORNIC_SIM_BINARY;
  // Opened before giving up root: the build may sit in a folder "nobody" cannot enter
  // (a clone under /root), while the binary itself is executable by anyone.
  const int program = ::open(binary.c_str(), O_RDONLY | O_CLOEXEC);
  if (program < 0) {
    ::_exit(127);
  }
  // The group has to go first: once the user id is given up, the process may no longer change its
  // group.
  if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::chdir("/") != 0)) {
    ::_exit(126);
  }
  // The array borrows the characters of `binary` and `args`, which must stay alive until the exec;
  // the null pointer marks its end.
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ::fexecve(program, argv.data(), environ);
  ::_exit(127);
}

// Reads errno, so it has to directly follow the system call it judges.
void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
}

// Appends what `fd` has to `text` until it reaches end of file or the deadline passes.
bool ReadSome(int fd, std::string& text, steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
  pollfd p{fd, POLLIN, 0};
  // A negative remainder must not reach poll, which would take it as a wait without end. Each call
  // does one wait and one read of at most 4096 bytes, so callers loop; false covers timeout, end
  // of file and error alike.
  if (left.count() < 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
    return false;
  }
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    return false;
  }
  text.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

TSimProcess::TSimProcess(TStart start, const std::string& stderrPath) {
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the started program, while the copy dup2 makes on stdout
  // does not inherit the flag and survives the exec.
  Check(::pipe2(pipeFds, O_CLOEXEC) == 0, "pipe2");
  pid_ = ::fork();
  Check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    if (!stderrPath.empty()) {
      const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) {
        ::_exit(125);
      }
    }
    ExecSim(start.args, start.asNobody);
  }
  ::close(pipeFds[1]);
  stdout_ = pipeFds[0];
  std::optional<std::string> line = NextLine(milliseconds(10000));
  if (!line) {
    throw std::runtime_error("vornic-sim printed no first line");
  }
  firstLine_ = *line;
}

TSimProcess::~TSimProcess() {
  // A child not yet reaped is killed and waited for, so that no zombie remains. After a reap the
  // pid may belong to another process and must not be signalled.
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::close(stdout_);
}

// One read may bring more than a line: from "a\nb" this returns "a" and keeps "b" in pending_ for
// the next call. On a timeout the unfinished line stays there too.
std::optional<std::string> TSimProcess::NextLine(milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  while (pending_.find('\n') == std::string::npos) {
    if (!ReadSome(stdout_, pending_, deadline)) {
      return std::nullopt;
    }
  }
  size_t end = pending_.find('\n');
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void TSimProcess::Signal(int signal) const {
  ::kill(pid_, signal);
}

// Tries waitpid before looking at the clock, so a timeout of 0 still makes one check. The status
// is kept because a child can be reaped only once; later calls return it at once.
std::optional<int> TSimProcess::WaitForExit(milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
    } else if (steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  return status_;
}

bool TSimProcess::Running() {
  return !WaitForExit(milliseconds(0));
}

milliseconds TSimProcess::CpuTime() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks; the fields after it do not.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // Counting starts at 3 because the pid and the command name were cut off above. Fields 14 and 15
  // are the user and system time in clock ticks.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) {
      ticks += std::stol(field);
    }
  }
  // With 100 ticks per second, 7 ticks make 70 ms, so shorter times are not resolved.
  return milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

TSimRun RunSimToEnd(const std::vector<std::string>& args, const char* stdoutPath) {
  int out[2];
  int err[2];
  Check(::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0, "pipe2");
  pid_t pid = ::fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    int file = stdoutPath ? ::open(stdoutPath, O_WRONLY | O_CLOEXEC) : -1;
    ::dup2(file >= 0 ? file : out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ExecSim(args, false);
  }
  ::close(out[1]);
  ::close(err[1]);
  TSimRun run;
  // One deadline covers both streams: what reading stdout uses up is missing for stderr.
  auto deadline = steady_clock::now() + milliseconds(10000);
  while (ReadSome(out[0], run.out, deadline)) {
  }
  while (ReadSome(err[0], run.err, deadline)) {
  }
  ::close(out[0]);
  ::close(err[0]);
  // Without the kill, waitpid would block on a simulator that never ends. The status then reports
  // a signal and not an exit code.
  if (steady_clock::now() >= deadline) {
    ::kill(pid, SIGKILL);
  }
  ::waitpid(pid, &run.status, 0);
  return run;
}
