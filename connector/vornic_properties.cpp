// The 23 properties: each put checks its value first, and a setting the open connection
// uses cannot change under it.
#include "vornic.h"

namespace connector {

namespace {

// Property reads and writes pass through a few shared helpers, and the macros below stamp out one
// accessor pair per setting. A getter copies from settings_ through the Out overload that fits the
// caller's type. A setter converts the incoming value and goes through PutSetting, which is where
// checking, the open and listening rules and the dirty mark are kept together. ReplaceSettings
// swaps the whole set at once under a stricter rule.
HRESULT Out(BSTR* out, const std::u16string& text) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null BSTR counts as an empty string in COM, so null means failure only when there was text
  // to copy.
  return *out == nullptr && !text.empty() ? E_OUTOFMEMORY : S_OK;
}

template <class T>
HRESULT Out(T* out, const T& value) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = value;
  return S_OK;
}

// Settings hold bool while callers expect VARIANT_BOOL. The two types differ, so the template
// above cannot be deduced and this overload does the conversion.
HRESULT Out(VARIANT_BOOL* out, bool value) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

std::u16string Text(BSTR value) {
  return std::u16string(BstrView(value));
}
// Any nonzero value counts as true, so a caller's 1 is accepted and reads back as VARIANT_TRUE,
// which is -1.
bool Bool(VARIANT_BOOL value) {
  return value != VARIANT_FALSE;
}

}  // namespace

// The order of the steps matters. A bad value is refused even when nothing is open, and putting
// the value already held succeeds even while open, without setting dirty_. With Baud at "9600" on
// an open connection, "9600" returns S_OK and "19200" throws SettingWhileOpen. NoOfBytes may go
// from 100 to 200 while open, as long as the connection is not listening.
template <class T, class Check>
HRESULT TVornic::PutSetting(T TSettings::*member, T value, bool lineSetting, const char* name,
                            Check&& check) {
  return Guard([&] {
    check(value);
    if (settings_.*member == value) {
      return S_OK;
    }
    if (lineSetting && connection_.IsOpen()) {
      throw TConnectorError(TErrorKind::SettingWhileOpen, 0, connection_.Subject(), name);
    }
    if (!lineSetting && connection_.IsListening()) {
      throw TConnectorError(TErrorKind::SettingWhileListening, 0, connection_.Subject(), name);
    }
    settings_.*member = std::move(value);
    dirty_ = true;
    return S_OK;
  });
}

template <class T>
HRESULT TVornic::GetSetting(T TSettings::*member, T* out) {
  return Guard([&] { return Out(out, settings_.*member); });
}

// The lambda drops whatever the check returns, so a parser serves purely as a validator and the
// text is stored as the caller wrote it, with escapes still undecoded.
#define VORNIC_TEXT_PROPERTY(Name, field, line, check)             \
  HRESULT TVornic::get_##Name(BSTR* value) {                       \
    return Guard([&] { return Out(value, settings_.field); });     \
  }                                                                \
  HRESULT TVornic::put_##Name(BSTR value) {                        \
    return PutSetting(&TSettings::field, Text(value), line, #Name, \
                      [](const std::u16string& v) { check(v); });  \
  }

#define VORNIC_BOOL_PROPERTY(Name, field, line)                                  \
  HRESULT TVornic::get_##Name(VARIANT_BOOL* value) {                             \
    return Guard([&] { return Out(value, settings_.field); });                   \
  }                                                                              \
  HRESULT TVornic::put_##Name(VARIANT_BOOL value) {                              \
    return PutSetting(&TSettings::field, Bool(value), line, #Name, [](bool) {}); \
  }

#define VORNIC_LONG_PROPERTY(Name, field, line, check)                                  \
  HRESULT TVornic::get_##Name(LONG* value) {                                            \
    return GetSetting(&TSettings::field, value);                                        \
  }                                                                                     \
  HRESULT TVornic::put_##Name(LONG value) {                                             \
    return PutSetting(&TSettings::field, value, line, #Name, [](LONG v) { check(v); }); \
  }

// The flag selects the rule in PutSetting: true locks the setting while open, false only while
// listening. It has to agree with the Line or Listen entry of the same row in VORNIC_PROPERTIES.
VORNIC_LONG_PROPERTY(IOType, ioType, true, CheckIOType)
VORNIC_TEXT_PROPERTY(Device, device, true, CheckDevice)
VORNIC_TEXT_PROPERTY(Baud, baud, true, ParseBaud)
VORNIC_TEXT_PROPERTY(Data, data, true, ParseData)
VORNIC_TEXT_PROPERTY(Stop, stop, true, ParseStop)
VORNIC_TEXT_PROPERTY(Parity, parity, true, ParseParity)
VORNIC_TEXT_PROPERTY(Host, host, true, CheckHost)
VORNIC_TEXT_PROPERTY(Service, service, true, ParseService)
VORNIC_BOOL_PROPERTY(XOnXOff, xonXoff, true)
VORNIC_BOOL_PROPERTY(RTSCTS, rtsCts, true)
VORNIC_BOOL_PROPERTY(DTRDSR, dtrDsr, true)
VORNIC_LONG_PROPERTY(NoOfBytes, noOfBytes, false, CheckNoOfBytes)
VORNIC_LONG_PROPERTY(Timeout, timeout, false, CheckTimeout)
VORNIC_BOOL_PROPERTY(Timeout_Infinite, timeoutInfinite, false)
VORNIC_TEXT_PROPERTY(Delimiter, delimiter, false, DecodeDelimiter)
VORNIC_BOOL_PROPERTY(UseDelimiter, useDelimiter, false)
VORNIC_BOOL_PROPERTY(IncludeDelimiter, includeDelimiter, false)
VORNIC_BOOL_PROPERTY(SendKeyStrokes, sendKeyStrokes, false)
VORNIC_TEXT_PROPERTY(Prefix, prefix, false, DecodePrefix)
VORNIC_TEXT_PROPERTY(Postfix, postfix, false, DecodePostfix)
VORNIC_BOOL_PROPERTY(DTRDefault, dtrDefault, true)
VORNIC_BOOL_PROPERTY(RTSDefault, rtsDefault, true)

HRESULT TVornic::get_IsOpen(VARIANT_BOOL* value) {
  return Guard([&] { return Out(value, connection_.IsOpen()); });
}

// Equal settings succeed even while open; any difference then is refused, including in settings
// that PutSetting would let through. The refusal leaves as an exception, not as an HRESULT.
HRESULT TVornic::ReplaceSettings(const TSettings& next) {
  if (next == settings_) {
    return S_OK;
  }
  if (connection_.IsOpen()) {
    throw TConnectorError(TErrorKind::NoSettingsWhileOpen, 0, connection_.Subject());
  }
  settings_ = next;
  return S_OK;
}

}  // namespace connector
