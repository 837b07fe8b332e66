// The control's settings as its properties hold them, the checks each value passes before
// it is taken, and the parsed forms the serial line, the sockets and the framing use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "VORNIC2Lib_TLB/VornicProperties.h"
#include "com/bstr.h"
#include "com/types.h"

namespace connector {

// The type a setting is held in, by the type of its property's slots.
template <class Slot>
struct TSettingOf;
template <>
struct TSettingOf<LONG> {
  using Held = LONG;
};
template <>
struct TSettingOf<BSTR> {
  using Held = std::u16string;
};
template <>
struct TSettingOf<VARIANT_BOOL> {
  using Held = bool;
};

// The control's settings, one for each settings row of the property table, with the values
// a fresh control starts with.
struct TSettings {
#define VORNIC_SETTING_FIELD(Name, id, Slot, field, initial, ...) \
  TSettingOf<Slot>::Held field = initial;
#define VORNIC_NO_FIELD(...)
  VORNIC_PROPERTIES(VORNIC_SETTING_FIELD, VORNIC_NO_FIELD)
#undef VORNIC_SETTING_FIELD
#undef VORNIC_NO_FIELD

  // Whether a lost link is waited for and taken up again. A switch of this control
  // instance, set in the configuration dialog: no property, and not in the stored block,
  // whose layout is fixed.
  bool reconnect = true;
  // Whether the session is recorded, and to which file (see capture/): a switch of the
  // instance like reconnecting, set in the dialog or by a host for its run. Off, the
  // VORNIC_CAPTURE variable may still ask for a recording.
  bool capture = false;
  std::string capturePath;

  friend bool operator==(const TSettings&, const TSettings&) = default;
};

// When a setting may change: a Line setting only while the connection is closed, a Listen
// setting at any time but while listening.
enum class TFixed { Line, Listen };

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
// Every boolean is a value a boolean setting takes.
inline void AnyBool(bool) {}

// Checks every value, for settings that arrive all at once (a stored block, the dialog).
void CheckAll(const TSettings& settings);

TLineSettings LineSettingsOf(const TSettings& settings);
TFraming FramingOf(const TSettings& settings);

// "9600 8N1" and the like, for texts.
std::string DescribeLine(const TLineSettings& line);

}  // namespace connector
