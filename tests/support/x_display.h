// An X display of a test's own, and programs run on it: Xvfb started with a display number
// it picks itself, every process stopped by its process id, never by name. Keystroke tests
// type only here, never on the display of whoever runs them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "posix/fd.h"

// A program started with the given extra environment ("NAME=value"), its output on a pipe.
// `inherit`, when not -1, stays open in the program, and "{fd}" in argv becomes its number.
class TChildProcess {
 public:
  TChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env,
                int inherit = -1);
  ~TChildProcess();  // SIGTERM, then SIGKILL after a while, by process id
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Appends what the program wrote within `wait` (or until it closed its output) to *out;
  // false once it has closed its output.
  bool Read(std::string* out, std::chrono::milliseconds wait);
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  TFd out_;
};

// Runs a program to its end; its exit status, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

class TXvfb {
 public:
  TXvfb();  // throws std::runtime_error when Xvfb does not start
  const std::string& Display() const { return display_; }
  // "DISPLAY=:93", for a child's environment.
  std::string DisplayEnv() const { return "DISPLAY=" + display_; }

  // Sets the keyboard layout as a user does: setxkbmap -layout ... -variant ...
  void SetLayout(const std::string& layout, const std::string& variant) const;

 private:
  TFd displayPipe_[2];
  TChildProcess server_;
  std::string display_;
};

// What typing could leave changed on a display: its keymap, and modifiers held, latched or
// locked, and the group in force.
struct TKeyboardState {
  std::vector<unsigned long> keymap;  // the keysyms of every keycode
  unsigned mods = 0;
  unsigned group = 0;
  friend bool operator==(const TKeyboardState&, const TKeyboardState&) = default;
};
// Throws std::runtime_error when the display cannot be opened.
TKeyboardState KeyboardStateOf(const std::string& display);

// Locks or unlocks Caps Lock on the display, as its key does.
void SetCapsLock(const std::string& display, bool on);

// The receiver of the keystroke tests (tests/support/keystroke_receiver.cpp) on `display`,
// with the keyboard focus once constructed: what it received is the text its key presses
// typed, as its input method gave it.
class TKeystrokeReceiver {
 public:
  explicit TKeystrokeReceiver(const std::string& displayEnv);
  // Waits up to `wait` until the receiver's text is at least `bytes` long (or stops
  // growing for `quiet`); returns all it received.
  std::string WaitFor(std::size_t bytes, std::chrono::milliseconds wait,
                      std::chrono::milliseconds quiet = std::chrono::milliseconds(4000));
  // What arrived since the last call, without waiting longer than `wait`.
  std::string Take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  const std::string& Received() const { return received_; }

 private:
  TChildProcess process_;
  std::string received_;
  std::size_t taken_ = 0;
};
