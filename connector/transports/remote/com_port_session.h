// The client's half of a remote serial port's protocol, without any I/O: it turns what the
// server sends into data, answers owed and modem-line states, produces the requests, and
// compares the settings the server confirms with those it asked for. Memory stays bounded
// whatever the server sends: what one Feed returns is never more than it was given (plus
// a refusal per option), and a subnegotiation is held up to a fixed length.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "transports/remote/com_port_option.h"
#include "transports/remote/telnet.h"
#include "transports/remote/telnet_options.h"

namespace connector {

struct TReceived {
  std::string data;        // the port's bytes, unescaped
  std::string reply;       // what the client owes the server (negotiation answers)
  std::vector<int> lines;  // TIOCM_* line states, one entry per modem-state notification
};

class TComPortSession {
 public:
  // subject: the URL, for error texts.
  explicit TComPortSession(std::string subject);

  // What the client sends first: binary transmission both ways and the COM port option.
  std::string Greeting();

  // Takes bytes from the server, in pieces of any size, and appends what they held to *out.
  // Throws TConnectorError when the server refuses or withdraws what is required
  // (RemoteRefused), breaks the protocol (RemoteProtocol), or confirms a setting other than
  // the one asked for while confirmations are compared (RemoteMismatch); *out then holds
  // what came before the fault, and nothing after it.
  void Feed(std::string_view raw, TReceived* out);

  // Binary transmission both ways and the COM port option are agreed.
  bool Agreed() const;
  // What is not agreed yet, for the text when the time is up.
  std::string Missing() const { return options_.Missing(); }

  // The requests that set the far line up as `line` says: the modem-state mask, DTR and
  // RTS first (some servers never answer them), then speed, framing and handshake, whose
  // answers come in order, so the last one's answer ends the wait. From now on
  // confirmations are compared. Throws TConnectorError (LineUnsupported).
  std::string RequestLine(const TLineSettings& line);
  // The answer to the last request of RequestLine came.
  bool LineConfirmed() const { return lastConfirmed_; }
  // Later answers (to SetDtr and the like) are taken as they come.
  void StopComparing() { comparing_ = false; }

 private:
  void OnEvent(const telnet::TTelnetEvent& event, TReceived* out);
  void OnSubnegotiation(const telnet::TTelnetEvent& event, TReceived* out);
  void OnAnswer(std::uint8_t command, std::string_view value);
  void Ask(std::string* out, std::uint8_t command, std::uint32_t value, std::string bytes);
  [[noreturn]] void Broken(const std::string& what) const;

  std::string subject_;
  telnet::TTelnetParser parser_;
  telnet::TTelnetOptions options_;
  std::vector<telnet::TTelnetEvent> events_;
  static constexpr std::size_t kSettings = static_cast<std::size_t>(comport::TSetting::None);
  std::array<std::optional<std::uint32_t>, kSettings> asked_{};
  comport::TSetting last_ = comport::TSetting::None;
  bool lastConfirmed_ = false;
  bool comparing_ = false;
};

}  // namespace connector
