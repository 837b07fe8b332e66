/*
 * Hosts a COM control inside a window and carries properties, events and window changes between
 * the two. AfterConstruction checks the control data and creates the object; CreateControl then
 * hands over site and state and connects the events, and does nothing once it has succeeded.
 * Property calls go out through InvokeProperty, which turns failed results into exceptions. Events
 * come in through the sink, which moves them to the owner thread if needed, and DeliverEvent picks
 * the slot. Window building, visibility and bounds changes drive Activate and Deactivate, with
 * active_ recording whether the control is in place.
 */
#include "vcl/olectrls.h"

#include <atomic>

#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/connpt.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/stream.h"
#include "com/text.h"
#include "vcl/application.h"
#include "vcl/properties.h"

namespace {

// A failed step of the set-up, with what the component model said about it.
[[noreturn]] void SetupFailed(HRESULT hr, const std::string& step) {
  std::string message = HResultText(hr);
  // The control's own description, when there is one, goes between the system text and the step,
  // giving "text: description (step)".
  if (std::optional<TErrorDetails> details = TakeErrorDetails()) {
    if (!details->description.empty()) {
      message += ": " + WideToNarrow(details->description);
    }
  }
  throw EOleSysError(message + " (" + step + ")", hr);
}

}  // namespace

// The host's side of the embedding. It outlives neither the host's interest nor the host:
// the host detaches it before it goes, and a detached site answers as a site without a
// container would.
class TOleControl::TSite final : public TComObject<IOleClientSite> {
 public:
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    // COM callers expect an out pointer to be null after a failure, so it is cleared before the
    // error is returned.
    if (moniker != nullptr) {
      *moniker = nullptr;
    }
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IOleContainer** container) override {
    if (container != nullptr) {
      *container = nullptr;
    }
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// The event sink: an IDispatch that also answers for the control's event interface.
class TOleControl::TSink final : public TComObject<IDispatch> {
 public:
  TSink(TOleControl* host, REFIID events, std::shared_ptr<TApartment> apartment)
      : host_(host), events_(events), apartment_(std::move(apartment)) {}

  // The host is going; events that still arrive are dropped. Owner thread only.
  void Detach() { host_.store(nullptr); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    // A control may ask the sink for its event interface rather than IDispatch. Both are served by
    // the same IDispatch pointer, since events arrive through Invoke. The GUID_NULL test keeps a
    // record without an event IID from matching a null request.
    if (object != nullptr && riid == events_ && riid != GUID_NULL) {
      *object = As<IDispatch>();
      AddRef();
      return S_OK;
    }
    return TComObject<IDispatch>::QueryInterface(riid, object);
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) {
      return E_POINTER;
    }
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) {
      *info = nullptr;
    }
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    // Events hand nothing back, so the caller gets an empty VARIANT, also when the event is
    // reposted and its handler has not run yet.
    if (result != nullptr) {
      VariantInit(result);
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& args = params != nullptr ? *params : none;
    // Without an apartment the event is delivered directly on the calling thread. Otherwise a
    // foreign thread gets S_OK at once, before any handler has run.
    if (apartment_ != nullptr && !apartment_->IsOwnerThread()) {
      Repost(member, args);
      return S_OK;
    }
    if (TOleControl* host = host_.load()) {
      host->DeliverEvent(member, args);
    }
    return S_OK;
  }

 private:
  // The handlers run on the window's thread only: the event and copies of its arguments
  // (by-reference ones as the values they point at) go through the apartment's queue.
  void Repost(DISPID member, const DISPPARAMS& args) {
    // The caller may free its arguments as soon as Invoke returns, so the queued call needs its
    // own copies. The vector has cArgs elements even when rgvarg is null; they then stay empty and
    // the argument count is kept.
    auto copies = std::make_shared<std::vector<Variant>>(args.cArgs);
    for (UINT i = 0; i < args.cArgs && args.rgvarg != nullptr; ++i) {
      VariantCopyInd((*copies)[i].Get(), &args.rgvarg[i]);
    }
    // This reference keeps the sink alive until the queued call has run, even if the host and the
    // control have both let go of it.
    ComPtr<TSink> self(this);
    apartment_->Post([self, member, copies] {
      // The host is looked up when the call runs, not when it is posted, because it may have
      // detached while the event was waiting.
      TOleControl* host = self->host_.load();
      if (host == nullptr) {
        return;
      }
      // These are plain structure copies that borrow strings and pointers from copies, which must
      // outlive the delivery. The order stays last argument first, as the slots expect.
      std::vector<VARIANT> raw;
      for (Variant& v : *copies) {
        raw.push_back(*v.Get());
      }
      DISPPARAMS params{raw.empty() ? nullptr : raw.data(), nullptr, static_cast<UINT>(raw.size()),
                        0};
      host->DeliverEvent(member, params);
    });
  }

  std::atomic<TOleControl*> host_;
  const IID events_;
  const std::shared_ptr<TApartment> apartment_;
};

