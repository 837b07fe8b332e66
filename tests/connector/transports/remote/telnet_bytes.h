// Byte strings of the Telnet stream, for the tests of a remote serial port's protocol.
#pragma once

#include <initializer_list>
#include <string>

#include "transports/remote/telnet.h"

namespace connector::test {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    s.push_back(static_cast<char>(v));
  }
  return s;
}

// A server's answer: IAC SB COM-PORT-OPTION (command + 100) value IAC SE.
inline std::string ComPortAnswer(int command, std::initializer_list<int> value) {
  std::string out;
  telnet::AppendSubnegotiation(&out, telnet::kOptionComPort, Bytes({command + 100}) + Bytes(value));
  return out;
}

}  // namespace connector::test
