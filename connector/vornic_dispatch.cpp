// Late binding: every property and method by name and by member number. A refused value
// or a failing operation comes back as DISP_E_EXCEPTION with the control's code and text.
#include <array>
#include <cstring>

#include "com/errorinfo.h"
#include "vornic.h"

namespace connector {

namespace {

enum class TMemberKind { Property, ReadOnlyProperty, Method };

struct TMember {
  const char16_t* name;
  DISPID id;
  TMemberKind kind;
  VARTYPE type;  // of a property
};

using K = TMemberKind;
namespace P = VornicDispId;
namespace M = VornicMethodId;

constexpr TMember kMembers[] = {
    {u"IOType", P::IOType, K::Property, VT_I4},
    {u"Device", P::Device, K::Property, VT_BSTR},
    {u"Baud", P::Baud, K::Property, VT_BSTR},
    {u"Data", P::Data, K::Property, VT_BSTR},
    {u"Stop", P::Stop, K::Property, VT_BSTR},
    {u"Parity", P::Parity, K::Property, VT_BSTR},
    {u"Host", P::Host, K::Property, VT_BSTR},
    {u"Service", P::Service, K::Property, VT_BSTR},
    {u"XOnXOff", P::XOnXOff, K::Property, VT_BOOL},
    {u"RTSCTS", P::RTSCTS, K::Property, VT_BOOL},
    {u"DTRDSR", P::DTRDSR, K::Property, VT_BOOL},
    {u"NoOfBytes", P::NoOfBytes, K::Property, VT_I4},
    {u"Timeout", P::Timeout, K::Property, VT_I4},
    {u"Timeout_Infinite", P::Timeout_Infinite, K::Property, VT_BOOL},
    {u"Delimiter", P::Delimiter, K::Property, VT_BSTR},
    {u"UseDelimiter", P::UseDelimiter, K::Property, VT_BOOL},
    {u"IncludeDelimiter", P::IncludeDelimiter, K::Property, VT_BOOL},
    {u"SendKeyStrokes", P::SendKeyStrokes, K::Property, VT_BOOL},
    {u"Prefix", P::Prefix, K::Property, VT_BSTR},
    {u"Postfix", P::Postfix, K::Property, VT_BSTR},
    {u"IsOpen", P::IsOpen, K::ReadOnlyProperty, VT_BOOL},
    {u"DTRDefault", P::DTRDefault, K::Property, VT_BOOL},
    {u"RTSDefault", P::RTSDefault, K::Property, VT_BOOL},
    {u"AboutBox", M::AboutBox, K::Method, VT_EMPTY},
    {u"Open", M::Open, K::Method, VT_EMPTY},
    {u"Read", M::Read, K::Method, VT_EMPTY},
    {u"Write", M::Write, K::Method, VT_EMPTY},
    {u"Close", M::Close, K::Method, VT_EMPTY},
    {u"StartListen", M::StartListen, K::Method, VT_EMPTY},
    {u"StopListen", M::StopListen, K::Method, VT_EMPTY},
    {u"ClearBuffers", M::ClearBuffers, K::Method, VT_EMPTY},
    {u"GetBytesAvailable", M::GetBytesAvailable, K::Method, VT_EMPTY},
    {u"Configure", M::Configure, K::Method, VT_EMPTY},
    {u"GetErrorText", M::GetErrorText, K::Method, VT_EMPTY},
    {u"GetModemStatus", M::GetModemStatus, K::Method, VT_EMPTY},
    {u"SetDTR", M::SetDTR, K::Method, VT_EMPTY},
    {u"SetRTS", M::SetRTS, K::Method, VT_EMPTY},
    {u"SendBreak", M::SendBreak, K::Method, VT_EMPTY},
    {u"GetLastErrorCode", M::GetLastErrorCode, K::Method, VT_EMPTY},
    {u"EnumPorts", M::EnumPorts, K::Method, VT_EMPTY},
    {u"GetReceivedBytes", M::GetReceivedBytes, K::Method, VT_EMPTY},
    {u"GetStatusText", M::GetStatusText, K::Method, VT_EMPTY},
    {u"GetVersion", M::GetVersion, K::Method, VT_EMPTY},
};

// Folds only A to Z and needs no locale; any other character must match exactly.
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
}

// Names are matched without regard to case, as late-bound callers expect.
bool SameName(const char16_t* a, const char16_t* b) {
  // Stops at the end of the shorter name or at the first difference.
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) {
      return false;
    }
  }
  // At least one name has ended here, so they are equal only if both have: for "Open" against
  // "OpenX" this compares 0 with 'X' and gives false.
  return *a == *b;
}

