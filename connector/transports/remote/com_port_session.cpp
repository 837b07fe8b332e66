/*
 * Runs the client side of the protocol as a state machine that takes and returns bytes. Feed has
 * the parser split the input into data and events, OnEvent passes negotiation to the options and
 * COM port answers to OnSubnegotiation, and OnAnswer checks confirmed values against those that
 * Ask stored. The expected order is Greeting, Feed until Agreed, RequestLine, Feed until
 * LineConfirmed, then StopComparing. Before RequestLine and after StopComparing, confirmations are
 * parsed but not compared.
 */
#include "transports/remote/com_port_session.h"

#include <iterator>
#include <optional>

#include "texts/error.h"

namespace connector {

using comport::TSetting;
using telnet::TTelnetEvent;

namespace {

// The size of the value of each answer of a fixed size; none for the signature (a text)
// and for commands the option does not define.
std::optional<std::size_t> ValueSize(std::uint8_t command) {
  switch (command) {
    case comport::kSetBaudRate:
      return 4;
    case comport::kSetDataSize:
    case comport::kSetParity:
    case comport::kSetStopSize:
    case comport::kSetControl:
    case comport::kNotifyLineState:
    case comport::kNotifyModemState:
    case comport::kSetLineStateMask:
    case comport::kSetModemStateMask:
    case comport::kPurgeData:
      return 1;
    case comport::kFlowControlSuspend:
    case comport::kFlowControlResume:
      return 0;
    default:
      return std::nullopt;
  }
}

// Whether the client reads the value of an answer: the settings it confirms and the modem
// lines. The rest (line state, flow suspension, masks, purge) only have their size checked.
bool ValueIsRead(std::uint8_t command) {
  return command <= comport::kSetControl || command == comport::kNotifyModemState;
}

const char* CommandName(std::uint8_t command) {
  // Indexed by command number, so the order must match TCommand.
  static constexpr const char* kNames[] = {
      "SIGNATURE",           "SET-BAUDRATE",       "SET-DATASIZE",       "SET-PARITY",
      "SET-STOPSIZE",        "SET-CONTROL",        "NOTIFY-LINESTATE",   "NOTIFY-MODEMSTATE",
      "FLOWCONTROL-SUSPEND", "FLOWCONTROL-RESUME", "SET-LINESTATE-MASK", "SET-MODEMSTATE-MASK",
      "PURGE-DATA"};
  return command < std::size(kNames) ? kNames[command] : "an unknown command";
}

std::string Byte(std::uint8_t value) {
  return std::string(1, static_cast<char>(value));
}

}  // namespace

TComPortSession::TComPortSession(std::string subject) : subject_(std::move(subject)) {}

std::string TComPortSession::Greeting() {
  return options_.Greeting();
}

bool TComPortSession::Agreed() const {
  return options_.BinaryAgreed() && options_.ComPortAgreed();
}

void TComPortSession::Broken(const std::string& what) const {
  throw TConnectorError(TErrorKind::RemoteProtocol, 0, subject_, what);
}

void TComPortSession::Feed(std::string_view raw, TReceived* out) {
  // The vector is a member reused between calls; without clearing it, events of the previous piece
  // would be handled again.
  events_.clear();
  // The whole piece is parsed before its first event is handled, so the data may already hold
  // bytes that followed a faulty event. That is why the handler below cuts them back to the
  // event's position.
  parser_.Feed(raw, &out->data, &events_);
  for (const TTelnetEvent& event : events_) {
    try {
      OnEvent(event, out);
    } catch (const TConnectorError&) {
      // What came after the fault is not to be trusted; what came before it is the port's.
      out->data.resize(event.at);
      // Replies and line states need no cutting, since events are handled in order and those after
      // the fault are never reached.
      throw;
    }
  }
}

void TComPortSession::OnEvent(const TTelnetEvent& event, TReceived* out) {
  switch (event.kind) {
    case TTelnetEvent::TKind::Negotiation:
      options_.Receive(event.code, event.option, &out->reply);
      if (!options_.Refused().empty()) {
        throw TConnectorError(TErrorKind::RemoteRefused, 0, subject_, options_.Refused());
      }
      break;
    case TTelnetEvent::TKind::Subnegotiation:
      if (event.option == telnet::kOptionComPort) {
        OnSubnegotiation(event, out);
      }
      break;
    case TTelnetEvent::TKind::Command:
      break;  // NOP, AYT and the like mean nothing to a serial port
    case TTelnetEvent::TKind::Malformed:
      // Broken does not return, so this case cannot run on into the next one.
      Broken("a subnegotiation of option " + std::to_string(event.option) +
             " was cut short by another command");
    case TTelnetEvent::TKind::Overlong:
      Broken("a subnegotiation of option " + std::to_string(event.option) + " ran past " +
             std::to_string(telnet::kMaxSubnegotiation) + " bytes");
  }
}

void TComPortSession::OnSubnegotiation(const TTelnetEvent& event, TReceived* out) {
  // The emptiness test must come first, as it guards the access to byte 0. The cast keeps codes of
  // 128 and above from turning negative where char is signed, which would make them look smaller
  // than the offset.
  if (event.payload.empty() ||
      static_cast<std::uint8_t>(event.payload[0]) < comport::kServerOffset) {
    return;  // not an answer from a server
  }
  // An answer code of 107 becomes 7, NOTIFY-MODEMSTATE. The check above keeps the subtraction from
  // going below zero.
  const auto command = static_cast<std::uint8_t>(static_cast<std::uint8_t>(event.payload[0]) -
                                                 comport::kServerOffset);
  const std::string_view value = std::string_view(event.payload).substr(1);
  const std::optional<std::size_t> size = ValueSize(command);
  if (!size) {
    return;
  }
  // The exact size is what lets the code below read value[0] without a further check. A baud rate
  // answer with two bytes ends here as "its SET-BAUDRATE carried 2 value bytes instead of 4".
  if (value.size() != *size) {
    Broken(std::string("its ") + CommandName(command) + " carried " + std::to_string(value.size()) +
           " value bytes instead of " + std::to_string(*size));
  }
  if (!ValueIsRead(command)) {
    return;
  }
  // Modem states are passed on whether or not confirmations are being compared.
  if (command == comport::kNotifyModemState) {
    out->lines.push_back(comport::ModemLinesOf(static_cast<std::uint8_t>(value[0])));
    return;
  }
  OnAnswer(command, value);
}

void TComPortSession::OnAnswer(std::uint8_t command, std::string_view value) {
  std::uint32_t v = 0;
  for (char c : value) {
    // Reverses the byte order used by SetBaudRate: 00 00 4B 00 builds up to 0x4B00, or 19200, and
    // a one-byte value is simply itself. Without the unsigned cast a byte such as 0xC2 could be
    // sign-extended and overwrite the higher bits.
    v = (v << 8) | static_cast<std::uint8_t>(c);
  }
  const TSetting setting = comport::SettingOf(command, v);
  // None must be turned away before the lookup: asked_ has one slot for each setting ahead of
  // None, so None would index just past its end.
  if (setting == TSetting::None || !comparing_) {
    return;
  }
  const auto& asked = asked_[static_cast<std::size_t>(setting)];
  // Nothing was requested for this setting, as with DTR under a DTR/DSR handshake, so there is
  // nothing to compare.
  if (!asked) {
    return;
  }
  if (*asked != v) {
    throw TConnectorError(TErrorKind::RemoteMismatch, 0, subject_,
                          "asked for " + comport::DescribeValue(setting, *asked) +
                              ", the server confirmed " + comport::DescribeValue(setting, v));
  }
  // Earlier confirmations are checked but do not end the wait; only the setting asked for last
  // does.
  if (setting == last_) {
    lastConfirmed_ = true;
  }
}

void TComPortSession::Ask(std::string* out, std::uint8_t command, std::uint32_t value,
                          std::string bytes) {
  // The request is classified by the same function as the answer, so both reach the same slot: DTR
  // on, value 8, is stored under Dtr and found there again.
  const TSetting setting = comport::SettingOf(command, value);
  asked_[static_cast<std::size_t>(setting)] = value;
  last_ = setting;
  *out += bytes;
}

std::string TComPortSession::RequestLine(const TLineSettings& line) {
  using namespace comport;
  // This can throw, so it runs before any request is recorded or comparing starts.
  const std::uint8_t flow = FlowCode(line, subject_);
  const std::uint8_t inbound = InboundFlowCode(line);
  // Asks to be told of every modem-line change. It bypasses Ask, so its answer is never compared.
  std::string out = Request(kSetModemStateMask, Byte(0xFF));
  // With a handshake on a line the far port drives that line itself.
  if (!line.dtrDsr) {
    const std::uint8_t dtr = line.dtr ? kDtrOn : kDtrOff;
    Ask(&out, kSetControl, dtr, SetControl(dtr));
  }
  if (!line.rtsCts) {
    const std::uint8_t rts = line.rts ? kRtsOn : kRtsOff;
    Ask(&out, kSetControl, rts, SetControl(rts));
  }
  Ask(&out, kSetBaudRate, line.baud, SetBaudRate(line.baud));
  const auto bits = static_cast<std::uint8_t>(line.dataBits);
  Ask(&out, kSetDataSize, bits, Request(kSetDataSize, Byte(bits)));
  const std::uint8_t parity = ParityCode(line.parity);
  Ask(&out, kSetParity, parity, Request(kSetParity, Byte(parity)));
  const std::uint8_t stop = StopSizeCode(line.stopBits);
  Ask(&out, kSetStopSize, stop, Request(kSetStopSize, Byte(stop)));
  Ask(&out, kSetControl, flow, SetControl(flow));
  // When present, the inbound value becomes the last request, and LineConfirmed then waits for
  // InboundFlow instead of Flow.
  if (inbound != 0) {
    Ask(&out, kSetControl, inbound, SetControl(inbound));
  }
  lastConfirmed_ = false;
  comparing_ = true;
  return out;
}

}  // namespace connector
