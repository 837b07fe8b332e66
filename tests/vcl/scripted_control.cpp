#include "scripted_control.h"

#include <gtest/gtest.h>

#include "com/classfactory.h"
#include "com/object.h"
#include "support/scripted_ole_control.h"

TControlScript* Script = nullptr;

class TScriptedControl final
    : public TScriptedOleControl<TComObject<IDispatch, IPersistStreamInit, IPersist, IOleObject,
                                            IConnectionPointContainer>> {
 public:
  TScriptedControl()
      : TScriptedOleControl(CLSID_ScriptedControl, DIID_ScriptedEvents, *Script, Script->Log) {
    Script->Current = this;
  }
  ~TScriptedControl() override {
    if (Script->Current == this) {
      Script->Current = nullptr;
    }
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    const HRESULT hr = TScriptedOleControl::QueryInterface(riid, object);
    if (riid != IID_IUnknown) {
      Script->Log.push_back("QueryInterface " + InterfaceName(riid) +
                            (FAILED(hr) ? " (none)" : ""));
    }
    return hr;
  }

  // IDispatch: properties from the script.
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
};

// Has properties but cannot take stored state.
class TUnpersistableControl final : public TComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return UnexpectedCall("GetTypeInfoCount"); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return UnexpectedCall("GetTypeInfo"); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return UnexpectedCall("GetIDsOfNames");
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return UnexpectedCall("Invoke");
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
