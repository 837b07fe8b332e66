// Late binding: every property and method by name and by member number. A refused value
// or a failing operation comes back as DISP_E_EXCEPTION with the control's code and text.
#include <array>
#include <cstring>
#include <span>

#include "com/errorinfo.h"
#include "component/vornic.h"

namespace connector {

namespace {

// How late binding reaches a property's accessors: the value comes back in, or is taken
// from, a VARIANT of the property's type.
using TGet = HRESULT (*)(TVornic& control, VARIANT* value);
using TPut = HRESULT (*)(TVornic& control, const VARIANT& value);

// A method's arguments, first first, already converted to the types its row names.
constexpr std::size_t kMostArgs = 3;
using TArgs = std::array<Variant, kMostArgs>;
using TCall = HRESULT (*)(TVornic& control, TArgs& args, VARIANT* result);

struct TMember {
  const char16_t* name;
  DISPID id;
  VARTYPE type = VT_EMPTY;                // of a property
  TGet get = nullptr;                     // null for a method
  TPut put = nullptr;                     // null for a method and a read-only property
  TCall call = nullptr;                   // a method's; null for a property
  std::array<VARTYPE, kMostArgs> args{};  // a method's argument types, VT_EMPTY after the last

  UINT ArgCount() const {
    UINT n = 0;
    while (n < kMostArgs && args[n] != VT_EMPTY) {
      ++n;
    }
    return n;
  }
};

HRESULT GetInto(VARIANT* v, TVornic& c, HRESULT (TVornic::*get)(LONG*)) {
  v->vt = VT_I4;
  return (c.*get)(&v->lVal);
}
HRESULT GetInto(VARIANT* v, TVornic& c, HRESULT (TVornic::*get)(BSTR*)) {
  v->vt = VT_BSTR;
  v->bstrVal = nullptr;
  return (c.*get)(&v->bstrVal);
}
HRESULT GetInto(VARIANT* v, TVornic& c, HRESULT (TVornic::*get)(VARIANT_BOOL*)) {
  v->vt = VT_BOOL;
  return (c.*get)(&v->boolVal);
}

HRESULT PutFrom(const VARIANT& v, TVornic& c, HRESULT (TVornic::*put)(LONG)) {
  return (c.*put)(v.lVal);
}
HRESULT PutFrom(const VARIANT& v, TVornic& c, HRESULT (TVornic::*put)(BSTR)) {
  return (c.*put)(v.bstrVal);
}
HRESULT PutFrom(const VARIANT& v, TVornic& c, HRESULT (TVornic::*put)(VARIANT_BOOL)) {
  return (c.*put)(v.boolVal);
}

void SetResult(VARIANT* result, Variant value) {
  if (result != nullptr) {
    VariantClear(result);
    *result = *value.Get();
    VariantInit(value.Get());  // handed over
  }
}

// A method's result, which goes back only when the method succeeded.
HRESULT LongResult(VARIANT* result, TVornic& c, HRESULT (TVornic::*get)(LONG*)) {
  LONG value = 0;
  HRESULT hr = (c.*get)(&value);
  if (SUCCEEDED(hr)) {
    SetResult(result, Variant::FromInt(value));
  }
  return hr;
}

HRESULT TextResult(VARIANT* result, BSTR text, HRESULT hr) {
  BString owned = BString::Attach(text);
  if (SUCCEEDED(hr)) {
    Variant v;
    v.Get()->vt = VT_BSTR;
    v.Get()->bstrVal = owned.Detach();
    SetResult(result, std::move(v));
  }
  return hr;
}

namespace M = VornicMethodId;

#define VORNIC_PROPERTY_GET(Name) \
  [](TVornic& c, VARIANT* v) { return GetInto(v, c, &TVornic::get_##Name); }
#define VORNIC_SETTING_MEMBER(Name, id, Slot, ...)             \
  {u"" #Name, id, kVarTypeOf<Slot>, VORNIC_PROPERTY_GET(Name), \
   [](TVornic& c, const VARIANT& v) { return PutFrom(v, c, &TVornic::put_##Name); }},
#define VORNIC_STATE_MEMBER(Name, id, Slot) \
  {u"" #Name, id, kVarTypeOf<Slot>, VORNIC_PROPERTY_GET(Name), nullptr},

constexpr TMember kProperties[] = {VORNIC_PROPERTIES(VORNIC_SETTING_MEMBER, VORNIC_STATE_MEMBER)};

// The calls of the methods that take no argument, by what they give back.
template <HRESULT (TVornic::*Method)()>
HRESULT NoResult(TVornic& c, TArgs&, VARIANT*) {
  return (c.*Method)();
}
template <HRESULT (TVornic::*Get)(LONG*)>
HRESULT LongOf(TVornic& c, TArgs&, VARIANT* result) {
  return LongResult(result, c, Get);
}

LONG Long(const Variant& v) {
  return v.Get()->lVal;
}

// The text for a code (an error's, a status's).
template <HRESULT (TVornic::*Get)(LONG, BSTR*)>
HRESULT TextOfCode(TVornic& c, TArgs& a, VARIANT* result) {
  BSTR text = nullptr;
  const HRESULT hr = (c.*Get)(Long(a[0]), &text);
  return TextResult(result, text, hr);
}

// Each method with the types of its arguments and the call that takes them converted.
constexpr TMember kMethods[] = {
    {.name = u"AboutBox", .id = M::AboutBox, .call = NoResult<&TVornic::AboutBox>},
    {.name = u"Open", .id = M::Open, .call = NoResult<&TVornic::Open>},
    {.name = u"Read",
     .id = M::Read,
     .call =
         [](TVornic& c, TArgs& a, VARIANT* r) {
           BSTR text = nullptr;
           const HRESULT hr = c.Read(Long(a[0]), Long(a[1]), &text);
           return TextResult(r, text, hr);
         },
     .args = {VT_I4, VT_I4}},
    {.name = u"Write",
     .id = M::Write,
     .call =
         [](TVornic& c, TArgs& a, VARIANT* r) {
           LONG written = 0;
           HRESULT hr = c.Write(Long(a[0]), Long(a[1]), a[2].Get()->bstrVal, &written);
           if (SUCCEEDED(hr)) {
             SetResult(r, Variant::FromInt(written));
           }
           return hr;
         },
     .args = {VT_I4, VT_I4, VT_BSTR}},
    {.name = u"Close", .id = M::Close, .call = NoResult<&TVornic::Close>},
    {.name = u"StartListen", .id = M::StartListen, .call = NoResult<&TVornic::StartListen>},
    {.name = u"StopListen", .id = M::StopListen, .call = NoResult<&TVornic::StopListen>},
    {.name = u"ClearBuffers", .id = M::ClearBuffers, .call = NoResult<&TVornic::ClearBuffers>},
    {.name = u"GetBytesAvailable",
     .id = M::GetBytesAvailable,
     .call = LongOf<&TVornic::GetBytesAvailable>},
    {.name = u"Configure", .id = M::Configure, .call = NoResult<&TVornic::Configure>},
    {.name = u"GetErrorText",
     .id = M::GetErrorText,
     .call = TextOfCode<&TVornic::GetErrorText>,
     .args = {VT_I4}},
    {.name = u"GetModemStatus", .id = M::GetModemStatus, .call = LongOf<&TVornic::GetModemStatus>},
    {.name = u"SetDTR",
     .id = M::SetDTR,
     .call = [](TVornic& c, TArgs& a, VARIANT*) { return c.SetDTR(a[0].Get()->boolVal); },
     .args = {VT_BOOL}},
    {.name = u"SetRTS",
     .id = M::SetRTS,
     .call = [](TVornic& c, TArgs& a, VARIANT*) { return c.SetRTS(a[0].Get()->boolVal); },
     .args = {VT_BOOL}},
    {.name = u"SendBreak",
     .id = M::SendBreak,
     .call = [](TVornic& c, TArgs& a, VARIANT*) { return c.SendBreak(Long(a[0])); },
     .args = {VT_I4}},
    {.name = u"GetLastErrorCode",
     .id = M::GetLastErrorCode,
     .call = LongOf<&TVornic::GetLastErrorCode>},
    {.name = u"EnumPorts",
     .id = M::EnumPorts,
     .call =
         [](TVornic& c, TArgs&, VARIANT* r) {
           Variant ports;
           HRESULT hr = c.EnumPorts(ports.Receive());
           if (SUCCEEDED(hr)) {
             SetResult(r, std::move(ports));
           }
           return hr;
         }},
    {.name = u"GetReceivedBytes",
     .id = M::GetReceivedBytes,
     .call = LongOf<&TVornic::GetReceivedBytes>},
    {.name = u"GetStatusText",
     .id = M::GetStatusText,
     .call = TextOfCode<&TVornic::GetStatusText>,
     .args = {VT_I4}},
    {.name = u"GetVersion",
     .id = M::GetVersion,
     .call =
         [](TVornic& c, TArgs&, VARIANT* r) {
           BSTR text = nullptr;
           const HRESULT hr = c.GetVersion(&text);
           return TextResult(r, text, hr);
         }},
};

#undef VORNIC_PROPERTY_GET
#undef VORNIC_SETTING_MEMBER
#undef VORNIC_STATE_MEMBER

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
}

// Names are matched without regard to case, as late-bound callers expect.
bool SameName(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) {
      return false;
    }
  }
  return *a == *b;
}

// The first member, properties first, that `match` accepts.
template <class Match>
const TMember* FindMember(Match&& match) {
  using TTable = std::span<const TMember>;
  for (TTable table : {TTable(kProperties), TTable(kMethods)}) {
    for (const TMember& m : table) {
      if (match(m)) {
        return &m;
      }
    }
  }
  return nullptr;
}

const TMember* FindMember(DISPID id) {
  return FindMember([id](const TMember& m) { return m.id == id; });
}

// The i-th argument (first first) converted to vt, or the failure.
HRESULT Arg(DISPPARAMS* params, UINT index, VARTYPE vt, Variant* out, UINT* argErr) {
  UINT slot = params->cArgs - 1 - index;
  HRESULT hr = VariantChangeType(out->Receive(), &params->rgvarg[slot], 0, vt);
  if (FAILED(hr) && argErr != nullptr) {
    *argErr = slot;
  }
  return hr;
}

// A property read or written, once Invoke has found it.
HRESULT InvokeProperty(TVornic& c, const TMember& m, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* argErr) {
  if ((flags & DISPATCH_PROPERTYGET) != 0 && params->cArgs == 0) {
    Variant value;
    HRESULT hr = m.get(c, value.Receive());
    if (SUCCEEDED(hr)) {
      SetResult(result, std::move(value));
    }
    return hr;
  }
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0 || m.put == nullptr) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (params->cArgs != 1) {
    return DISP_E_BADPARAMCOUNT;
  }
  if (params->cNamedArgs > 1 ||
      (params->cNamedArgs == 1 && (params->rgdispidNamedArgs == nullptr ||
                                   params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))) {
    return DISP_E_PARAMNOTFOUND;
  }
  Variant value;
  if (HRESULT hr = Arg(params, 0, m.type, &value, argErr); FAILED(hr)) {
    return hr;
  }
  return m.put(c, *value.Get());
}

// A method called with its arguments converted to the types of its row.
HRESULT InvokeMethod(TVornic& c, const TMember& m, DISPPARAMS* params, VARIANT* result,
                     UINT* argErr) {
  if (params->cNamedArgs != 0) {
    return DISP_E_PARAMNOTFOUND;
  }
  const UINT count = m.ArgCount();
  if (params->cArgs != count) {
    return DISP_E_BADPARAMCOUNT;
  }
  TArgs args;
  for (UINT i = 0; i < count; ++i) {
    if (HRESULT hr = Arg(params, i, m.args[i], &args[i], argErr); FAILED(hr)) {
      return hr;
    }
  }
  return m.call(c, args, result);
}

}  // namespace

HRESULT TVornic::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

HRESULT TVornic::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) {
    *info = nullptr;
  }
  return DISP_E_BADINDEX;
}

HRESULT TVornic::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* dispids) {
  if (riid != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  if ((names == nullptr || dispids == nullptr) && count > 0) {
    return E_POINTER;
  }
  if (count == 0) {
    return S_OK;
  }
  HRESULT hr = S_OK;
  const TMember* named =
      names[0] == nullptr
          ? nullptr
          : FindMember([name = names[0]](const TMember& m) { return SameName(name, m.name); });
  dispids[0] = named != nullptr ? named->id : DISPID_UNKNOWN;
  if (named == nullptr) {
    hr = DISP_E_UNKNOWNNAME;
  }
  // No member takes named arguments.
  for (UINT i = 1; i < count; ++i) {
    dispids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TVornic::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (!OnOwnerThread()) {
    return RPC_E_WRONG_THREAD;
  }
  if (riid != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) {
    params = &none;
  }
  if (params->cArgs > 0 && params->rgvarg == nullptr) {
    return E_INVALIDARG;
  }
  const TMember* m = FindMember(member);
  if (m == nullptr) {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT hr = m->call != nullptr ? InvokeMethod(*this, *m, params, result, argErr)
                                  : InvokeProperty(*this, *m, flags, params, result, argErr);
  // Dispatch-level failures go back as they are; the member's own become an exception.
  bool dispatchFailure = hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT ||
                         hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND ||
                         hr == DISP_E_OVERFLOW || hr == RPC_E_WRONG_THREAD;
  if (SUCCEEDED(hr) || dispatchFailure) {
    return hr;
  }
  if (excepInfo != nullptr) {
    std::memset(excepInfo, 0, sizeof *excepInfo);
    excepInfo->scode = hr;
    std::u16string description;
    std::u16string source = kVornicSource;
    if (std::optional<TErrorDetails> details = TakeErrorDetails()) {
      description = details->description;
      source = details->source;
    }
    // Without memory for them the fields stay empty; the code still goes back.
    CopyToBstr(source, &excepInfo->bstrSource);
    CopyToBstr(description, &excepInfo->bstrDescription);
  }
  return DISP_E_EXCEPTION;
}

}  // namespace connector
