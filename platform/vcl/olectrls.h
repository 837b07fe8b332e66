// TOleControl: hosts a component-object control inside a window. A wrapper class derives
// from it and describes the control by overriding InitControlData:
//
//   class TVornic2 : public TOleControl {
//     VCL_DECLARE_CLASS(TVornic2)
//    public:
//     explicit TVornic2(TComponent* owner) : TOleControl(owner) {}
//     TOleEvent<void(TObject*, const WideString&)> OnData;   // slots in DISPID order
//     TOleEvent<void(TObject*)> OnClose;
//     ...
//    protected:
//     TControlDataBinding InitControlData() override {
//       static const DISPID events[] = {1, 2, 3, 4};
//       static TControlData data{CLSID_Vornic, DIID_IVornicEvents, 4, events, 0, 401};
//       return {&data, {&OnData, &OnClose, &OnError, &OnStatusChange}};
//     }
//   };
//
// Lifecycle:
//  - AfterConstruction (run by the reader, CreateComponent): takes the control data, counts
//    the instance, creates the object with CoCreateInstance (EOleSysError with the
//    platform's text when that fails) and requires IPersistStreamInit.
//  - The set-up finishes before the control is first used, at the latest when its window
//    is built or the reader has read the whole description, in this order: the client
//    site (IOleObject::SetClientSite), the stored state (IPersistStreamInit::Load from the
//    ControlData bytes, or InitNew when there are none), IDispatch for properties, and the
//    event sink (FindConnectionPoint for the event IID, Advise).
//  - When the window is built and the parent has a native handle, the control is activated
//    in place inside it at the wrapper's bounds; moves follow with SetObjectRects.
//  - Destroying the wrapper unadvises the sink, closes the control and releases it.
//  - In design mode (TComponent::IsDesigning) no object is created; only settings are kept.
//
// Events: the sink maps the i-th DISPID of the control data to the i-th slot. An empty
// slot, or a DISPID not in the list, is ignored; a handler's exception (or arguments that
// do not fit) goes to the application's default error box; the control always gets S_OK.
// An event that arrives on another thread is posted to the host's apartment and runs there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "com/comptr.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/variant.h"
#include "vcl/controls.h"
#include "vcl/oleevent.h"
#include "vcl/widestring.h"

struct IOleObject;
struct IPersistStreamInit;
struct IConnectionPoint;
class TApartment;

// What the host needs to know about a control class. One record per wrapper class, shared
// by its instances; the host keeps the instance count in it.
struct TControlData {
  CLSID ClassID = GUID_NULL;
  IID EventIID = GUID_NULL;
  ULONG EventCount = 0;
  const DISPID* EventDispIDs = nullptr;
  DWORD Flags = 0;
  // Above 400 the wrapper gives the position of its event slots; the host refuses older
  // records, which would need the slots' place as a raw offset into the object.
  DWORD Version = 0;
  ULONG FontCount = 0;
  const DISPID* FontIDs = nullptr;
  ULONG PictureCount = 0;
  const DISPID* PictureIDs = nullptr;
  int InstanceCount = 0;
};

struct TControlDataBinding {
  TControlData* Data = nullptr;
  // The wrapper's event slots from its first one on, in the order of Data->EventDispIDs;
  // EventCount of them.
  std::vector<TOleEventSlot*> EventSlots;
};

class TOleControl : public TWinControl {
  VCL_DECLARE_CLASS(TOleControl)

  explicit TOleControl(TComponent* owner);
  ~TOleControl() override;

  void AfterConstruction() override;
  void Loaded() override;

  // The stored state handed to IPersistStreamInit::Load; set it before the set-up runs.
  const std::vector<std::uint8_t>& StoredState() const { return storedState_; }
  void SetStoredState(std::vector<std::uint8_t> state);

  // Finishes the set-up if it has not run (see above); throws EOleSysError when a step
  // fails, leaving it to be tried again.
  void CreateControl();
  bool ControlCreated() const { return created_; }
  // The control object, set up; throws in design mode.
  IUnknown* OleObject();
  // The control's IDispatch, set up.
  IDispatch* DefaultDispatch();
  // Queries the control object for I once and keeps the answer in `cache`; EIntfCastError
  // ("Interface not supported") when the control lacks it. The cache, once set, stays.
  template <class I>
  I* ControlInterface(ComPtr<I>& cache) {
    if (!cache) {
      ComPtr<I> found;
      if (FAILED(OleObject()->QueryInterface(IIDOf<I>(), found.ReceiveVoid())) || !found) {
        throw EIntfCastError();
      }
      cache = found;
    }
    return cache.Get();
  }

  // Property access by DISPID through IDispatch. A DISP_E_EXCEPTION becomes EOleException
  // with the exception report's code and description; any other failure EOleSysError.
  Variant GetProperty(DISPID id);
  void SetProperty(DISPID id, const Variant& value);
  int GetIntegerProp(DISPID id);
  void SetIntegerProp(DISPID id, int value);
  bool GetBoolProp(DISPID id);
  // Writes VARIANT_TRUE (-1) for true.
  void SetBoolProp(DISPID id, bool value);
  WideString GetWideStringProp(DISPID id);
  void SetWideStringProp(DISPID id, const WideString& value);

  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  bool InPlaceActive() const { return active_; }
  const TControlData& ControlData() const { return *data_; }

 protected:
  // Describes the control class; called once, at the start of AfterConstruction.
  virtual TControlDataBinding InitControlData() = 0;

  void WindowBuilt() override;
  void WindowDestroying() override;

 private:
  class TSite;
  class TSink;
  friend class TSink;

  void CreateInstance();
  std::string Describe() const;
  void Activate();
  void Deactivate();
  void DeliverEvent(DISPID id, const DISPPARAMS& params);
  Variant InvokeProperty(DISPID id, WORD flags, DISPPARAMS& params);

  TControlData* data_ = nullptr;
  std::vector<TOleEventSlot*> slots_;
  std::vector<std::uint8_t> storedState_;
  ComPtr<IUnknown> object_;
  ComPtr<IPersistStreamInit> persist_;
  ComPtr<IOleObject> oleObject_;
  ComPtr<IDispatch> dispatch_;
  ComPtr<IConnectionPoint> eventPoint_;
  ComPtr<TSite> site_;
  ComPtr<TSink> sink_;
  std::shared_ptr<TApartment> apartment_;
  DWORD cookie_ = 0;
  bool created_ = false;
  bool active_ = false;
  bool counted_ = false;
};
