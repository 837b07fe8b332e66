#include "device_argument.h"

#include "usage_error.h"

namespace cli {

namespace {

constexpr char kClient[] = "tcp://";
constexpr char kServer[] = "tcp-listen://";

// HOST:PORT or [v6 address]:PORT after the scheme; the host may be empty.
void SplitHostPort(const std::string& text, const std::string& rest, TDeviceArgument* out) {
  std::size_t colon = std::string::npos;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      throw TUsageError("'" + text + "' has no ]:PORT after its bracketed address");
    }
    out->host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string::npos) {
      throw TUsageError("'" + text + "' has no :PORT");
    }
    out->host = rest.substr(0, colon);
  }
  out->service = rest.substr(colon + 1);
  if (out->service.empty()) {
    throw TUsageError("'" + text + "' has no port after the colon");
  }
}

}  // namespace

TDeviceArgument ParseDeviceArgument(const std::string& text) {
  TDeviceArgument arg;
  if (text.starts_with(kClient)) {
    arg.ioType = ioTcpClient;
    SplitHostPort(text, text.substr(sizeof kClient - 1), &arg);
    if (arg.host.empty()) {
      throw TUsageError("'" + text + "' names no host to connect to");
    }
  } else if (text.starts_with(kServer)) {
    arg.ioType = ioTcpServer;
    SplitHostPort(text, text.substr(sizeof kServer - 1), &arg);
  } else {
    arg.device = text;
  }
  return arg;
}

}  // namespace cli
