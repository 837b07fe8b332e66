// DEVICE as the commands take it: a device name as the control's Device setting takes it
// (COMn, a path, rfc2217://host:port), or tcp://HOST:PORT for a TCP client, or
// tcp-listen://[HOST]:PORT for a TCP server, which set the control's type, host and service.
#pragma once

#include <string>

#include "VORNIC2Lib_TLB/VornicIds.h"

namespace cli {

struct TDeviceArgument {
  TxIOType ioType = ioSerial;
  std::string device;  // for a serial or remote port
  std::string host;    // for TCP; empty for a server: the control listens on loopback
  std::string service;
};

// Throws TUsageError for a tcp form without its port or a client's host; what the control
// checks itself (the device name, the port number) is left to it.
TDeviceArgument ParseDeviceArgument(const std::string& text);

}  // namespace cli
