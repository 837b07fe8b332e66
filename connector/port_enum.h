// The serial ports that exist, found from sysfs and /dev without opening any of them
// (opening a port raises DTR and RTS, which resets some boards).
#pragma once

#include <string>
#include <vector>

namespace connector {

struct TPortInfo {
  std::string path;         // what to put into Device
  std::string description;  // driver, or the stable name's target
};

struct TPortRoots {
  std::string byId = "/dev/serial/by-id";
  std::string sysClassTty = "/sys/class/tty";
  std::string dev = "/dev";
};

// Stable names first (/dev/serial/by-id, sorted), then the real ttys under /sys/class/tty
// that no stable name already covers, in natural order (ttyS2 before ttyS10). Virtual ttys
// (no device behind them) and serial-core ports of unknown type (an 8250 slot with no
// UART) are skipped, as are ttys whose node is missing from /dev.
std::vector<TPortInfo> EnumeratePorts(const TPortRoots& roots = {});

}  // namespace connector
