// The side of a scripted control that faces its host, shared by the stand-ins of the host's
// and the binding's tests: IPersistStreamInit (and IPersist), IOleObject, one connection
// point for the control's events, and IDispatch but for Invoke. Each call a host makes is written
// to the log the control was given ("SetClientSite", "SetClientSite null", "Load", "InitNew",
// "SetHostNames", "DoVerb in place", "DoVerb hide", "SetObjectRects", "OLE Close" for IOleObject's
// Close, "FindConnectionPoint events" or "... other"); a call a host has no business making fails
// the test.
//
//   class TMyControl final
//       : public TScriptedOleControl<TComObject<IDispatch, IPersistStreamInit, IPersist,
//                                               IOleObject, IConnectionPointContainer>> {
//     TMyControl() : TScriptedOleControl(CLSID_Mine, DIID_MyEvents, host, log) {}
//     ... IDispatch ...
//   };
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/connpt.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/stream.h"

// What the host side records and how it answers.
struct THostScript {
  std::vector<BYTE> Loaded;  // the bytes Load received
  HRESULT LoadResult = S_OK;
  HRESULT DoVerbResult = S_OK;  // of in-place activation
  HWND ActivatedIn = nullptr;   // the parent in-place activation was given
  RECT ActivatedAt{};
  RECT MovedTo{};  // the last SetObjectRects
  int Alive = 0;   // controls made from the script that still live
};

// "IPersistStreamInit" and the like for the interfaces hosts ask for; the ID otherwise.
inline std::string InterfaceName(REFIID riid) {
  const std::pair<const IID*, const char*> names[] = {
      {&IID_IUnknown, "IUnknown"},
      {&IID_IDispatch, "IDispatch"},
      {&IID_IPersistStreamInit, "IPersistStreamInit"},
      {&IID_IPersist, "IPersist"},
      {&IID_IOleObject, "IOleObject"},
      {&IID_IConnectionPointContainer, "IConnectionPointContainer"},
  };
  for (const auto& [iid, name] : names) {
    if (riid == *iid) {
      return name;
    }
  }
  return GuidToString(riid);
}

// A call the test did not prepare for: a failure of the test, and E_UNEXPECTED.
inline HRESULT UnexpectedCall(const std::string& what) {
  ADD_FAILURE() << "the scripted control was not told to expect " << what;
  return E_UNEXPECTED;
}

// Object is the control's TComObject<...>, which must include IDispatch, IPersistStreamInit,
// IPersist, IOleObject and IConnectionPointContainer.
template <class Object>
class TScriptedOleControl : public Object {
 public:
  TConnectionPoint* Events() const { return events_; }

  // IDispatch: hosts reach the properties by member number (Invoke is the control's own).
  HRESULT GetTypeInfoCount(UINT*) override { return UnexpectedCall("GetTypeInfoCount"); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return UnexpectedCall("GetTypeInfo"); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return UnexpectedCall("GetIDsOfNames");
  }

  // IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT IsDirty() override { return UnexpectedCall("IsDirty"); }
  HRESULT Load(IStream* stream) override {
    host_.Loaded = MemoryStreamBytes(stream);
    log_.push_back("Load");
    return host_.LoadResult;
  }
  HRESULT Save(IStream*, BOOL) override { return UnexpectedCall("Save"); }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return UnexpectedCall("GetSizeMax"); }
  HRESULT InitNew() override {
    log_.push_back("InitNew");
    return S_OK;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    log_.push_back(site != nullptr ? "SetClientSite" : "SetClientSite null");
    site_ = ComPtr<IOleClientSite>(site);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    *site = site_.Get();
    if (*site != nullptr) {
      (*site)->AddRef();
    }
    return S_OK;
  }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override {
    log_.push_back("SetHostNames");
    return S_OK;
  }
  HRESULT Close(DWORD) override {
    log_.push_back("OLE Close");
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) override {
    if (verb == OLEIVERB_INPLACEACTIVATE) {
      log_.push_back("DoVerb in place");
      EXPECT_EQ(site, site_.Get()) << "activated with another site than it was given";
      host_.ActivatedIn = parent;
      host_.ActivatedAt = position != nullptr ? *position : RECT{};
      return host_.DoVerbResult;
    }
    if (verb == OLEIVERB_HIDE) {
      log_.push_back("DoVerb hide");
      return S_OK;
    }
    return UnexpectedCall("DoVerb " + std::to_string(verb));
  }
  HRESULT GetUserClassID(CLSID*) override { return UnexpectedCall("GetUserClassID"); }
  HRESULT SetExtent(DWORD, SIZEL*) override { return UnexpectedCall("SetExtent"); }
  HRESULT GetExtent(DWORD, SIZEL*) override { return UnexpectedCall("GetExtent"); }
  HRESULT GetMiscStatus(DWORD, DWORD*) override { return UnexpectedCall("GetMiscStatus"); }
  HRESULT SetObjectRects(const RECT* position) override {
    log_.push_back("SetObjectRects");
    host_.MovedTo = position != nullptr ? *position : RECT{};
    return S_OK;
  }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override {
    return UnexpectedCall("EnumConnectionPoints");
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    log_.push_back(riid == eventIid_ ? "FindConnectionPoint events" : "FindConnectionPoint other");
    return points_.FindConnectionPoint(riid, point);
  }

 protected:
  // `host` and `log` must outlive the control.
  TScriptedOleControl(const CLSID& clsid, const IID& eventIid, THostScript& host,
                      std::vector<std::string>& log)
      : clsid_(clsid), eventIid_(eventIid), host_(host), log_(log) {
    events_ = points_.Add(this->template As<IConnectionPointContainer>(), eventIid);
    ++host_.Alive;
  }
  ~TScriptedOleControl() override { --host_.Alive; }

 private:
  const CLSID clsid_;
  const IID eventIid_;
  THostScript& host_;
  std::vector<std::string>& log_;
  TConnectionPoints points_;
  TConnectionPoint* events_ = nullptr;
  ComPtr<IOleClientSite> site_;
};
