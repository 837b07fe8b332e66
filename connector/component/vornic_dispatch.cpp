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

struct TMember {
  const char16_t* name;
  DISPID id;
  VARTYPE type = VT_EMPTY;  // of a property
  TGet get = nullptr;       // null for a method
  TPut put = nullptr;       // null for a method and a read-only property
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

namespace M = VornicMethodId;

#define VORNIC_PROPERTY_GET(Name) \
  [](TVornic& c, VARIANT* v) { return GetInto(v, c, &TVornic::get_##Name); }
#define VORNIC_SETTING_MEMBER(Name, id, Slot, ...)             \
  {u"" #Name, id, kVarTypeOf<Slot>, VORNIC_PROPERTY_GET(Name), \
   [](TVornic& c, const VARIANT& v) { return PutFrom(v, c, &TVornic::put_##Name); }},
#define VORNIC_STATE_MEMBER(Name, id, Slot) \
  {u"" #Name, id, kVarTypeOf<Slot>, VORNIC_PROPERTY_GET(Name), nullptr},

constexpr TMember kProperties[] = {VORNIC_PROPERTIES(VORNIC_SETTING_MEMBER, VORNIC_STATE_MEMBER)};

constexpr TMember kMethods[] = {
    {u"AboutBox", M::AboutBox},
    {u"Open", M::Open},
    {u"Read", M::Read},
    {u"Write", M::Write},
    {u"Close", M::Close},
    {u"StartListen", M::StartListen},
    {u"StopListen", M::StopListen},
    {u"ClearBuffers", M::ClearBuffers},
    {u"GetBytesAvailable", M::GetBytesAvailable},
    {u"Configure", M::Configure},
    {u"GetErrorText", M::GetErrorText},
    {u"GetModemStatus", M::GetModemStatus},
    {u"SetDTR", M::SetDTR},
    {u"SetRTS", M::SetRTS},
    {u"SendBreak", M::SendBreak},
    {u"GetLastErrorCode", M::GetLastErrorCode},
    {u"EnumPorts", M::EnumPorts},
    {u"GetReceivedBytes", M::GetReceivedBytes},
    {u"GetStatusText", M::GetStatusText},
    {u"GetVersion", M::GetVersion},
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

void SetResult(VARIANT* result, Variant value) {
  if (result != nullptr) {
    VariantClear(result);
    *result = *value.Get();
    VariantInit(value.Get());  // handed over
  }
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
  HRESULT hr = m->get == nullptr ? InvokeMethod(member, params, result, argErr)
                                 : InvokeProperty(member, flags, params, result, argErr);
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

HRESULT TVornic::InvokeProperty(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                UINT* argErr) {
  const TMember* m = FindMember(member);
  if ((flags & DISPATCH_PROPERTYGET) != 0 && params->cArgs == 0) {
    Variant value;
    HRESULT hr = m->get(*this, value.Receive());
    if (SUCCEEDED(hr)) {
      SetResult(result, std::move(value));
    }
    return hr;
  }
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0 || m->put == nullptr) {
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
  if (HRESULT hr = Arg(params, 0, m->type, &value, argErr); FAILED(hr)) {
    return hr;
  }
  return m->put(*this, *value.Get());
}

HRESULT TVornic::InvokeMethod(DISPID member, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
  if (params->cNamedArgs != 0) {
    return DISP_E_PARAMNOTFOUND;
  }
  auto expect = [&](UINT n) { return params->cArgs == n ? S_OK : DISP_E_BADPARAMCOUNT; };
  std::array<Variant, 3> a;
  auto args = [&](std::initializer_list<VARTYPE> types) {
    HRESULT hr = expect(static_cast<UINT>(types.size()));
    UINT i = 0;
    for (VARTYPE vt : types) {
      if (SUCCEEDED(hr)) {
        hr = Arg(params, i, vt, &a[i], argErr);
      }
      ++i;
    }
    return hr;
  };
  auto noResult = [&](HRESULT hr) { return hr; };
  auto longResult = [&](HRESULT (TVornic::*get)(LONG*)) {
    LONG value = 0;
    HRESULT hr = (this->*get)(&value);
    if (SUCCEEDED(hr)) {
      SetResult(result, Variant::FromInt(value));
    }
    return hr;
  };
  auto textResult = [&](BSTR* text, HRESULT hr) {
    BString owned = BString::Attach(*text);
    if (SUCCEEDED(hr)) {
      Variant v;
      v.Get()->vt = VT_BSTR;
      v.Get()->bstrVal = owned.Detach();
      SetResult(result, std::move(v));
    }
    return hr;
  };

  HRESULT hr = S_OK;
  BSTR text = nullptr;
  switch (member) {
    case M::AboutBox:
      return FAILED(hr = expect(0)) ? hr : noResult(AboutBox());
    case M::Open:
      return FAILED(hr = expect(0)) ? hr : noResult(Open());
    case M::Close:
      return FAILED(hr = expect(0)) ? hr : noResult(Close());
    case M::StartListen:
      return FAILED(hr = expect(0)) ? hr : noResult(StartListen());
    case M::StopListen:
      return FAILED(hr = expect(0)) ? hr : noResult(StopListen());
    case M::ClearBuffers:
      return FAILED(hr = expect(0)) ? hr : noResult(ClearBuffers());
    case M::Configure:
      return FAILED(hr = expect(0)) ? hr : noResult(Configure());
    case M::GetBytesAvailable:
      return FAILED(hr = expect(0)) ? hr : longResult(&TVornic::GetBytesAvailable);
    case M::GetModemStatus:
      return FAILED(hr = expect(0)) ? hr : longResult(&TVornic::GetModemStatus);
    case M::GetLastErrorCode:
      return FAILED(hr = expect(0)) ? hr : longResult(&TVornic::GetLastErrorCode);
    case M::GetReceivedBytes:
      return FAILED(hr = expect(0)) ? hr : longResult(&TVornic::GetReceivedBytes);
    case M::GetVersion:
      return FAILED(hr = expect(0)) ? hr : textResult(&text, GetVersion(&text));
    case M::GetErrorText:
      return FAILED(hr = args({VT_I4})) ? hr
                                        : textResult(&text, GetErrorText(a[0].Get()->lVal, &text));
    case M::GetStatusText:
      return FAILED(hr = args({VT_I4})) ? hr
                                        : textResult(&text, GetStatusText(a[0].Get()->lVal, &text));
    case M::SetDTR:
      return FAILED(hr = args({VT_BOOL})) ? hr : noResult(SetDTR(a[0].Get()->boolVal));
    case M::SetRTS:
      return FAILED(hr = args({VT_BOOL})) ? hr : noResult(SetRTS(a[0].Get()->boolVal));
    case M::SendBreak:
      return FAILED(hr = args({VT_I4})) ? hr : noResult(SendBreak(a[0].Get()->lVal));
    case M::Read:
      if (FAILED(hr = args({VT_I4, VT_I4}))) {
        return hr;
      }
      return textResult(&text, Read(a[0].Get()->lVal, a[1].Get()->lVal, &text));
    case M::Write: {
      if (FAILED(hr = args({VT_I4, VT_I4, VT_BSTR}))) {
        return hr;
      }
      LONG written = 0;
      hr = Write(a[0].Get()->lVal, a[1].Get()->lVal, a[2].Get()->bstrVal, &written);
      if (SUCCEEDED(hr)) {
        SetResult(result, Variant::FromInt(written));
      }
      return hr;
    }
    case M::EnumPorts: {
      if (FAILED(hr = expect(0))) {
        return hr;
      }
      Variant ports;
      hr = EnumPorts(ports.Receive());
      if (SUCCEEDED(hr)) {
        SetResult(result, std::move(ports));
      }
      return hr;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace connector
