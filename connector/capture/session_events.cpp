#include "capture/session_events.h"

#include "texts/status.h"

namespace connector {

namespace {

const char* ModemChange(LONG code) {
  switch (code) {
    case stCtsOn:
      return "CTS on";
    case stCtsOff:
      return "CTS off";
    case stDsrOn:
      return "DSR on";
    case stDsrOff:
      return "DSR off";
    case stRingOn:
      return "RI on";
    case stRingOff:
      return "RI off";
    case stDcdOn:
      return "DCD on";
    case stDcdOff:
      return "DCD off";
    default:
      return nullptr;
  }
}

}  // namespace

std::string ModemEvent(const std::vector<LONG>& codes) {
  std::string event;
  for (LONG code : codes) {
    if (const char* change = ModemChange(code)) {
      event += event.empty() ? "modem " : ", ";
      event += change;
    }
  }
  return event;
}

}  // namespace connector
