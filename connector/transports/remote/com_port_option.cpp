/*
 * Converts between serial-line settings and the command and value bytes of the COM port option, in
 * both directions. On the way out Request frames a message, and SetBaudRate and SetControl only
 * shape a value and pass it through there. On the way back SettingOf names the setting a number
 * belongs to and DescribeValue words it for error texts. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "transports/remote/com_port_option.h"

#include <sys/ioctl.h>

#include "texts/error.h"
#include "transports/remote/telnet.h"

namespace connector::comport {

std::string Request(TCommand command, std::string_view value) {
  std::string payload(1, static_cast<char>(command));
  payload += value;
  std::string out;
  telnet::AppendSubnegotiation(&out, telnet::kOptionComPort, payload);
  return out;
}

std::string SetBaudRate(unsigned baud) {
  // The rate travels most significant byte first whatever the host's byte order: 115200 is
  // 0x0001C200 and goes out as 00 01 C2 00.
  const char value[4] = {static_cast<char>(baud >> 24), static_cast<char>(baud >> 16),
                         static_cast<char>(baud >> 8), static_cast<char>(baud)};
  // The explicit length matters because common rates begin with zero bytes, at which a view built
  // from a bare char pointer would end.
  return Request(kSetBaudRate, std::string_view(value, 4));
}

std::string SetControl(std::uint8_t value) {
  const char v = static_cast<char>(value);
  return Request(kSetControl, std::string_view(&v, 1));
}

std::uint8_t ParityCode(TParity parity) {
  switch (parity) {
    case TParity::None:
      return 1;
    case TParity::Odd:
      return 2;
    case TParity::Even:
      return 3;
    case TParity::Mark:
      return 4;
    case TParity::Space:
      return 5;
  }
  // Reached only by a value outside the enumerators, which is then sent as no parity.
  return 1;
}

std::uint8_t StopSizeCode(TStopBits stop) {
  switch (stop) {
    case TStopBits::One:
      return 1;
    case TStopBits::Two:
      return 2;
    case TStopBits::OneAndHalf:
      // The codes do not follow the length of the stop bit: one and a half comes after two.
      return 3;
  }
  return 1;
}

std::uint8_t FlowCode(const TLineSettings& line, const std::string& subject) {
  // Each flag counts as 0 or 1, so the sum is the number of handshakes chosen. Past this check at
  // most one flag is set, and the order of the tests below cannot change the result.
  if (int(line.xonXoff) + int(line.rtsCts) + int(line.dtrDsr) > 1) {
    throw TConnectorError(TErrorKind::LineUnsupported, 0, subject,
                          "a remote port takes one handshake at a time; choose one of "
                          "XOnXOff, RTSCTS and DTRDSR");
  }
  if (line.xonXoff) {
    return kFlowXonXoff;
  }
  if (line.rtsCts) {
    return kFlowHardware;
  }
  return line.dtrDsr ? kFlowDsr : kFlowNone;
}

std::uint8_t InboundFlowCode(const TLineSettings& line) {
  return line.dtrDsr ? kInboundFlowDtr : 0;
}

TSetting SettingOf(std::uint8_t command, std::uint32_t value) {
  switch (command) {
    case kSetBaudRate:
      return TSetting::Baud;
    case kSetDataSize:
      return TSetting::DataSize;
    case kSetParity:
      return TSetting::Parity;
    case kSetStopSize:
      return TSetting::StopSize;
    case kSetControl:
      // SET-CONTROL alone covers several settings, so its value has to decide, in the ranges
      // below.
      break;
    default:
      return TSetting::None;
  }
  // The ranges are tested in ascending order, each relying on the ones before having failed: 8 is
  // neither at most 3 nor at most 6, so it is Dtr. The DCD and DSR values, 17 and 19, lie outside
  // the first block and are named explicitly.
  if (value <= 3 || value == kFlowDcd || value == kFlowDsr) {
    return TSetting::Flow;
  }
  if (value <= 6) {
    return TSetting::Break;
  }
  if (value <= 9) {
    return TSetting::Dtr;
  }
  if (value <= 12) {
    return TSetting::Rts;
  }
  if (value <= 16 || value == kInboundFlowDtr) {
    return TSetting::InboundFlow;
  }
  return TSetting::None;
}

std::string DescribeValue(TSetting setting, std::uint32_t value) {
  auto pick = [value](std::initializer_list<std::pair<std::uint32_t, const char*>> names,
                      const char* what) {
    for (const auto& [v, name] : names) {
      if (v == value) {
        return std::string(name);
      }
    }
    // A number missing from the table still gives a usable text, such as "parity value 9".
    return std::string(what) + " value " + std::to_string(value);
  };
  switch (setting) {
    case TSetting::Baud:
      return std::to_string(value) + " baud";
    case TSetting::DataSize:
      return std::to_string(value) + " data bits";
    case TSetting::Parity:
      return pick({{1, "no parity"},
                   {2, "odd parity"},
                   {3, "even parity"},
                   {4, "mark parity"},
                   {5, "space parity"}},
                  "parity");
    case TSetting::StopSize:
      return pick({{1, "1 stop bit"}, {2, "2 stop bits"}, {3, "1.5 stop bits"}}, "stop size");
    case TSetting::Flow:
      return pick({{kFlowNone, "no handshake"},
                   {kFlowXonXoff, "XON/XOFF handshake"},
                   {kFlowHardware, "RTS/CTS handshake"},
                   {kFlowDcd, "DCD handshake"},
                   {kFlowDsr, "DSR handshake"}},
                  "handshake");
    case TSetting::InboundFlow:
      return pick({{kInboundFlowNone, "no inbound handshake"},
                   {kInboundFlowXonXoff, "inbound XON/XOFF handshake"},
                   {kInboundFlowHardware, "inbound RTS/CTS handshake"},
                   {kInboundFlowDtr, "inbound DTR handshake"}},
                  "inbound handshake");
    case TSetting::Break:
      return pick({{kBreakOn, "break on"}, {kBreakOff, "break off"}}, "break");
    case TSetting::Dtr:
      return pick({{kDtrOn, "DTR on"}, {kDtrOff, "DTR off"}}, "DTR");
    case TSetting::Rts:
      return pick({{kRtsOn, "RTS on"}, {kRtsOff, "RTS off"}}, "RTS");
    case TSetting::None:
      break;
  }
  return "value " + std::to_string(value);
}

int ModemLinesOf(std::uint8_t state) {
  // Only the four high bits are looked at. A state of 0x91 gives TIOCM_CTS and TIOCM_CD, and its
  // low bit, a change flag, is dropped.
  int lines = 0;
  lines |= (state & kModemCts) != 0 ? TIOCM_CTS : 0;
  lines |= (state & kModemDsr) != 0 ? TIOCM_DSR : 0;
  lines |= (state & kModemRi) != 0 ? TIOCM_RNG : 0;
  lines |= (state & kModemCd) != 0 ? TIOCM_CD : 0;
  return lines;
}

}  // namespace connector::comport
