// One timed run of the control listening: Open and Start Listen on a pty or a loopback
// connection, a sender flooding the other end, until the owner's sink has every byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace bench {

struct TListenRun {
  bool tcp;
  long frame;  // bytes per frame
  bool lines;  // frames end in '\n' and are cut there
  std::size_t total;
  std::size_t piece;                   // bytes per write of the sender
  std::optional<std::string> capture;  // set before Open when given, even to ""
};

// The wall-clock seconds from the first write until the sink has run.total bytes; `cpu` gets
// the CPU seconds (all threads, user and system) the process spent meanwhile.
double ListenSeconds(const TListenRun& run, const std::string& frame, double& cpu);

}  // namespace bench
