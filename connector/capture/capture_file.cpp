#include "capture/capture_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "capture/pcapng_blocks.h"
#include "texts/error.h"

namespace connector {

TCaptureFile::TCaptureFile(std::string path, TRotation rotation, std::string header,
                           std::function<bool()> ending)
    : path_(std::move(path)),
      rotation_(rotation),
      header_(std::move(header)),
      ending_(std::move(ending)) {
  if (rotation_.files == 0) {
    rotation_.files = 1;
  }
  struct stat existing {};
  const bool exists = ::stat(path_.c_str(), &existing) == 0;
  // Only regular files rotate: a device or a pipe named as the recording is written as it is.
  regular_ = !exists || S_ISREG(existing.st_mode);
  if (exists && regular_) {
    Rotate();  // an earlier recording is kept, not overwritten
  } else {
    Start();
  }
}

std::string TCaptureFile::NameOf(const std::string& path, unsigned age) {
  if (age == 0) {
    return path;
  }
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  const std::size_t cut = hasExtension ? dot : path.size();
  return path.substr(0, cut) + "." + std::to_string(age) + path.substr(cut);
}

void TCaptureFile::Start() {
  if (!regular_) {
    OpenAsItIs();
  } else {
    fd_.Reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd_.Valid()) {
      Fail(errno, "cannot be created");
    }
  }
  size_ = 0;
  WriteAll(header_);
}

// A pipe or a device is opened and written without blocking: a pipe that no program reads
// yet would hold the opening, and one whose reader stopped reading a write, and with them
// the end of the recording, for as long as the reader likes.
void TCaptureFile::OpenAsItIs() {
  fd_.Reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_.Valid()) {
    if (errno == ENXIO) {
      Fail(0, "cannot be opened, as no program reads from the pipe");
    }
    Fail(errno, "cannot be opened");
  }
}

void TCaptureFile::Rotate() {
  fd_.Reset();
  const unsigned oldest = rotation_.files - 1;
  if (oldest == 0) {
    Start();  // one file kept: it starts again
    return;
  }
  if (::unlink(NameOf(path_, oldest).c_str()) != 0 && errno != ENOENT) {
    Fail(errno, "cannot make room: its oldest file cannot be removed");
  }
  for (unsigned age = oldest; age > 0; --age) {
    const std::string from = NameOf(path_, age - 1);
    if (::rename(from.c_str(), NameOf(path_, age).c_str()) != 0 && errno != ENOENT) {
      Fail(errno, "cannot move its older files on");
    }
  }
  Start();
}

void TCaptureFile::Write(std::string_view blocks) {
  // Runs of whole blocks go out in one write each; a block that would carry the file beyond
  // its limit starts the next file, unless the file holds nothing but its header.
  std::size_t runStart = 0;
  std::size_t at = 0;
  while (at < blocks.size()) {
    const std::uint32_t length = BlockLength(blocks.data() + at, blocks.size() - at);
    if (length < 12 || length > blocks.size() - at) {
      break;  // cannot happen with blocks from AppendPacket; nothing partial is written
    }
    const std::uint64_t runSize = at - runStart;
    if (regular_ && size_ + runSize + length > rotation_.limitBytes &&
        size_ + runSize > header_.size()) {
      WriteAll(blocks.substr(runStart, runSize));
      Rotate();
      runStart = at;
    }
    at += length;
  }
  WriteAll(blocks.substr(runStart, at - runStart));
}

void TCaptureFile::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitForRoom();
      continue;
    }
    if (n <= 0) {
      Fail(n == 0 ? ENOSPC : errno, "cannot be written");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
}

void TCaptureFile::WaitForRoom() {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> endingSince;
  for (;;) {
    pollfd room{fd_.Get(), POLLOUT, 0};
    const int ready = ::poll(&room, 1, 100);
    if (ready > 0) {
      return;  // room, or a reader gone, which the next write tells
    }
    if (ready < 0 && errno != EINTR) {
      Fail(errno, "cannot be written");
    }
    if (ending_ && ending_()) {
      const auto now = Clock::now();
      if (!endingSince) {
        endingSince = now;
      } else if (now - *endingSince >= kLastWait) {
        Fail(0, "cannot be written to its end, as the program reading it stopped reading");
      }
    }
  }
}

void TCaptureFile::Fail(int err, const char* doing) const {
  throw TConnectorError(TErrorKind::Capture, err, path_, doing);
}

}  // namespace connector