const TClassInfo& TOleControl::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TOleControl, TWinControl>("TOleControl");
    c.AddProperty("ControlData", BinaryProperty(&TOleControl::SetStoredState));
    return c;
  }();
  return info;
}

TOleControl::TOleControl(TComponent* owner) : TWinControl(owner) {
  SetDefaultTabStop(false);
  StoreBounds({0, 0, 32, 32});
}

TOleControl::~TOleControl() {
  Destroying();
  DestroyWindow();
  // Detaching comes before Unadvise and Close, so an event the control fires during either call
  // finds no host and is dropped.
  if (sink_) {
    sink_->Detach();
  }
  if (eventPoint_ && cookie_ != 0) {
    eventPoint_->Unadvise(cookie_);
  }
  if (oleObject_) {
    oleObject_->Close(OLECLOSE_NOSAVE);
    if (created_) {
      oleObject_->SetClientSite(nullptr);
    }
  }
  eventPoint_.Reset();
  dispatch_.Reset();
  oleObject_.Reset();
  persist_.Reset();
  object_.Reset();
  // AfterConstruction can throw before it counts the instance; counted_ keeps such an object from
  // lowering a count it never raised.
  if (counted_ && data_ != nullptr) {
    --data_->InstanceCount;
  }
}

void TOleControl::AfterConstruction() {
  TWinControl::AfterConstruction();
  TControlDataBinding binding = InitControlData();
  if (binding.Data == nullptr) {
    throw EOleError(ClassName() + " gives no control data");
  }
  // A version of 400 is refused and 401 is accepted. This and the other checks run before data_ is
  // set, so a refused record is neither kept nor counted.
  if (binding.Data->Version <= 400) {
    throw EOleError(ClassName() + ": control data version " +
                    std::to_string(binding.Data->Version) +
                    " does not say where the event slots are (it must be above 400)");
  }
  // DeliverEvent uses one index for both lists, so they must have equal length: 4 DISPIDs with 3
  // slots are refused here.
  if (binding.EventSlots.size() != binding.Data->EventCount ||
      (binding.Data->EventCount > 0 && binding.Data->EventDispIDs == nullptr)) {
    throw EOleError(ClassName() + ": the control data lists " +
                    std::to_string(binding.Data->EventCount) + " events, the wrapper has " +
                    std::to_string(binding.EventSlots.size()) + " slots for them");
  }
  data_ = binding.Data;
  slots_ = std::move(binding.EventSlots);
  ++data_->InstanceCount;
  counted_ = true;
  if (!IsDesigning()) {
    CreateInstance();
  }
}

// The wrapper for messages: its name once it has one (the reader names it only after the
// control object exists), else its class.
std::string TOleControl::Describe() const {
  return Name().empty() ? ClassName() : Name() + " (" + ClassName() + ")";
}

void TOleControl::CreateInstance() {
  // The creating thread's apartment is kept for the sink, which compares later callers with it and
  // posts foreign events to it.
  apartment_ = TApartment::Current();
  HRESULT hr = CoCreateInstance(data_->ClassID, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                object_.ReceiveVoid());
  if (FAILED(hr) || !object_) {
    // A call that reports success but yields no object is treated as a failure with E_POINTER.
    SetupFailed(FAILED(hr) ? hr : E_POINTER,
                "creating control " + GuidToString(data_->ClassID) + " for " + Describe());
  }
  if (FAILED(object_.As(persist_)) || !persist_) {
    // Dropping the object makes object_ a reliable test elsewhere: when it is set, persist_ is set
    // too.
    object_.Reset();
    throw EOleSysError("The control " + GuidToString(data_->ClassID) + " for " + Describe() +
                           " does not support IPersistStreamInit, so its stored state cannot "
                           "be loaded",
                       E_NOINTERFACE);
  }
  // Controls that need no site or window may leave IOleObject out.
  object_.As(oleObject_);
}

void TOleControl::Loaded() {
  TWinControl::Loaded();
  // In design mode there is no object, and CreateControl would throw, so the set-up is skipped.
  if (object_) {
    CreateControl();
  }
}

void TOleControl::SetStoredState(std::vector<std::uint8_t> state) {
  // The bytes are only kept here. Once CreateControl has succeeded it returns early, so state set
  // after that does not reach the control.
  storedState_ = std::move(state);
}

