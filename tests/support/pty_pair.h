// A pty pair in raw mode, both ends closed on exec: the program under test opens `path` as
// its serial port, and the test or benchmark plays the device on the master side.
#pragma once

#include <string>

#include "posix/fd.h"

struct TPtyPair {
  TPtyPair();  // throws std::runtime_error when no pty can be had
  TFd master;
  TFd slave;
  std::string path;  // of the slave side
};
