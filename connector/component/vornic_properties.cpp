// The properties' accessors, from the property table: each put checks its value first, and
// a setting the open connection uses cannot change under it.
#include "component/vornic.h"

namespace connector {

namespace {

HRESULT Out(BSTR* out, const std::u16string& text) {
  return CopyToBstr(text, out);
}

HRESULT Out(LONG* out, LONG value) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = value;
  return S_OK;
}

HRESULT Out(VARIANT_BOOL* out, bool value) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// A slot's value as the settings hold it.
LONG Held(LONG value) {
  return value;
}
std::u16string Held(BSTR value) {
  return std::u16string(BstrView(value));
}
bool Held(VARIANT_BOOL value) {
  return value != VARIANT_FALSE;
}

}  // namespace

template <class T, class Check>
HRESULT TVornic::PutSetting(T TSettings::*member, T value, TFixed fixed, const char* name,
                            Check&& check) {
  return Guard([&] {
    check(value);
    if (settings_.*member == value) {
      return S_OK;
    }
    if (fixed == TFixed::Line && connection_.IsOpen()) {
      throw TConnectorError(TErrorKind::SettingWhileOpen, 0, connection_.Subject(), name);
    }
    if (fixed == TFixed::Listen && connection_.IsListening()) {
      throw TConnectorError(TErrorKind::SettingWhileListening, 0, connection_.Subject(), name);
    }
    settings_.*member = std::move(value);
    dirty_ = true;
    return S_OK;
  });
}

template <class T, class Slot>
HRESULT TVornic::GetSetting(T TSettings::*member, Slot* out) {
  return Guard([&] { return Out(out, settings_.*member); });
}

#define VORNIC_SETTING_ACCESSORS(Name, id, Slot, field, initial, fixed, stored, check, words) \
  HRESULT TVornic::get_##Name(Slot* value) {                                                  \
    return GetSetting(&TSettings::field, value);                                              \
  }                                                                                           \
  HRESULT TVornic::put_##Name(Slot value) {                                                   \
    return PutSetting(&TSettings::field, Held(value), TFixed::fixed, #Name,                   \
                      [](const auto& v) { check(v); });                                       \
  }
#define VORNIC_STATE_BY_HAND(...)
VORNIC_PROPERTIES(VORNIC_SETTING_ACCESSORS, VORNIC_STATE_BY_HAND)
#undef VORNIC_SETTING_ACCESSORS
#undef VORNIC_STATE_BY_HAND

HRESULT TVornic::get_IsOpen(VARIANT_BOOL* value) {
  return Guard([&] { return Out(value, connection_.IsOpen()); });
}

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
