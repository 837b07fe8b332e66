// The serial ports that exist, found from sysfs and /dev without opening any of them
// (opening a port raises DTR and RTS, which resets some boards), and the COM names the
// user mapped.
#pragma once

#include <string>
#include <vector>

#include "settings/device_name.h"

namespace connector {

struct TPortInfo {
  std::string path;   // what to put into Device
  std::string label;  // what the list shows: the name and what the user knows it by
};

struct TPortRoots {
  std::string byId = "/dev/serial/by-id";
  std::string sysClassTty = "/sys/class/tty";
  std::string dev = "/dev";
};

// The mapped COM names first, in number order, each with its target ("COM1 = /dev/ttyUSB0",
// with the adapter or "not present"); then the stable names (/dev/serial/by-id, sorted),
// labelled with the adapter's maker, product and serial number as sysfs has them; then the
// real ttys under /sys/class/tty that no stable name already covers, in natural order
// (ttyS2 before ttyS10), with their adapter or driver. Virtual ttys (no device behind
// them) and serial-core ports of unknown type (an 8250 slot with no UART) are skipped, as
// are ttys whose node is missing from /dev.
// A name whose mapping is bad (in `problems`, and not mapped otherwise) is listed among the
// mapped ones as "COM2: not usable (<file>, line 3 ...)".
std::vector<TPortInfo> EnumeratePorts(const TPortRoots& roots = {},
                                      const std::vector<TDeviceMapping>& mapped = {},
                                      const std::vector<TDeviceMapProblem>& problems = {});

}  // namespace connector
