// Stopping a program a test started: by its process id, never by name, and without waiting
// forever on one that ignores SIGTERM.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// SIGTERM, then SIGKILL once `grace` has passed; reaps the process either way.
inline void StopProcess(pid_t pid, std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + grace;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
