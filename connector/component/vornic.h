// The connector control as a component object: IVornic (every slot), IDispatch by name and
// member number, IPersistStreamInit with the stored state block, a connection point for
// the events, and IOleObject for its client site and in-place activation.
//
// Apartment rules: the control belongs to the thread that created it. Every call from
// another thread is refused with RPC_E_WRONG_THREAD; events are posted to the owner's
// apartment and delivered there, never from the I/O thread.
#pragma once

#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/apartment.h"
#include "com/connpt.h"
#include "com/object.h"
#include "com/ole.h"
#include "com/persist.h"
#include "component/event_relay.h"
#include "link/connection.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {

class TInPlaceView;

inline constexpr char16_t kVornicSource[] = u"Vornic connector";
inline constexpr char kVornicName[] = "Vornic connector control";

class TVornic final : public TComObject<IVornic, IDispatch, IPersistStreamInit, IPersist,
                                        IConnectionPointContainer, IOleObject, IVornicHeadless>,
                      private IEventSink {
 public:
  TVornic();
  TVornic(const TVornic&) = delete;
  TVornic& operator=(const TVornic&) = delete;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                        DISPID* dispids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

  // IVornic: operations
  HRESULT AboutBox() override;
  HRESULT GetStatusText(LONG status, BSTR* text) override;
  HRESULT GetVersion(BSTR* version) override;
  HRESULT Open() override;
  HRESULT Read(LONG count, LONG timeoutMs, BSTR* data) override;
  HRESULT Write(LONG count, LONG timeoutMs, BSTR data, LONG* written) override;
  HRESULT Close() override;
  HRESULT StartListen() override;
  HRESULT StopListen() override;
  HRESULT ClearBuffers() override;
  HRESULT GetBytesAvailable(LONG* count) override;
  HRESULT Configure() override;
  HRESULT GetErrorText(LONG code, BSTR* text) override;
  HRESULT GetModemStatus(LONG* lines) override;
  HRESULT SetDTR(VARIANT_BOOL on) override;
  HRESULT SetRTS(VARIANT_BOOL on) override;
  HRESULT SendBreak(LONG durationMs) override;
  HRESULT GetLastErrorCode(LONG* code) override;
  HRESULT EnumPorts(VARIANT* ports) override;
  HRESULT GetReceivedBytes(LONG* count) override;

  // IVornic: properties, one pair of accessors for each row of the property table
#define VORNIC_DECLARE_SETTING(Name, id, Slot, ...) \
  HRESULT get_##Name(Slot* value) override;         \
  HRESULT put_##Name(Slot value) override;
#define VORNIC_DECLARE_STATE(Name, id, Slot) HRESULT get_##Name(Slot* value) override;
  VORNIC_PROPERTIES(VORNIC_DECLARE_SETTING, VORNIC_DECLARE_STATE)
#undef VORNIC_DECLARE_SETTING
#undef VORNIC_DECLARE_STATE

  // IVornicHeadless
  HRESULT ListPorts(BSTR root, VARIANT* devices, VARIANT* labels) override;
  HRESULT ResolveDevice(BSTR name, BSTR* target, LONG* origin, BSTR* where) override;
  HRESULT get_Reconnect(VARIANT_BOOL* on) override;
  HRESULT put_Reconnect(VARIANT_BOOL on) override;
  HRESULT get_CapturePath(BSTR* path) override;
  HRESULT put_CapturePath(BSTR path) override;
  HRESULT DecodeEscapes(BSTR text, BSTR* bytes) override;
  HRESULT ListDeviceMap(BSTR name, VARIANT* names, VARIANT* problems) override;
  HRESULT get_ServerPort(LONG* port) override;

  // IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT InitNew() override;

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT DoVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) override;
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetObjectRects(const RECT* position) override;

  // The settings as they are, for the configuration dialog.
  const TSettings& Settings() const {
    return settings_;
  }

 private:
  ~TVornic() override;

  // IEventSink: the relay's events, on the owner thread.
  void DeliverData(std::string_view bytes) override;
  void DeliverStatus(const std::vector<LONG>& codes) override;
  void DeliverError(HRESULT code, std::string_view text) override;
  void DeliverClose() override;

  // Runs `body` on the owner thread's terms: a TConnectorError (or any exception) becomes
  // the control's failure code with the thread's error info set.
  template <class F>
  HRESULT Guard(F&& body);
  HRESULT Fail(const TConnectorError& error);
  HRESULT FailCode(HRESULT code, const std::string& text);
  bool OnOwnerThread() const {
    return std::this_thread::get_id() == owner_;
  }
  std::string CurrentSubject() const;

  // Property helpers: checks, the open and listening rules, dirty marking.
  template <class T, class Check>
  HRESULT PutSetting(T TSettings::*member, T value, TFixed fixed, const char* name, Check&& check);
  template <class T, class Slot>
  HRESULT GetSetting(T TSettings::*member, Slot* out);

  // Raises `event` at every sink; every event has one argument or none.
  void FireEvent(DISPID event, Variant* argument = nullptr);

  // Applies settings that arrive all at once (a stored block, the dialog).
  HRESULT ReplaceSettings(const TSettings& next);

  const std::thread::id owner_;
  std::shared_ptr<TApartment> apartment_;
  TSettings settings_;
  bool dirty_ = false;
  LONG receivedBytes_ = 0;
  HRESULT lastError_ = S_OK;
  std::map<HRESULT, std::string> errorTexts_;  // the full text of each code that occurred

  TConnectionPoints points_;
  TConnectionPoint* events_ = nullptr;
  ComPtr<IOleClientSite> site_;
  SIZEL extent_{32, 32};
  bool active_ = false;                 // in place, since DoVerb
  std::unique_ptr<TInPlaceView> view_;  // the icon, when the host has widgets

  // Destroyed in reverse: the connection (which joins its threads) before the relay it
  // calls.
  TEventRelay relay_;
  TConnection connection_;
};

template <class F>
inline HRESULT TVornic::Guard(F&& body) {
  if (!OnOwnerThread()) {
    return RPC_E_WRONG_THREAD;
  }
  try {
    return body();
  } catch (const TConnectorError& e) {
    return Fail(e);
  } catch (const std::bad_alloc&) {
    return FailCode(E_OUTOFMEMORY, "Not enough memory for the operation.");
  } catch (const std::exception& e) {
    return FailCode(E_FAIL, std::string("The operation failed: ") + e.what());
  }
}

}  // namespace connector
