/*
 * Checks setting values and turns them into the forms used for the line and the framing. A check
 * throws a TConnectorError of its setting's kind at the first fault, and the parsing functions
 * double as checks, so CheckAll can call them and drop the result. LineSettingsOf and FramingOf
 * parse the texts anew on each call, so they throw as well when the TSettings holds a bad value.
 * Nothing here keeps state or alters the settings it is given.
 */
#include "settings/settings.h"

#include "com/text.h"
#include "settings/device_map.h"
#include "settings/escape.h"
#include "settings/remote_url.h"
#include "texts/error.h"

namespace connector {

namespace {

// Shows at most 64 characters of the value, with dots when it was cut. Because it never returns,
// functions such as ParseData can end on it without a return value.
[[noreturn]] void Refuse(TErrorKind kind, std::u16string_view value) {
  std::u16string shown(value.substr(0, 64));
  throw TConnectorError(kind, 0, "", WideToNarrow(shown) + (value.size() > 64 ? "..." : ""));
}

// A setting must fit the stored state, or a saved block would not load again: a text
// there holds no NUL character and is bounded.
void CheckStorable(TErrorKind kind, std::u16string_view value, const char* hint = "") {
  if (value.size() > kMaxSettingText) {
    Refuse(kind, value);
  }
  if (const std::size_t nul = value.find(u'\0'); nul != std::u16string_view::npos) {
    throw TConnectorError(kind, 0, "",
                          "a NUL character at character " + std::to_string(nul + 1) +
                              ", which the stored settings cannot keep" + hint);
  }
}

bool AllDigits(std::u16string_view value) {
  if (value.empty()) {
    return false;
  }
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

// A decimal number without sign or blanks, or -1 when it is none or above `limit`.
long long Decimal(std::u16string_view value, long long limit) {
  // Twelve digits at most keep n below 10^12, so it cannot overflow before it is compared with the
  // limit. Leading zeros count towards the twelve but are otherwise taken: "009600" gives 9600.
  if (!AllDigits(value) || value.size() > 12) {
    return -1;
  }
  long long n = 0;
  for (char16_t c : value) {
    n = n * 10 + (c - u'0');
  }
  return n > limit ? -1 : n;
}

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
}

// The text is checked as written, before decoding, so a zero byte may be given as the escape \x00
// but not as a NUL character in the text itself.
std::string Decode(TErrorKind kind, std::u16string_view value) {
  CheckStorable(kind, value, " (write \\x00 for a zero byte)");
  TEscapeResult r = DecodeEscapes(value);
  if (!r.error.empty()) {
    throw TConnectorError(kind, 0, "", "'" + WideToNarrow(value) + "': " + r.error);
  }
  return r.bytes;
}

}  // namespace

void CheckIOType(LONG value) {
  if (value < 1 || value > 3) {
    throw TConnectorError(TErrorKind::BadIOType, 0, "", std::to_string(value));
  }
}

void CheckDevice(std::u16string_view value) {
  CheckStorable(TErrorKind::BadDevice, value);
  // An empty name is accepted, and must leave before front() is called, which needs at least one
  // character.
  if (value.empty()) {
    return;
  }
  for (char16_t c : value) {
    if (c < 0x20 || c == 0x7F) {
      Refuse(TErrorKind::BadDevice, value);
    }
  }
  // A path is taken on its first character alone; whether the device exists is not looked at here.
  if (value.front() == u'/') {
    return;
  }
  const std::string name = WideToNarrow(value);
  if (IsRemoteUrl(name) || LooksLikeUrl(name)) {
    if (!ParseRemoteUrl(name)) {
      // Whole (it is bounded), so that the text can point at the mistake in it.
      throw TConnectorError(TErrorKind::BadDevice, 0, "", name);
    }
    return;
  }
  // What is left has to be a COM name. It is upper-cased first, so that its case does not matter,
  // and a number of 0 is refused.
  if (ComNumber(UpperAscii(name)) == 0) {
    Refuse(TErrorKind::BadDevice, value);
  }
}

unsigned ParseBaud(std::u16string_view value) {
  long long n = Decimal(value, kMaxBaud);
  // Below 1 covers a plain "0" as well as the -1 that Decimal gives for a malformed or too large
  // number.
  if (n < 1) {
    Refuse(TErrorKind::BadBaud, value);
  }
  return static_cast<unsigned>(n);
}

int ParseData(std::u16string_view value) {
  if (value.size() == 1 && value[0] >= u'5' && value[0] <= u'8') {
    return value[0] - u'0';
  }
  Refuse(TErrorKind::BadData, value);
}

TStopBits ParseStop(std::u16string_view value) {
  if (value == u"1") {
    return TStopBits::One;
  }
  if (value == u"1.5") {
    return TStopBits::OneAndHalf;
  }
  if (value == u"2") {
    return TStopBits::Two;
  }
  Refuse(TErrorKind::BadStop, value);
}

TParity ParseParity(std::u16string_view value) {
  if (value.size() == 1) {
    switch (Upper(value[0])) {
      case u'N':
        return TParity::None;
      case u'O':
        return TParity::Odd;
      case u'E':
        return TParity::Even;
      case u'M':
        return TParity::Mark;
      case u'S':
        return TParity::Space;
      default:
        break;
    }
  }
  Refuse(TErrorKind::BadParity, value);
}

// An empty host passes. CheckStorable is not needed: 255 is below kMaxSettingText, and a NUL is
// refused with everything else up to the blank.
void CheckHost(std::u16string_view value) {
  if (value.size() > 255) {
    Refuse(TErrorKind::BadHost, value);
  }
  for (char16_t c : value) {
    if (c <= 0x20 || c == 0x7F) {
      Refuse(TErrorKind::BadHost, value);
    }
  }
}

long ParseService(std::u16string_view value) {
  CheckStorable(TErrorKind::BadService, value);
  if (value.empty()) {
    return -1;
  }
  if (AllDigits(value)) {
    // The resolver would take 70000 and wrap it; the range is checked here.
    long long n = Decimal(value, 65535);
    // Decimal's -1 has to be refused and not passed on, since the caller would read it as a
    // service name.
    if (n < 0) {
      Refuse(TErrorKind::BadService, value);
    }
    return static_cast<long>(n);
  }
  auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // The value is not empty here, so value[0] exists. "telnet" passes; "9p" fails because a name
  // must begin with a letter.
  bool ok = value.size() <= 32 && alpha(value[0]);
  for (char16_t c : value) {
    ok = ok && (alpha(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_');
  }
  if (!ok) {
    Refuse(TErrorKind::BadService, value);
  }
  return -1;
}

void CheckNoOfBytes(LONG value) {
  if (value < 1 || value > kMaxNoOfBytes) {
    throw TConnectorError(TErrorKind::BadNoOfBytes, 0, "", std::to_string(value));
  }
}

void CheckTimeout(LONG value) {
  if (value < 0) {
    throw TConnectorError(TErrorKind::BadTimeout, 0, "", std::to_string(value));
  }
}

std::string DecodeDelimiter(std::u16string_view value) {
  return Decode(TErrorKind::BadDelimiter, value);
}
std::string DecodePrefix(std::u16string_view value) {
  return Decode(TErrorKind::BadPrefix, value);
}
std::string DecodePostfix(std::u16string_view value) {
  return Decode(TErrorKind::BadPostfix, value);
}

void CheckAll(const TSettings& s) {
// Each settings row becomes one call of the function in its check column, on the row's own field;
// the other rows expand to nothing. The first bad value ends the whole run by its exception.
#define VORNIC_CHECK_SETTING(Name, id, Slot, field, initial, fixed, stored, check, words) \
  check(s.field);
#define VORNIC_NOTHING_TO_CHECK(...)
  VORNIC_PROPERTIES(VORNIC_CHECK_SETTING, VORNIC_NOTHING_TO_CHECK)
#undef VORNIC_CHECK_SETTING
#undef VORNIC_NOTHING_TO_CHECK
}

TLineSettings LineSettingsOf(const TSettings& s) {
  TLineSettings line;
  line.baud = ParseBaud(s.baud);
  line.dataBits = ParseData(s.data);
  line.stopBits = ParseStop(s.stop);
  line.parity = ParseParity(s.parity);
  line.xonXoff = s.xonXoff;
  line.rtsCts = s.rtsCts;
  line.dtrDsr = s.dtrDsr;
  line.dtr = s.dtrDefault;
  line.rts = s.rtsDefault;
  return line;
}

TFraming FramingOf(const TSettings& s) {
  TFraming f;
  f.delimiter = DecodeDelimiter(s.delimiter);
  f.useDelimiter = s.useDelimiter;
  f.includeDelimiter = s.includeDelimiter;
  // Checked before the cast, which would turn -1 into a huge std::size_t.
  CheckNoOfBytes(s.noOfBytes);
  f.noOfBytes = static_cast<std::size_t>(s.noOfBytes);
  CheckTimeout(s.timeout);
  f.quietMs = s.timeout;
  f.infinite = s.timeoutInfinite;
  f.sendKeyStrokes = s.sendKeyStrokes;
  f.prefix = DecodePrefix(s.prefix);
  f.postfix = DecodePostfix(s.postfix);
  return f;
}

std::string DescribeLine(const TLineSettings& line) {
  // The letters stand in the order of TParity, whose value is the index, so a change to the enum
  // needs the same change here. 9600 baud with 8 data bits, no parity and one stop bit gives "9600
  // 8N1".
  static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  const char* stop = line.stopBits == TStopBits::One          ? "1"
                     : line.stopBits == TStopBits::OneAndHalf ? "1.5"
                                                              : "2";
  return std::to_string(line.baud) + " " + std::to_string(line.dataBits) +
         kParity[static_cast<int>(line.parity)] + stop;
}

}  // namespace connector
