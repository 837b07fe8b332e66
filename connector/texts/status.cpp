#include "texts/status.h"

#include "com/hresult.h"
#include "settings/device_name.h"

namespace connector {

namespace {

// Longer names are left out of status lines: "ttyUSB0 closed" is about the most that a
// list a hundred pixels wide shows whole.
constexpr std::size_t kMaxShortName = 7;

}  // namespace

std::string ShortName(const std::string& subject) {
  // "COM1 (/dev/ttyUSB0)": the name the user gave.
  const std::string name = subject.substr(0, subject.find(" ("));
  if (std::string com = UpperAscii(name); IsComName(com)) {
    return com;
  }
  if (!name.empty() && name.front() == '/') {
    // A number alone says nothing: /dev/pts/3 is "pts/3".
    std::size_t slash = name.rfind('/');
    if (slash > 0 && name.find_first_not_of("0123456789", slash + 1) == std::string::npos) {
      slash = name.rfind('/', slash - 1);
    }
    std::string base = name.substr(slash + 1);
    return base.size() <= kMaxShortName && !base.empty() ? base : "Port";
  }
  if (name.find("://") != std::string::npos) {
    return "Port";
  }
  return name.empty() ? "Port" : "Link";
}

std::string StatusText(LONG status, const std::string& subject) {
  const std::string name = ShortName(subject);
  switch (status) {
    case stOpened:
      return name + " open";
    case stClosed:
      return name + " closed";
    case stListenStarted:
      return "Listening";
    case stListenStopped:
      return "Not listening";
    case stPeerConnected:
      return "Peer connected";
    case stPeerDisconnected:
      return "Peer left";
    case stCtsOn:
      return "CTS on";
    case stCtsOff:
      return "CTS off";
    case stDsrOn:
      return "DSR on";
    case stDsrOff:
      return "DSR off";
    case stRingOn:
      return "Ring on";
    case stRingOff:
      return "Ring off";
    case stDcdOn:
      return "Carrier on";
    case stDcdOff:
      return "Carrier off";
    case stRxOverflow:
      return "Buffer full";
    case stDeviceLost:
      return name + " lost";
    case stWaitingForPeer:
      return "Awaiting peer";
    case stLinkLost:
      return name + " gone";
    case stLinkBack:
      return name + " back";
    case stKeysLeftOut:
      return "Chars left out";
    default:
      return "Status " + HResultHex(status);
  }
}

}  // namespace connector