void TOleControl::CreateControl() {
  if (created_) {
    return;
  }
  if (!object_) {
    throw EOleError(Name() + " has no control object" +
                    (IsDesigning() ? std::string(" in design mode") : std::string()));
  }
  HRESULT hr = S_OK;
  if (oleObject_) {
    // A site left from an attempt that failed at a later step is used again. The site goes in
    // before the state, so the control can already reach it while loading.
    if (!site_) {
      site_ = MakeObject<TSite>();
    }
    hr = oleObject_->SetClientSite(site_->As<IOleClientSite>());
    if (FAILED(hr)) {
      SetupFailed(hr, "giving " + Name() + " its client site");
    }
  }
  if (!storedState_.empty()) {
    ComPtr<IStream> stream;
    hr = CreateMemoryStream(storedState_, stream.Receive());
    if (SUCCEEDED(hr)) {
      hr = persist_->Load(stream.Get());
    }
    if (FAILED(hr)) {
      SetupFailed(hr, "loading the stored state of " + Name());
    }
  } else {
    hr = persist_->InitNew();
    if (FAILED(hr)) {
      SetupFailed(hr, "starting " + Name() + " fresh");
    }
  }
  ComPtr<IDispatch> dispatch;
  hr = object_.As(dispatch);
  if (FAILED(hr) || !dispatch) {
    SetupFailed(FAILED(hr) ? hr : E_NOINTERFACE, "asking " + Describe() + " for IDispatch");
  }
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  // With no events declared, point stays null and cookie stays 0, and the destructor then skips
  // Unadvise.
  if (data_->EventCount > 0) {
    ComPtr<IConnectionPointContainer> container;
    hr = object_.As(container);
    if (SUCCEEDED(hr)) {
      hr = container->FindConnectionPoint(data_->EventIID, point.Receive());
    }
    if (SUCCEEDED(hr)) {
      // The sink from a failed attempt is reused; its host, event IID and apartment are still the
      // same.
      if (!sink_) {
        sink_ = MakeObject<TSink>(this, data_->EventIID, apartment_);
      }
      hr = point->Advise(sink_->Identity(), &cookie);
    }
    if (FAILED(hr)) {
      SetupFailed(hr, "connecting the events of " + Name());
    }
  }
  // The results are held in locals until each step has succeeded. A throw above leaves created_
  // false, so the next call runs the set-up again.
  dispatch_ = dispatch;
  eventPoint_ = point;
  cookie_ = cookie;
  created_ = true;
}

IUnknown* TOleControl::OleObject() {
  CreateControl();
  return object_.Get();
}

IDispatch* TOleControl::DefaultDispatch() {
  CreateControl();
  return dispatch_.Get();
}

void TOleControl::DeliverEvent(DISPID id, const DISPPARAMS& params) {
  // The first matching DISPID decides: if an id is listed twice, the later slot is not reached,
  // even when the first one is empty.
  for (std::size_t i = 0; i < slots_.size() && i < data_->EventCount; ++i) {
    if (data_->EventDispIDs[i] != id) {
      continue;
    }
    TOleEventSlot* slot = slots_[i];
    if (slot == nullptr || !slot->Assigned()) {
      return;
    }
    // A handler's exception must not unwind into the control, which called in through a COM method
    // and expects an HRESULT.
    try {
      slot->Invoke(this, params);
    } catch (...) {
      HandleUncaughtException(std::current_exception());
    }
    return;
  }
}

Variant TOleControl::InvokeProperty(DISPID id, WORD flags, DISPPARAMS& params) {
  // DefaultDispatch finishes the set-up if needed, so the first property access may throw a set-up
  // error instead of a property error.
  IDispatch* dispatch = DefaultDispatch();
  Variant result;
  EXCEPINFO info{};
  UINT argError = 0;
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                      flags == DISPATCH_PROPERTYGET ? result.Receive() : nullptr,
                                      &info, &argError);
  if (hr == DISP_E_EXCEPTION) {
    // A control may put off filling in the report until someone wants it; the callback must run
    // before the fields are read.
    if (info.pfnDeferredFillIn != nullptr) {
      info.pfnDeferredFillIn(&info);
    }
    // A report may leave scode at 0 and use its other code field; the general DISP_E_EXCEPTION
    // then stands in, so the exception still carries a failure code.
    const HRESULT code = info.scode != 0 ? info.scode : DISP_E_EXCEPTION;
    EOleException error(
        WideToNarrow(BstrView(info.bstrDescription)), code, WideToNarrow(BstrView(info.bstrSource)),
        WideToNarrow(BstrView(info.bstrHelpFile)), static_cast<int>(info.dwHelpContext));
    // The report's strings are converted into the exception first, because clearing the report
    // releases them.
    ClearExcepInfo(&info);
    throw error;
  }
  ClearExcepInfo(&info);
  if (FAILED(hr)) {
    throw EOleSysError(hr);
  }
  return result;
}

