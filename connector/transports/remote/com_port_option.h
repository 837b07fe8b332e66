// The Telnet COM port control option (RFC 2217): the client's requests as bytes on the
// wire, and the values of the server's answers as the control's own settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace connector::comport {

// Commands from client to server; the server answers each with the command plus 100.
enum TCommand : std::uint8_t {
  kSignature = 0,
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
inline constexpr std::uint8_t kServerOffset = 100;

// Values of SET-CONTROL.
enum TControl : std::uint8_t {
  kFlowNone = 1,
  kFlowXonXoff = 2,
  kFlowHardware = 3,
  kBreakOn = 5,
  kBreakOff = 6,
  kDtrOn = 8,
  kDtrOff = 9,
  kRtsOn = 11,
  kRtsOff = 12,
  kInboundFlowNone = 14,
  kInboundFlowXonXoff = 15,
  kInboundFlowHardware = 16,
  kFlowDcd = 17,
  kInboundFlowDtr = 18,
  kFlowDsr = 19,
};

// Bits of NOTIFY-MODEMSTATE: the line states, and below them which ones changed.
inline constexpr std::uint8_t kModemCd = 0x80;
inline constexpr std::uint8_t kModemRi = 0x40;
inline constexpr std::uint8_t kModemDsr = 0x20;
inline constexpr std::uint8_t kModemCts = 0x10;

inline constexpr std::uint8_t kPurgeReceived = 1;

// What one SET-CONTROL value or one other command sets, so that an answer is compared with
// the request it answers.
enum class TSetting { Baud, DataSize, Parity, StopSize, Flow, InboundFlow, Break, Dtr, Rts, None };

// IAC SB COM-PORT-OPTION command value IAC SE, the value's IAC doubled.
std::string Request(TCommand command, std::string_view value);
std::string SetBaudRate(unsigned baud);
std::string SetControl(std::uint8_t value);

std::uint8_t ParityCode(TParity parity);
std::uint8_t StopSizeCode(TStopBits stop);
// The outbound (and, unless an inbound value follows, both ways) flow value of a line, and
// for DTR/DSR the inbound value that completes it (0 when none is needed). Throws
// TConnectorError (LineUnsupported) for more than one handshake at once.
std::uint8_t FlowCode(const TLineSettings& line, const std::string& subject);
std::uint8_t InboundFlowCode(const TLineSettings& line);

// Which setting an answer from the server (its command less 100) concerns.
TSetting SettingOf(std::uint8_t command, std::uint32_t value);
// A value of a setting as a text says it: "19200 baud", "even parity", "DTR on"...
std::string DescribeValue(TSetting setting, std::uint32_t value);

// TIOCM_* bits of the line states in a modem-state notification.
int ModemLinesOf(std::uint8_t state);

}  // namespace connector::comport
