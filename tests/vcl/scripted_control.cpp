#include "scripted_control.h"

#include <gtest/gtest.h>

#include "com/classfactory.h"
#include "com/object.h"

TControlScript* Script = nullptr;

namespace {

std::string NameOf(REFIID riid) {
  if (riid == IID_IUnknown)
    return "IUnknown";
  if (riid == IID_IDispatch)
    return "IDispatch";
  if (riid == IID_IPersistStreamInit)
    return "IPersistStreamInit";
  if (riid == IID_IOleObject)
    return "IOleObject";
  if (riid == IID_IConnectionPointContainer)
    return "IConnectionPointContainer";
  return GuidToString(riid);
}

[[nodiscard]] HRESULT Unexpected(const char* call) {
  ADD_FAILURE() << "the host called " << call;
  return E_NOTIMPL;
}

}  // namespace

class TScriptedControl final : public TComObject<IDispatch, IPersistStreamInit, IPersist,
                                                 IOleObject, IConnectionPointContainer> {
 public:
  TScriptedControl() {
    events_ = points_.Add(As<IConnectionPointContainer>(), DIID_ScriptedEvents);
    ++Script->Alive;
    Script->Current = this;
  }
  ~TScriptedControl() override {
    --Script->Alive;
    if (Script->Current == this) {
      Script->Current = nullptr;
    }
  }
  TConnectionPoint* Events() const { return events_; }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    const HRESULT hr = TComObject::QueryInterface(riid, object);
    if (riid != IID_IUnknown) {
      Script->Log.push_back("QueryInterface " + NameOf(riid) + (FAILED(hr) ? " (none)" : ""));
    }
    return hr;
  }

  // IDispatch: properties from the script.
  HRESULT GetTypeInfoCount(UINT*) override { return Unexpected("GetTypeInfoCount"); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unexpected("GetTypeInfo"); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return Unexpected("GetIDsOfNames");
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT*) override {
    const bool get = flags == DISPATCH_PROPERTYGET;
    Script->Log.push_back(std::string(get ? "get " : "put ") + std::to_string(member));
    if (auto it = Script->Failures.find(member); it != Script->Failures.end()) {
      return it->second;
    }
    if (auto it = Script->Exceptions.find(member); it != Script->Exceptions.end()) {
      if (excepInfo != nullptr) {
        *excepInfo = EXCEPINFO{};
        excepInfo->scode = it->second.first;
        CopyToBstr(it->second.second, &excepInfo->bstrDescription);
        excepInfo->bstrSource = SysAllocString(u"Scripted.Control");
      }
      return DISP_E_EXCEPTION;
    }
    if (get) {
      auto it = Script->Properties.find(member);
      if (it == Script->Properties.end() || result == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
      }
      return VariantCopy(result, it->second.Get());
    }
    if (flags != DISPATCH_PROPERTYPUT || params == nullptr || params->cArgs != 1 ||
        params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      ADD_FAILURE() << "a put without the one named argument it needs";
      return DISP_E_BADPARAMCOUNT;
    }
    return VariantCopy(Script->Properties[member].Get(), &params->rgvarg[0]);
  }

  // IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_ScriptedControl;
    return S_OK;
  }
  HRESULT IsDirty() override { return Unexpected("IsDirty"); }
  HRESULT Load(IStream* stream) override {
    Script->Loaded = MemoryStreamBytes(stream);
    Script->Log.push_back("Load " + std::to_string(Script->Loaded.size()) + " bytes");
    return Script->LoadResult;
  }
  HRESULT Save(IStream*, BOOL) override { return Unexpected("Save"); }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return Unexpected("GetSizeMax"); }
  HRESULT InitNew() override {
    Script->Log.push_back("InitNew");
    return S_OK;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    Script->Log.push_back(site != nullptr ? "SetClientSite" : "SetClientSite null");
    site_ = ComPtr<IOleClientSite>(site);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite**) override { return Unexpected("GetClientSite"); }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT Close(DWORD) override {
    Script->Log.push_back("Close");
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) override {
    if (verb == OLEIVERB_INPLACEACTIVATE) {
      Script->Log.push_back("DoVerb in place");
      EXPECT_EQ(site, site_.Get());
      Script->ActivatedIn = parent;
      Script->ActivatedAt = position != nullptr ? *position : RECT{};
      return Script->DoVerbResult;
    }
    if (verb == OLEIVERB_HIDE) {
      Script->Log.push_back("DoVerb hide");
      return S_OK;
    }
    return E_NOTIMPL;
  }
  HRESULT GetUserClassID(CLSID*) override { return Unexpected("GetUserClassID"); }
  HRESULT SetExtent(DWORD, SIZEL*) override { return Unexpected("SetExtent"); }
  HRESULT GetExtent(DWORD, SIZEL*) override { return Unexpected("GetExtent"); }
  HRESULT GetMiscStatus(DWORD, DWORD*) override { return Unexpected("GetMiscStatus"); }
  HRESULT SetObjectRects(const RECT* position) override {
    Script->MovedTo = *position;
    return S_OK;
  }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override {
    return Unexpected("EnumConnectionPoints");
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    Script->Log.push_back("FindConnectionPoint " +
                          std::string(riid == DIID_ScriptedEvents ? "events" : "other"));
    return points_.FindConnectionPoint(riid, point);
  }

 private:
  TConnectionPoints points_;
  TConnectionPoint* events_ = nullptr;
  ComPtr<IOleClientSite> site_;
};

// Has properties but cannot take stored state.
class TUnpersistableControl final : public TComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return Unexpected("GetTypeInfoCount"); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unexpected("GetTypeInfo"); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return Unexpected("GetIDsOfNames");
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return Unexpected("Invoke");
  }
};

HRESULT TControlScript::Fire(DISPID event, std::vector<VARIANT> args) {
  if (Current == nullptr) {
    ADD_FAILURE() << "no control to fire from";
    return E_FAIL;
  }
  return Current->Events()->Fire(event, std::move(args));
}

TConnectionPoint* TControlScript::Events() const {
  return Current != nullptr ? Current->Events() : nullptr;
}

TScriptedControlRegistration::TScriptedControlRegistration() {
  auto scripted = MakeObject<TClassFactory<TScriptedControl>>();
  auto unpersistable = MakeObject<TClassFactory<TUnpersistableControl>>();
  EXPECT_EQ(CoRegisterClassObject(CLSID_ScriptedControl, scripted->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookies_[0]),
            S_OK);
  EXPECT_EQ(CoRegisterClassObject(CLSID_UnpersistableControl, unpersistable->Identity(),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies_[1]),
            S_OK);
}

TScriptedControlRegistration::~TScriptedControlRegistration() {
  for (DWORD cookie : cookies_) {
    if (cookie != 0) {
      CoRevokeClassObject(cookie);
    }
  }
}
