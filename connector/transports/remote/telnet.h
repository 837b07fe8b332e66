// The Telnet stream (RFC 854, 855): data with IAC (0xFF) doubled, commands after IAC, and
// option subnegotiations between IAC SB and IAC SE. The parser takes bytes as they come off
// the socket, in pieces of any size, and keeps at most one subnegotiation of bounded length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace connector::telnet {

inline constexpr std::uint8_t kIac = 0xFF;
inline constexpr std::uint8_t kDont = 0xFE;
inline constexpr std::uint8_t kDo = 0xFD;
inline constexpr std::uint8_t kWont = 0xFC;
inline constexpr std::uint8_t kWill = 0xFB;
inline constexpr std::uint8_t kSb = 0xFA;
inline constexpr std::uint8_t kSe = 0xF0;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptionComPort = 44;

// Longer than any subnegotiation the COM port option defines, with room for a server's
// signature text; a longer one is reported instead of held.
inline constexpr std::size_t kMaxSubnegotiation = 256;

struct TTelnetEvent {
  enum class TKind {
    Negotiation,     // code: WILL, WONT, DO or DONT; option: the option
    Subnegotiation,  // option and payload, IAC IAC already undone
    Command,         // code: any other command byte (NOP, BRK, AYT...)
    Malformed,       // a subnegotiation ended by IAC and neither SE nor IAC
    Overlong,        // a subnegotiation longer than kMaxSubnegotiation; the rest is skipped
  };
  TKind kind;
  std::uint8_t code = 0;
  std::uint8_t option = 0;
  std::string payload;
  std::size_t at = 0;  // the size of the data when it came: the data before it are [0, at)
};

class TTelnetParser {
 public:
  // Appends the data bytes in `input` to *data and what else it held to *events, in order
  // within each. A command or subnegotiation split between calls is completed by the next.
  void Feed(std::string_view input, std::string* data, std::vector<TTelnetEvent>* events);

 private:
  enum class TState {
    Data,
    Iac,        // IAC seen in data
    Verb,       // WILL/WONT/DO/DONT seen, the option follows
    SbOption,   // IAC SB seen, the option follows
    Sb,         // inside a subnegotiation
    SbIac,      // IAC seen inside a subnegotiation
    SkipSb,     // inside an overlong subnegotiation
    SkipSbIac,  // IAC seen there
  };

  void InData(std::uint8_t byte, std::string* data, std::vector<TTelnetEvent>* events);
  void InSubnegotiation(std::uint8_t byte, std::string* data, std::vector<TTelnetEvent>* events);

  TState state_ = TState::Data;
  std::uint8_t verb_ = 0;
  std::uint8_t option_ = 0;
  std::string payload_;
};

// `bytes` with every IAC doubled, as data goes on the wire.
std::string EscapeIac(std::string_view bytes);
// Appends IAC `verb` `option`.
void AppendNegotiation(std::string* out, std::uint8_t verb, std::uint8_t option);
// Appends IAC SB option payload IAC SE, with IAC in the payload doubled.
void AppendSubnegotiation(std::string* out, std::uint8_t option, std::string_view payload);

}  // namespace connector::telnet
