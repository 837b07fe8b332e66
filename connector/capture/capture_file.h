// The files a recording goes to: `name.pcapng` takes the blocks until the next would carry
// it beyond the size limit; then it becomes `name.1.pcapng` (the older ones move up one
// number, the oldest beyond the count kept is removed) and a fresh `name.pcapng` starts
// with the header blocks again, so that each file opens on its own. A recording that
// starts finds an earlier `name.pcapng` and moves it aside the same way instead of
// overwriting it. Files are made readable by their owner only: a recording holds all that
// was said on the line. A path that names no regular file (a pipe, a device) is written
// as it is and never rotates; a write to it waits for room as long as the recording goes
// on, and once it is ending, at most kLastWait for a reader that has stopped reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "posix/fd.h"

namespace connector {

struct TRotation {
  std::uint64_t limitBytes = 64ull << 20;  // a file's size at most (a larger block: alone)
  unsigned files = 4;                      // the files kept, the current one included
};

class TCaptureFile {
 public:
  static constexpr std::chrono::seconds kLastWait{1};

  // Opens the first file and writes the header. Throws TConnectorError (Capture).
  // `ending` tells whether the recording is ending (none: it never is).
  TCaptureFile(std::string path, TRotation rotation, std::string header,
               std::function<bool()> ending = {});

  // Writes whole blocks (as encoded in pcapng_blocks.h), rotating between two blocks where
  // the limit asks for it. Throws TConnectorError (Capture) when a write or a rotation
  // fails.
  void Write(std::string_view blocks);

  // The name of the file `age` places older than the current one (0: the current one).
  static std::string NameOf(const std::string& path, unsigned age);

 private:
  void Start();
  void OpenAsItIs();
  void Rotate();
  void WriteAll(std::string_view bytes);
  void WaitForRoom();
  [[noreturn]] void Fail(int err, const char* doing) const;

  std::string path_;
  TRotation rotation_;
  std::string header_;
  std::function<bool()> ending_;
  TFd fd_;
  std::uint64_t size_ = 0;
  bool regular_ = true;
};

}  // namespace connector
