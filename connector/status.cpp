#include "status.h"

#include "com/hresult.h"

namespace connector {

std::string StatusText(LONG status, const std::string& subject) {
  const std::string s = subject.empty() ? "the device" : subject;
  switch (status) {
    case stOpened:
      return "Connection to " + s + " opened";
    case stClosed:
      return "Connection to " + s + " closed";
    case stListenStarted:
      return "Listening on " + s + " started: received data arrive as events";
    case stListenStopped:
      return "Listening on " + s + " stopped";
    case stPeerConnected:
      return "A peer connected to " + s;
    case stPeerDisconnected:
      return "The peer of " + s + " disconnected";
    case stCtsOn:
      return "CTS (clear to send) went on at " + s;
    case stCtsOff:
      return "CTS (clear to send) went off at " + s;
    case stDsrOn:
      return "DSR (data set ready) went on at " + s;
    case stDsrOff:
      return "DSR (data set ready) went off at " + s;
    case stRingOn:
      return "RI (ring indicator) went on at " + s;
    case stRingOff:
      return "RI (ring indicator) went off at " + s;
    case stDcdOn:
      return "DCD (carrier detect) went on at " + s;
    case stDcdOff:
      return "DCD (carrier detect) went off at " + s;
    case stRxOverflow:
      return "The receive buffer for " + s +
             " is full: reception pauses until data are read or delivered";
    case stDeviceLost:
      return "The device " + s + " went away";
    case stWaitingForPeer:
      return "Waiting for a peer to connect to " + s;
    default:
      return "Unknown status code " + HResultHex(status);
  }
}

}  // namespace connector
