// Event slots of a hosted control's wrapper. Each slot is a TOleEvent<void(TObject*, Args...)>
// member; the wrapper hands the host the list of its slots in the order of the control
// data's event DISPIDs, and the host delivers the i-th DISPID to the i-th slot through the
// type-erased TOleEventSlot, converting the DISPPARAMS to the slot's argument types.
//
// Argument types a slot may take, and what each accepts:
//   int (LONG)                     VT_I4 and what converts to it
//   bool                           VT_BOOL and what converts to it
//   WideString, const WideString&  VT_BSTR (a copy of the text)
//   std::string                    VT_BSTR, converted to the widgets' 8-bit text
//   VARIANT&, const VARIANT&,      the argument itself; a VT_BYREF|VT_VARIANT argument is
//   VARIANT*, const VARIANT*       passed as the VARIANT it points at
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "com/dispatch.h"
#include "com/variant.h"
#include "vcl/exceptions.h"
#include "vcl/widestring.h"

class TObject;

class TOleEventSlot {
 public:
  virtual bool Assigned() const = 0;
  // Calls the handler with the sender and the event's arguments (params holds them last
  // first, as Invoke receives them). Throws EOleSysError with DISP_E_BADPARAMCOUNT or a
  // conversion failure when the arguments do not fit; a handler's exception passes on.
  virtual void Invoke(TObject* sender, const DISPPARAMS& params) const = 0;

 protected:
  ~TOleEventSlot() = default;
};

namespace vcl_detail {

// A VARIANT passed by reference to a VARIANT stands for the one it points at.
inline VARIANT& Deref(VARIANT& arg) {
  return arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr ? *arg.pvarVal : arg;
}

inline Variant Converted(VARIANT& arg, VARTYPE vt) {
  Variant value;
  const HRESULT hr = VariantChangeType(value.Get(), &Deref(arg), 0, vt);
  if (FAILED(hr)) {
    throw EOleSysError(hr);
  }
  return value;
}

template <class T>
struct TOleArg;

template <>
struct TOleArg<int> {
  static int From(VARIANT& arg) { return Converted(arg, VT_I4).Get()->lVal; }
};
template <>
struct TOleArg<bool> {
  static bool From(VARIANT& arg) { return Converted(arg, VT_BOOL).Get()->boolVal != 0; }
};
template <>
struct TOleArg<WideString> {
  static WideString From(VARIANT& arg) {
    // Text, as events nearly always carry it, is copied once, not converted first.
    if (const VARIANT& value = Deref(arg); value.vt == VT_BSTR) {
      return WideString::FromBstr(value.bstrVal);
    }
    Variant converted = Converted(arg, VT_BSTR);
    BSTR text = converted.Get()->bstrVal;
    converted.Get()->vt = VT_EMPTY;
    return WideString::Attach(text);
  }
};
template <>
struct TOleArg<const WideString&> : TOleArg<WideString> {};
template <>
struct TOleArg<std::string> {
  static std::string From(VARIANT& arg) { return TOleArg<WideString>::From(arg).ToAnsi(); }
};
template <>
struct TOleArg<const std::string&> : TOleArg<std::string> {};
template <>
struct TOleArg<VARIANT&> {
  static VARIANT& From(VARIANT& arg) { return Deref(arg); }
};
template <>
struct TOleArg<const VARIANT&> : TOleArg<VARIANT&> {};
template <>
struct TOleArg<VARIANT*> {
  static VARIANT* From(VARIANT& arg) { return &Deref(arg); }
};
template <>
struct TOleArg<const VARIANT*> : TOleArg<VARIANT*> {};

}  // namespace vcl_detail

template <class Sig>
class TOleEvent;

template <class... Args>
class TOleEvent<void(TObject*, Args...)> final : public TOleEventSlot {
 public:
  using Signature = void(TObject*, Args...);
  using Function = std::function<Signature>;

  TOleEvent() = default;
  TOleEvent(const TOleEvent&) = delete;
  TOleEvent& operator=(const TOleEvent&) = delete;

  TOleEvent& operator=(Function handler) {
    handler_ = std::move(handler);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }
  bool Assigned() const override { return static_cast<bool>(handler_); }
  const Function& Handler() const { return handler_; }

  // Calls the handler directly, if one is assigned.
  void operator()(TObject* sender, Args... args) const {
    if (handler_) {
      handler_(sender, std::forward<Args>(args)...);
    }
  }

  void Invoke(TObject* sender, const DISPPARAMS& params) const override {
    if (!handler_) {
      return;
    }
    if (params.cArgs != sizeof...(Args) || (sizeof...(Args) > 0 && params.rgvarg == nullptr)) {
      throw EOleSysError(DISP_E_BADPARAMCOUNT);
    }
    Call(sender, params, std::index_sequence_for<Args...>{});
  }

 private:
  template <std::size_t... I>
  void Call(TObject* sender, const DISPPARAMS& params, std::index_sequence<I...>) const {
    // The first argument is the last one in rgvarg.
    handler_(sender, vcl_detail::TOleArg<Args>::From(params.rgvarg[sizeof...(Args) - 1 - I])...);
  }

  Function handler_;
};
