// Whatever a server sends, the client's session either takes it or ends with the
// connector's own error, and what it hands on is never more than it was given: data, the
// answers it owes, and line states. Any bytes also pass the Telnet escaping unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "texts/error.h"
#include "transports/remote/com_port_session.h"
#include "transports/remote/telnet.h"

namespace {

void CheckEscaping(std::string_view bytes) {
  connector::telnet::TTelnetParser parser;
  std::string data;
  std::vector<connector::telnet::TTelnetEvent> events;
  parser.Feed(connector::telnet::EscapeIac(bytes), &data, &events);
  if (data != bytes || !events.empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte sets the size of the pieces the rest arrives in.
  const std::size_t piece = data[0] + 1u;
  const std::string_view server(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckEscaping(server);

  connector::TComPortSession session("rfc2217://fuzz:1");
  session.Greeting();
  connector::TReceived out;
  std::size_t fed = 0;
  try {
    bool requested = false;
    for (std::size_t at = 0; at < server.size(); at += piece) {
      const std::string_view part = server.substr(at, piece);
      session.Feed(part, &out);
      fed += part.size();
      if (out.data.size() > fed || out.reply.size() > fed || out.lines.size() * 7 > fed) {
        std::abort();
      }
      if (session.Agreed() && !requested) {
        requested = true;
        connector::TLineSettings line;
        line.baud = 115200;
        line.dtr = true;
        session.RequestLine(line);
      }
    }
  } catch (const connector::TConnectorError&) {
  }
  return 0;
}
