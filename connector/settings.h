// The control's settings as its properties hold them, the checks each value passes before
// it is taken, and the parsed forms the serial line, the sockets and the framing use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "com/types.h"

namespace connector {

// The values a fresh control starts with; the shipped stored state holds the same.
struct TSettings {
  LONG ioType = 3;
  std::u16string device = u"COM1";
  std::u16string baud = u"9600";
  std::u16string data = u"8";
  std::u16string stop = u"1";
  std::u16string parity = u"N";
  std::u16string host;
  std::u16string service;
  bool xonXoff = false;
  bool rtsCts = false;
  bool dtrDsr = false;
  LONG noOfBytes = 100;
  LONG timeout = 1000;
  bool timeoutInfinite = false;
  std::u16string delimiter = u"\\x0d\\x0a";
  bool useDelimiter = false;
  bool includeDelimiter = false;
  bool sendKeyStrokes = false;
  std::u16string prefix;
  std::u16string postfix;
  bool dtrDefault = false;
  bool rtsDefault = false;

  friend bool operator==(const TSettings&, const TSettings&) = default;
};

enum class TParity { None, Odd, Even, Mark, Space };
enum class TStopBits { One, OneAndHalf, Two };

struct TLineSettings {
  unsigned baud = 9600;
  int dataBits = 8;
  TStopBits stopBits = TStopBits::One;
  TParity parity = TParity::None;
  bool xonXoff = false;
  bool rtsCts = false;
  bool dtrDsr = false;
  bool dtr = false;
  bool rts = false;
};

struct TFraming {
  std::string delimiter;  // decoded bytes
  bool useDelimiter = false;
  bool includeDelimiter = false;
  std::size_t noOfBytes = 100;
  LONG quietMs = 1000;
  bool infinite = false;
  bool sendKeyStrokes = false;
  std::string prefix;  // decoded bytes
  std::string postfix;
};

inline constexpr std::size_t kMaxSettingText = 4096;
inline constexpr LONG kMaxNoOfBytes = 1 << 20;
inline constexpr unsigned kMaxBaud = 50'000'000;

// Each check throws TConnectorError of the setting's Bad... kind, with the refused value as
// detail, and returns the parsed value where there is one.
void CheckIOType(LONG value);
void CheckDevice(std::u16string_view value);
unsigned ParseBaud(std::u16string_view value);
int ParseData(std::u16string_view value);
TStopBits ParseStop(std::u16string_view value);
TParity ParseParity(std::u16string_view value);
void CheckHost(std::u16string_view value);
// The port number, or -1 for a service name that the resolver looks up.
long ParseService(std::u16string_view value);
void CheckNoOfBytes(LONG value);
void CheckTimeout(LONG value);
std::string DecodeDelimiter(std::u16string_view value);
std::string DecodePrefix(std::u16string_view value);
std::string DecodePostfix(std::u16string_view value);

// Checks every value, for settings that arrive all at once (a stored block, the dialog).
void CheckAll(const TSettings& settings);

TLineSettings LineSettingsOf(const TSettings& settings);
TFraming FramingOf(const TSettings& settings);

// "9600 8N1" and the like, for texts.
std::string DescribeLine(const TLineSettings& line);

}  // namespace connector