const TMember* FindMember(DISPID id) {
  for (const TMember& m : kMembers) {
    if (m.id == id) {
      return &m;
    }
  }
  return nullptr;
}

// The i-th argument (first first) converted to vt, or the failure.
HRESULT Arg(DISPPARAMS* params, UINT index, VARTYPE vt, Variant* out, UINT* argErr) {
  // COM passes arguments last first. With three arguments, index 0 is in slot 2 and index 2 in
  // slot 0. The subtraction is unsigned, so the caller must have checked the count before. On
  // failure argErr gets the slot, not the index.
  UINT slot = params->cArgs - 1 - index;
  // Converts into a VARIANT of our own, so the caller's argument stays as it was. A text such as
  // "12" is accepted where VT_I4 is wanted.
  HRESULT hr = VariantChangeType(out->Receive(), &params->rgvarg[slot], 0, vt);
  if (FAILED(hr) && argErr != nullptr) {
    *argErr = slot;
  }
  return hr;
}

// Takes over the value and moves it to the caller bit by bit; the source is then reset so that its
// destructor does not free a string or array the caller now owns. With a null result the value is
// simply released here.
void SetResult(VARIANT* result, Variant value) {
  if (result != nullptr) {
    VariantClear(result);
    *result = *value.Get();
    VariantInit(value.Get());  // handed over
  }
}

}  // namespace

// No type information is offered: the count is zero, and GetTypeInfo refuses every index to match.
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
  dispids[0] = DISPID_UNKNOWN;
  for (const TMember& m : kMembers) {
    if (names[0] != nullptr && SameName(names[0], m.name)) {
      dispids[0] = m.id;
    }
  }
  if (dispids[0] == DISPID_UNKNOWN) {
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
  HRESULT hr = m->kind == K::Method ? InvokeMethod(member, params, result, argErr)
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
    excepInfo->bstrSource = SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
    excepInfo->bstrDescription =
        SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
  }
  return DISP_E_EXCEPTION;
}

