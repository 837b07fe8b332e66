// An open serial line: raw, exclusive, set up as the settings ask and checked back.
#pragma once

#include <string>

#include "link/line_io.h"
#include "posix/fd.h"
#include "settings/settings.h"

namespace connector {

class TSerialPort {
 public:
  // Opens `path` (only a character device that is a terminal), takes it for exclusive use
  // (flock, which every process honours, and TIOCEXCL), applies the line settings, reads
  // them back and fails on any difference, then sets DTR and RTS. subject names the device
  // in error texts. Throws TConnectorError; nothing stays open on failure.
  static TSerialPort Open(const std::string& path, const std::string& subject,
                          const TLineSettings& line, ILineIo& io);

  TSerialPort(TSerialPort&&) noexcept = default;
  TSerialPort& operator=(TSerialPort&&) noexcept = default;
  ~TSerialPort();

  int Fd() const { return fd_.Get(); }
  // False for lines without modem control (a pty): modem-line calls then fail.
  bool HasModemLines() const { return hasModemLines_; }

 private:
  TSerialPort() = default;

  TFd fd_;
  bool hasModemLines_ = false;
};

// The Bxxx constant of a standard speed, or 0 for a speed that needs termios2.
unsigned StandardSpeedCode(unsigned baud);

}  // namespace connector