Variant TOleControl::GetProperty(DISPID id) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return InvokeProperty(id, DISPATCH_PROPERTYGET, none);
}

void TOleControl::SetProperty(DISPID id, const Variant& value) {
  VARIANT arg = *value.Get();  // borrowed: Invoke does not take ownership of its arguments
  // IDispatch requires the new value of a property put to be a named argument with this DISPID,
  // hence one argument and one name in params.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  InvokeProperty(id, DISPATCH_PROPERTYPUT, params);
}

namespace {

// Lets a getter accept a value of another type if the system can convert it: the text "12" read as
// VT_I4 gives 12. A value that cannot be converted throws.
Variant As(const Variant& value, VARTYPE vt) {
  Variant converted;
  const HRESULT hr = VariantChangeType(converted.Get(), value.Get(), 0, vt);
  if (FAILED(hr)) {
    throw EOleSysError(hr);
  }
  return converted;
}

}  // namespace

int TOleControl::GetIntegerProp(DISPID id) {
  return As(GetProperty(id), VT_I4).Get()->lVal;
}
void TOleControl::SetIntegerProp(DISPID id, int value) {
  SetProperty(id, Variant::FromInt(value));
}
bool TOleControl::GetBoolProp(DISPID id) {
  // VARIANT_FALSE is 0, so both the standard true value of -1 and a stray 1 read as true.
  return As(GetProperty(id), VT_BOOL).Get()->boolVal != VARIANT_FALSE;
}
void TOleControl::SetBoolProp(DISPID id, bool value) {
  SetProperty(id, Variant::FromBool(value));
}
WideString TOleControl::GetWideStringProp(DISPID id) {
  // The converted Variant lives until the end of the statement, so its string is still valid while
  // the result is built from it.
  return WideString::FromBstr(As(GetProperty(id), VT_BSTR).Get()->bstrVal);
}
void TOleControl::SetWideStringProp(DISPID id, const WideString& value) {
  SetProperty(id, Variant::FromText(value.View()));
}

void TOleControl::WindowBuilt() {
  TWinControl::WindowBuilt();
  // A hidden control is left inactive here; SetVisible activates it when it is shown later.
  if (object_ && Visible()) {
    Activate();
  }
}

void TOleControl::WindowDestroying() {
  // The control is hidden before the base class handles the loss of the window.
  Deactivate();
  TWinControl::WindowDestroying();
}

void TOleControl::Activate() {
  // Returns quietly when there is nothing to do or no place to do it. A control without IOleObject
  // therefore never becomes active, though its properties and events still work.
  if (active_ || !oleObject_ || Parent() == nullptr || Parent()->Handle() == nullptr) {
    return;
  }
  CreateControl();
  // RECT holds edges, not sizes: Left 10 and Width 100 give a right edge of 110. The coordinates
  // are relative to the parent, whose handle is passed along.
  const RECT bounds{Left(), Top(), Left() + Width(), Top() + Height()};
  const HRESULT hr = oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, site_->As<IOleClientSite>(),
                                        Parent()->Handle(), &bounds);
  if (FAILED(hr)) {
    SetupFailed(hr, "activating " + Name() + " in its window");
  }
  // Set only after the verb succeeded, so a failed activation can be tried again.
  active_ = true;
}

void TOleControl::Deactivate() {
  if (active_ && oleObject_) {
    // The result is ignored and active_ is cleared either way, so taking down the window is not
    // held up by a control that refuses to hide.
    oleObject_->DoVerb(OLEIVERB_HIDE, site_->As<IOleClientSite>(), nullptr, nullptr);
  }
  active_ = false;
}

void TOleControl::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  // While inactive only the wrapper's own bounds change; Activate passes the current ones on
  // later. They are read back from the wrapper, so what the base class stored is what the control
  // gets.
  if (active_ && oleObject_) {
    const RECT bounds{Left(), Top(), Left() + Width(), Top() + Height()};
    oleObject_->SetObjectRects(&bounds);
  }
}

void TOleControl::SetVisible(bool visible) {
  TWinControl::SetVisible(visible);
  // Before the window exists only the flag is stored, and WindowBuilt reads it later.
  if (!WindowExists()) {
    return;
  }
  if (visible) {
    Activate();
  } else {
    Deactivate();
  }
}