HRESULT TVornic::InvokeProperty(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                UINT* argErr) {
  const TMember* m = FindMember(member);
  if ((flags & DISPATCH_PROPERTYGET) != 0 && params->cArgs == 0) {
    Variant value;
    HRESULT hr = E_UNEXPECTED;
    VARIANT* v = value.Receive();
    switch (m->type) {
      case VT_I4:
        v->vt = VT_I4;
        hr = member == VornicDispId::IOType      ? get_IOType(&v->lVal)
             : member == VornicDispId::NoOfBytes ? get_NoOfBytes(&v->lVal)
                                                 : get_Timeout(&v->lVal);
        break;
      case VT_BOOL: {
        v->vt = VT_BOOL;
        using Get = HRESULT (TVornic::*)(VARIANT_BOOL*);
        static const std::pair<DISPID, Get> kGets[] = {
            {VornicDispId::XOnXOff, &TVornic::get_XOnXOff},
            {VornicDispId::RTSCTS, &TVornic::get_RTSCTS},
            {VornicDispId::DTRDSR, &TVornic::get_DTRDSR},
            {VornicDispId::Timeout_Infinite, &TVornic::get_Timeout_Infinite},
            {VornicDispId::UseDelimiter, &TVornic::get_UseDelimiter},
            {VornicDispId::IncludeDelimiter, &TVornic::get_IncludeDelimiter},
            {VornicDispId::SendKeyStrokes, &TVornic::get_SendKeyStrokes},
            {VornicDispId::IsOpen, &TVornic::get_IsOpen},
            {VornicDispId::DTRDefault, &TVornic::get_DTRDefault},
            {VornicDispId::RTSDefault, &TVornic::get_RTSDefault},
        };
        for (const auto& [id, get] : kGets) {
          if (id == member) {
            hr = (this->*get)(&v->boolVal);
          }
        }
        break;
      }
      default: {
        v->vt = VT_BSTR;
        v->bstrVal = nullptr;
        using Get = HRESULT (TVornic::*)(BSTR*);
        static const std::pair<DISPID, Get> kGets[] = {
            {VornicDispId::Device, &TVornic::get_Device},
            {VornicDispId::Baud, &TVornic::get_Baud},
            {VornicDispId::Data, &TVornic::get_Data},
            {VornicDispId::Stop, &TVornic::get_Stop},
            {VornicDispId::Parity, &TVornic::get_Parity},
            {VornicDispId::Host, &TVornic::get_Host},
            {VornicDispId::Service, &TVornic::get_Service},
            {VornicDispId::Delimiter, &TVornic::get_Delimiter},
            {VornicDispId::Prefix, &TVornic::get_Prefix},
            {VornicDispId::Postfix, &TVornic::get_Postfix},
        };
        for (const auto& [id, get] : kGets) {
          if (id == member) {
            hr = (this->*get)(&v->bstrVal);
          }
        }
        break;
      }
    }
    if (SUCCEEDED(hr)) {
      SetResult(result, std::move(value));
    }
    return hr;
  }
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (m->kind == K::ReadOnlyProperty) {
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
  const VARIANT* v = value.Get();
  switch (member) {
    case VornicDispId::IOType:
      return put_IOType(v->lVal);
    case VornicDispId::NoOfBytes:
      return put_NoOfBytes(v->lVal);
    case VornicDispId::Timeout:
      return put_Timeout(v->lVal);
    case VornicDispId::Device:
      return put_Device(v->bstrVal);
    case VornicDispId::Baud:
      return put_Baud(v->bstrVal);
    case VornicDispId::Data:
      return put_Data(v->bstrVal);
    case VornicDispId::Stop:
      return put_Stop(v->bstrVal);
    case VornicDispId::Parity:
      return put_Parity(v->bstrVal);
    case VornicDispId::Host:
      return put_Host(v->bstrVal);
    case VornicDispId::Service:
      return put_Service(v->bstrVal);
    case VornicDispId::Delimiter:
      return put_Delimiter(v->bstrVal);
    case VornicDispId::Prefix:
      return put_Prefix(v->bstrVal);
    case VornicDispId::Postfix:
      return put_Postfix(v->bstrVal);
    case VornicDispId::XOnXOff:
      return put_XOnXOff(v->boolVal);
    case VornicDispId::RTSCTS:
      return put_RTSCTS(v->boolVal);
    case VornicDispId::DTRDSR:
      return put_DTRDSR(v->boolVal);
    case VornicDispId::Timeout_Infinite:
      return put_Timeout_Infinite(v->boolVal);
    case VornicDispId::UseDelimiter:
      return put_UseDelimiter(v->boolVal);
    case VornicDispId::IncludeDelimiter:
      return put_IncludeDelimiter(v->boolVal);
    case VornicDispId::SendKeyStrokes:
      return put_SendKeyStrokes(v->boolVal);
    case VornicDispId::DTRDefault:
      return put_DTRDefault(v->boolVal);
    case VornicDispId::RTSDefault:
      return put_RTSDefault(v->boolVal);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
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

  namespace M = VornicMethodId;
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
