// Status codes raised through OnStatusChange, and their texts for GetStatusText.
#pragma once

#include <string>

#include "com/types.h"

namespace connector {

enum TStatus : LONG {
  stOpened = 1,
  stClosed = 2,
  stListenStarted = 3,
  stListenStopped = 4,
  stPeerConnected = 5,
  stPeerDisconnected = 6,
  stCtsOn = 7,
  stCtsOff = 8,
  stDsrOn = 9,
  stDsrOff = 10,
  stRingOn = 11,
  stRingOff = 12,
  stDcdOn = 13,
  stDcdOff = 14,
  stRxOverflow = 15,
  stDeviceLost = 16,
  stWaitingForPeer = 17,
  stLinkLost = 18,  // the link was lost and the connection waits for it
  stLinkBack = 19,
  stKeysLeftOut = 20,  // received characters that no key types were left out
};

inline constexpr LONG kFirstStatus = stOpened;
inline constexpr LONG kLastStatus = stKeysLeftOut;

// The text of a status code, short enough for a narrow list of status lines (the detail
// is in the error texts); subject is the device or address of the connection. A code that
// the control does not raise gets a text that shows it in hex.
std::string StatusText(LONG status, const std::string& subject);

// The connection's name in a status line: the COM name, a short device name, or a word
// for the kind of link when the name would not fit.
std::string ShortName(const std::string& subject);

}  // namespace connector
