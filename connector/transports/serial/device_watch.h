// Wakes a waiting connection when a device name may have come back, without polling:
// inotify on the folders in which the name could appear again (the device node's, a
// symbolic link's, the mapping file's). A folder that does not exist yet is watched through
// the nearest one above it that does.
#pragma once

#include <string>
#include <vector>

#include "posix/fd.h"

namespace connector {

class TDeviceWatch {
 public:
  // Watches the folders that hold `paths`, instead of what was watched before. Without
  // inotify (or out of watches) Fd() is -1 and the caller's fallback timer is all there is.
  // True when the watch is new: what changed before it was set tells nothing.
  bool Watch(const std::vector<std::string>& paths);
  // Readable when something was created, moved in or changed its attributes there.
  int Fd() const { return fd_.Get(); }
  // Reads the events that woke the caller.
  void Drain();

 private:
  TFd fd_;
  std::vector<std::string> folders_;
};

// The folders worth watching for `path`: its own, and where it points when it is a
// symbolic link (also a dangling one, whose target went away).
std::vector<std::string> FoldersOf(const std::string& path);

}  // namespace connector
