/*
 * Starts programs by fork and exec, and builds on that an X server of the test's own, changes to
 * its keyboard and a receiver of what is typed there. TXvfb comes first, since the rest needs the
 * display name it learns through an inherited pipe. Both start-up waits throw after 20 seconds, or
 * sooner when the child closes its pipe. A child also gets SIGTERM when the thread that forked it
 * ends, should the destructors never run.
 */
#include "support/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/stop_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the array it filled so that a constructor's initialiser list can call it. Both ends
// close on exec, so a child keeps one only through dup2 or by clearing the flag.
TFd* MakePipe(TFd (&ends)[2]) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  ends[0] = TFd(fds[0]);
  ends[1] = TFd(fds[1]);
  return ends;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void Exec(char* const* argv, int out, int inherit) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  ::dup2(out, STDOUT_FILENO);
  if (inherit >= 0) {
    ::fcntl(inherit, F_SETFD, 0);
  }
  ::execvp(argv[0], argv);
  ::_exit(127);
}

}  // namespace

TChildProcess::TChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env,
                             int inherit) {
  for (std::string& a : argv) {
    if (a == "{fd}") {
      a = std::to_string(inherit);
    }
  }
  TFd ends[2];
  MakePipe(ends);
  // The pointers are taken after "{fd}" is replaced, because assigning to a string may move its
  // characters.
  std::vector<char*> args;
  for (std::string& a : argv) {
    args.push_back(a.data());
  }
  args.push_back(nullptr);
  // putenv keeps the pointer it is given, so these strings must be writable and live until the
  // exec.
  std::vector<std::string> vars = env;
  pid_ = ::fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    for (std::string& v : vars) {
      ::putenv(v.data());
    }
    Exec(args.data(), ends[1].Get(), inherit);
  }
  // The write end closes here on return; held open, it would keep Read from ever seeing the end of
  // the output.
  out_ = std::move(ends[0]);
}

TChildProcess::~TChildProcess() {
  if (pid_ <= 0) {
    return;
  }
  StopProcess(pid_, std::chrono::seconds(3));
}

bool TChildProcess::Read(std::string* out, std::chrono::milliseconds wait) {
  pollfd p{out_.Get(), POLLIN, 0};
  // Silence for the whole `wait` still returns true, so callers keep a deadline of their own.
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
    return true;
  }
  char buffer[65536];
  const ssize_t n = ::read(out_.Get(), buffer, sizeof buffer);
  if (n > 0) {
    out->append(buffer, static_cast<std::size_t>(n));
  }
  return n > 0 || (n < 0 && errno == EINTR);
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> args = argv;
  std::vector<char*> ptrs;
  for (std::string& a : args) {
    ptrs.push_back(a.data());
  }
  ptrs.push_back(nullptr);
  std::vector<std::string> vars = env;
  const pid_t pid = ::fork();
  if (pid < 0) {
    return -1;
  }
  if (pid == 0) {
    for (std::string& v : vars) {
      ::putenv(v.data());
    }
    Exec(ptrs.data(), STDERR_FILENO, -1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program that execvp cannot run yields 127, from Exec; one ended by a signal yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// displayPipe_ must stay declared before server_: members are built in that order, and server_'s
// initialiser already fills the pipe.
TXvfb::TXvfb()
    : server_({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "640x480x24", "-nolisten", "tcp",
               "-noreset"},
              {}, MakePipe(displayPipe_)[1].Get()) {
  // With this copy closed, an Xvfb that exits early ends the read below at once instead of using
  // up the deadline.
  displayPipe_[1] = TFd();
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{displayPipe_[0].Get(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buffer[32];
      const ssize_t n = ::read(displayPipe_[0].Get(), buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      number.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

void TXvfb::SetLayout(const std::string& layout, const std::string& variant) const {
  if (RunProgram({"setxkbmap", "-display", display_, "-layout", layout, "-variant", variant}) !=
      0) {
    throw std::runtime_error("setxkbmap " + layout + " failed");
  }
}

TKeyboardState KeyboardStateOf(const std::string& display) {
  std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(display.c_str()), XCloseDisplay);
  if (!d) {
    throw std::runtime_error("cannot open the display " + display);
  }
  int min = 0;
  int max = 0;
  XDisplayKeycodes(d.get(), &min, &max);
  int perKey = 0;
  // One row of perKey keysyms per keycode: keycodes 8 to 255 with 7 each give 248 * 7 = 1736
  // entries.
  KeySym* syms = XGetKeyboardMapping(d.get(), static_cast<KeyCode>(min), max - min + 1, &perKey);
  TKeyboardState state;
  state.keymap.assign(syms, syms + (max - min + 1) * perKey);
  XFree(syms);
  XkbStateRec xkb{};
  XkbGetState(d.get(), XkbUseCoreKbd, &xkb);
  state.mods = xkb.mods | xkb.locked_mods | xkb.latched_mods;
  state.group = xkb.group;
  return state;
}

void SetCapsLock(const std::string& display, bool on) {
  std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(display.c_str()), XCloseDisplay);
  if (!d) {
    throw std::runtime_error("cannot open the display " + display);
  }
  // The mask limits the change to Caps Lock; other locked modifiers stay as they are.
  XkbLockModifiers(d.get(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(d.get(), False);
}

TKeystrokeReceiver::TKeystrokeReceiver(const std::string& displayEnv)
    : process_({VORNIC_KEYSTROKE_RECEIVER}, {displayEnv, "LC_ALL=C.UTF-8"}) {
  std::string said;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (said.find("ready\n") == std::string::npos && Clock::now() < deadline) {
    if (!process_.Read(&said, std::chrono::milliseconds(100))) {
      break;
    }
  }
  if (said.find("ready\n") == std::string::npos) {
    throw std::runtime_error("the keystroke receiver did not start: " + said);
  }
  // Text may arrive in the same read as the greeting: "ready\nab" leaves "ab".
  received_ = said.substr(said.find("ready\n") + 6);
}

std::string TKeystrokeReceiver::WaitFor(std::size_t bytes, std::chrono::milliseconds wait,
                                        std::chrono::milliseconds quiet) {
  const auto deadline = Clock::now() + wait;
  auto lastGrowth = Clock::now();
  // Each growth restarts the `quiet` span, while `wait` bounds the whole call. taken_ is not
  // moved, so a later Take still returns this text.
  while (received_.size() < bytes && Clock::now() < deadline && Clock::now() - lastGrowth < quiet) {
    const std::size_t before = received_.size();
    if (!process_.Read(&received_, std::chrono::milliseconds(20))) {
      break;
    }
    if (received_.size() != before) {
      lastGrowth = Clock::now();
    }
  }
  return received_;
}

std::string TKeystrokeReceiver::Take(std::chrono::milliseconds wait) {
  process_.Read(&received_, wait);
  // With 5 bytes received and taken_ at 3, this returns the last 2 and moves taken_ to 5.
  std::string fresh = received_.substr(taken_);
  taken_ = received_.size();
  return fresh;
}
