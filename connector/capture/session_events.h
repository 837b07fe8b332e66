// The events a recording holds besides the data, one line of text each, first word first:
//   open SUBJECT LINE     the connection opened ("open /dev/ttyUSB0 9600 8N1", "open
//                         127.0.0.1:5000 (TCP)")
//   waiting               a server waits for its peer
//   connected             the peer came
//   modem LINE STATE, ... modem lines that changed ("modem CTS on, DSR off")
//   gone REASON           the link was lost (the error's text)
//   back                  the lost link is up again
//   close                 the connection ended
#pragma once

#include <string>
#include <vector>

#include "com/types.h"

namespace connector {

// The modem lines that `codes` (status codes) report changed, as a "modem" event; empty
// when none of them is a modem line's.
std::string ModemEvent(const std::vector<LONG>& codes);

}  // namespace connector
