/*
 * Plays a connector control inside the test process: a registered class factory makes it, and a
 * script shared with the test decides how it answers. Interface operations run through Op and
 * property access by DISPID through Invoke; both log the call and take its outcome from the
 * script, and a call with no outcome fails the test. Events travel the other way, from the script
 * through the current control's connection point into the host's sinks. Factory, controls and
 * registration share ownership of the script, which holds just a bare pointer to the newest
 * control.
 */
#include "scripted_vornic.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/text.h"
#include "support/scripted_ole_control.h"

namespace {

std::string Quoted(std::u16string_view text) {
  return "\"" + WideToNarrow(text) + "\"";
}

// A VT_BOOL prints its stored number, so VARIANT_TRUE shows as -1. A type without a case shows its
// tag: an empty value gives "(vt 0)".
std::string ShowValue(const Variant& value) {
  const VARIANT& v = *value.Get();
  switch (v.vt) {
    case VT_BOOL:
      return std::to_string(v.boolVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_BSTR:
      return Quoted(BstrView(v.bstrVal));
    default:
      return "(vt " + std::to_string(v.vt) + ")";
  }
}

// Returns void because ASSERT_EQ leaves with a plain return. SetErrorInfo takes its own reference,
// so the error object outlives the local pointers.
void LeaveErrorInfo(const TErrorReport& report) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Receive()), S_OK);
  create->SetDescription(report.Description.c_str());
  create->SetSource(report.Source.c_str());
  create->SetHelpFile(report.HelpFile.c_str());
  create->SetHelpContext(report.HelpContext);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(info), S_OK);
  SetErrorInfo(0, info.Get());
}

// The report a deferred fill-in hands out; one at a time is enough for a test.
thread_local TPropertyOutcome tDeferred;

// The callback receives nothing but the EXCEPINFO, so the report waits in tDeferred, which Invoke
// fills. It must run on the thread that called Invoke, since another thread has its own copy.
HRESULT FillDeferred(EXCEPINFO* info) {
  info->scode = tDeferred.ExceptionCode;
  CopyToBstr(tDeferred.Description, &info->bstrDescription);
  CopyToBstr(tDeferred.Source, &info->bstrSource);
  // Cleared so that a caller testing the pointer does not fill in, and allocate the strings,
  // twice.
  info->pfnDeferredFillIn = nullptr;
  return S_OK;
}

}  // namespace

// A space after get or put marks access by DISPID; slot calls use an underscore, as in get_Device,
// and take the general form below. Name "Write", Numbers {3, 2000} and Text "abc" give Write(3,
// 2000, "abc").
std::string TCall::Show() const {
  if (Name.starts_with("get ")) {
    return Name;
  }
  if (Name.starts_with("put ")) {
    return Name + " = " + ShowValue(Value);
  }
  std::string shown = Name;
  // Write shows its text even when empty, so a write of nothing reads Write(0, 2000, ""). Other
  // operations leave empty text out.
  const bool hasText = Name == "Write" || !Text.empty();
  if (Numbers.empty() && !hasText) {
    return shown;
  }
  shown += "(";
  for (std::size_t i = 0; i < Numbers.size(); ++i) {
    shown += (i == 0 ? "" : ", ") + std::to_string(Numbers[i]);
  }
  if (hasText) {
    shown += (Numbers.empty() ? "" : ", ") + Quoted(Text);
  }
  return shown + ")";
}

TOutcome Ok() {
  return TOutcome{};
}
TOutcome ReturnsText(std::u16string text) {
  TOutcome o;
  o.Text = std::move(text);
  return o;
}
TOutcome ReturnsNumber(LONG number) {
  TOutcome o;
  o.Number = number;
  return o;
}
TOutcome Fails(HRESULT code) {
  TOutcome o;
  o.Result = code;
  return o;
}
TOutcome Fails(HRESULT code, TErrorReport report) {
  TOutcome o;
  o.Result = code;
  o.Error = std::move(report);
  return o;
}

TOutcome Fails(HRESULT code, std::u16string description, std::u16string source) {
  return Fails(code, Report(std::move(description), std::move(source)));
}
TErrorReport Report(std::u16string description, std::u16string source) {
  TErrorReport report;
  report.Description = std::move(description);
  report.Source = std::move(source);
  return report;
}

TPropertyOutcome PropertyValue(Variant value) {
  TPropertyOutcome o;
  o.Value = std::move(value);
  return o;
}
TPropertyOutcome PropertyException(HRESULT code, std::u16string description,
                                   std::u16string source) {
  TPropertyOutcome o;
  // Invoke itself returns DISP_E_EXCEPTION; the caller's code travels separately, in the scode of
  // the EXCEPINFO.
  o.Result = DISP_E_EXCEPTION;
  o.ExceptionCode = code;
  o.Description = std::move(description);
  o.Source = std::move(source);
  return o;
}
TPropertyOutcome PropertyFailure(HRESULT result) {
  TPropertyOutcome o;
  o.Result = result;
  return o;
}

std::string VornicPropertyName(DISPID id) {
// Settings and states share this one macro, which keeps the name and DISPID and swallows the
// remaining arguments. The table thus follows the property list and is built once, on first use.
#define SCRIPTED_NAME(Name, id, ...) {id, #Name},
  static const std::map<DISPID, const char*> names = {
      VORNIC_PROPERTIES(SCRIPTED_NAME, SCRIPTED_NAME)};
#undef SCRIPTED_NAME
  auto it = names.find(id);
  return it != names.end() ? it->second : std::to_string(id);
}

// ---- the component object

// Holds the script for the control; as the first base it is made before the host side that
// records into it and goes after it.
struct TScriptHolder {
  std::shared_ptr<TVornicScript> script_;
};

class TScriptedVornic final
    : private TScriptHolder,
      public TScriptedOleControl<TComObject<IVornic, IDispatch, IPersistStreamInit, IPersist,
                                            IOleObject, IConnectionPointContainer>> {
  using Base = TComObject<IVornic, IDispatch, IPersistStreamInit, IPersist, IOleObject,
                          IConnectionPointContainer>;

 public:
  explicit TScriptedVornic(std::shared_ptr<TVornicScript> script)
      : TScriptHolder{std::move(script)},
        TScriptedOleControl(CLSID_Vornic, DIID_IVornicEvents, *script_, script_->HostLog) {
    ++script_->Created;
    script_->current_ = this;
  }
  ~TScriptedVornic() override {
    // An older control must not clear the pointer to a newer one: with A made before B, destroying
    // A leaves B current.
    if (script_->current_ == this) {
      script_->current_ = nullptr;
    }
  }

  // AddRef and Release cancel out, and Release reports the count that is left. Someone must hold a
  // reference, or the Release would destroy the object.
  ULONG Refs() {
    AddRef();
    return Release();
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    // Logged before the switches below are read, so a refused interface still appears in HostLog,
    // and a refused IVornic still counts in VornicQueries.
    if (riid != IID_IUnknown) {
      script_->HostLog.push_back("QueryInterface " +
                                 (riid == IID_IVornic ? "IVornic" : InterfaceName(riid)));
    }
    if (riid == IID_IVornic) {
      ++script_->VornicQueries;
      if (!script_->HasVornic) {
        *object = nullptr;
        return E_NOINTERFACE;
      }
    }
    if ((riid == IID_IPersistStreamInit || riid == IID_IPersist) && !script_->HasPersistence) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return Base::QueryInterface(riid, object);
  }

  // ---- IDispatch: properties by DISPID
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT*) override {
    // The access becomes a call named "get X" or "put X" for the script. Flags are compared whole,
    // so DISPATCH_METHOD | DISPATCH_PROPERTYGET counts as unexpected.
    TCall call;
    if (flags == DISPATCH_PROPERTYGET) {
      call.Name = "get " + VornicPropertyName(member);
      if (result == nullptr) {
        ADD_FAILURE() << call.Name << " without a place for the value";
        return E_POINTER;
      }
    } else if (flags == DISPATCH_PROPERTYPUT) {
      call.Name = "put " + VornicPropertyName(member);
      if (params == nullptr || params->cArgs != 1 || params->cNamedArgs != 1 ||
          params->rgdispidNamedArgs == nullptr ||
          params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        ADD_FAILURE() << call.Name << " without the one named argument a put has";
        return DISP_E_BADPARAMCOUNT;
      }
      // A deep copy, because the argument belongs to the caller while the logged call stays in
      // Calls.
      VariantCopy(call.Value.Get(), &params->rgvarg[0]);
    } else {
      return UnexpectedCall("Invoke of member " + std::to_string(member) + " with flags " +
                            std::to_string(flags));
    }
    call.Refs = Refs();
    const DISPID id = member;
    TPropertyOutcome outcome;
    const HRESULT hr = Property(std::move(call), id, &outcome);
    if (hr == DISP_E_EXCEPTION && excepInfo != nullptr) {
      *excepInfo = EXCEPINFO{};
      if (outcome.Deferred) {
        // Copied to thread storage because the local outcome is gone when the caller runs the
        // callback. The next deferred exception on this thread overwrites it.
        tDeferred = outcome;
        excepInfo->pfnDeferredFillIn = &FillDeferred;
      } else {
        excepInfo->scode = outcome.ExceptionCode;
        CopyToBstr(outcome.Description, &excepInfo->bstrDescription);
        CopyToBstr(outcome.Source, &excepInfo->bstrSource);
      }
    }
    // VariantCopy clears its destination first, so the caller must pass an initialised VARIANT. A
    // failed read leaves result untouched.
    if (SUCCEEDED(hr) && flags == DISPATCH_PROPERTYGET) {
      return VariantCopy(result, outcome.Value.Get());
    }
    return hr;
  }

  // ---- IVornic
  HRESULT AboutBox() override { return Op("AboutBox"); }
// The macros write the property slots: a setting gets get_Name and put_Name, a state just
// get_Name. The slot type selects the Get or Put overload, so a new type needs an overload below.
#define SCRIPTED_GET(Name, Slot)         \
  HRESULT get_##Name(Slot* v) override { \
    return Get("get_" #Name, v);         \
  }
#define SCRIPTED_SETTING(Name, id, Slot, ...) \
  SCRIPTED_GET(Name, Slot)                    \
  HRESULT put_##Name(Slot v) override {       \
    return Put("put_" #Name, v);              \
  }
#define SCRIPTED_STATE(Name, id, Slot) SCRIPTED_GET(Name, Slot)
  VORNIC_PROPERTIES(SCRIPTED_SETTING, SCRIPTED_STATE)
#undef SCRIPTED_GET
#undef SCRIPTED_SETTING
#undef SCRIPTED_STATE
  HRESULT GetStatusText(LONG status, BSTR* text) override {
    return Op("GetStatusText", {status}, text);
  }
  HRESULT GetVersion(BSTR* version) override {
    return Op("GetVersion", {}, version);
  }
  HRESULT Open() override {
    return Op("Open");
  }
  HRESULT Read(LONG count, LONG timeoutMs, BSTR* data) override {
    return Op("Read", {count, timeoutMs}, data);
  }
  HRESULT Write(LONG count, LONG timeoutMs, BSTR data, LONG* written) override {
    // The null is the unused text result; data goes in as the text argument, and the scripted
    // number comes back in written.
    return Op("Write", {count, timeoutMs}, nullptr, written, data);
  }
  HRESULT Close() override {
    return Op("Close");
  }
  HRESULT StartListen() override {
    return Op("StartListen");
  }
  HRESULT StopListen() override {
    return Op("StopListen");
  }
  HRESULT ClearBuffers() override {
    return Op("ClearBuffers");
  }
  HRESULT GetBytesAvailable(LONG* count) override {
    return Op("GetBytesAvailable", {}, nullptr, count);
  }
  HRESULT Configure() override {
    return Op("Configure");
  }
  HRESULT GetErrorText(LONG code, BSTR* text) override {
    return Op("GetErrorText", {code}, text);
  }
  HRESULT GetModemStatus(LONG* lines) override {
    return Op("GetModemStatus", {}, nullptr, lines);
  }
  HRESULT SetDTR(VARIANT_BOOL on) override {
    return Op("SetDTR", {on});
  }
  HRESULT SetRTS(VARIANT_BOOL on) override {
    return Op("SetRTS", {on});
  }
  HRESULT SendBreak(LONG durationMs) override {
    return Op("SendBreak", {durationMs});
  }
  HRESULT GetLastErrorCode(LONG* code) override {
    return Op("GetLastErrorCode", {}, nullptr, code);
  }
  HRESULT EnumPorts(VARIANT* ports) override {
    // VariantInit, not VariantClear, since an out-argument may hold garbage on entry. Op cannot
    // fill a VARIANT, so ports stays empty whatever is scripted.
    if (ports != nullptr) {
      VariantInit(ports);
    }
    return Op("EnumPorts");
  }
  HRESULT GetReceivedBytes(LONG* count) override {
    return Op("GetReceivedBytes", {}, nullptr, count);
  }

 private:
  // One operation: logged, answered from the script, results handed out as the contract
  // says (out-arguments set on success, emptied on failure).
  HRESULT Op(std::string name, std::vector<LONG> numbers = {}, BSTR* text = nullptr,
             LONG* number = nullptr, BSTR textArg = nullptr) {
    // Emptied before the script is asked, so a failing or unscripted call hands back null and 0.
    if (text != nullptr) {
      *text = nullptr;
    }
    if (number != nullptr) {
      *number = 0;
    }
    TCall call;
    call.Name = std::move(name);
    call.Numbers = std::move(numbers);
    call.Text = std::u16string(BstrView(textArg));
    call.Refs = Refs();
    TOutcome outcome;
    const HRESULT hr = script_->Operation(std::move(call), &outcome);
    // The call is already logged and its outcome off the queue, so calls that During makes on the
    // control are logged after it and use later outcomes.
    if (outcome.During) {
      outcome.During();
    }
    // Set after During, whose own COM calls could otherwise replace the report before the caller
    // reads it.
    if (outcome.Error) {
      LeaveErrorInfo(*outcome.Error);
    }
    if (SUCCEEDED(hr)) {
      if (text != nullptr) {
        CopyToBstr(outcome.Text, text);
      }
      if (number != nullptr) {
        *number = outcome.Number;
      }
    }
    return hr;
  }
  // A property's slots, as operations of their own name.
  HRESULT Get(std::string name, LONG* value) {
    return Op(std::move(name), {}, nullptr, value);
  }
  HRESULT Get(std::string name, BSTR* value) {
    return Op(std::move(name), {}, value);
  }
  HRESULT Get(std::string name, VARIANT_BOOL* value) {
    // Op writes a LONG, too wide for a VARIANT_BOOL, so a local takes it first. Script true as
    // ReturnsNumber(-1); failure gives 0.
    LONG number = 0;
    const HRESULT hr = Op(std::move(name), {}, nullptr, &number);
    *value = static_cast<VARIANT_BOOL>(number);
    return hr;
  }
  HRESULT Put(std::string name, LONG value) {
    return Op(std::move(name), {value});
  }
  HRESULT Put(std::string name, BSTR value) {
    return Op(std::move(name), {}, nullptr, nullptr, value);
  }
  HRESULT Put(std::string name, VARIANT_BOOL value) {
    return Op(std::move(name), {value});
  }
  HRESULT Property(TCall call, DISPID id, TPropertyOutcome* outcome) {
    return script_->Property(std::move(call), id, outcome);
  }
};

// ---- the script

void TVornicScript::Expect(std::string_view operation, TOutcome outcome) {
  // Queues go by name without arguments, so Read(20, 5000) draws from "Read". Order between
  // different names is not checked here; CallLog shows it.
  outcomes_[std::string(operation)].push_back(std::move(outcome));
}

void TVornicScript::Answer(std::string_view operation,
                           std::function<TOutcome(const TCall&)> respond) {
  answers_[std::string(operation)] = std::move(respond);
}

void TVornicScript::SetProperty(DISPID id, Variant value) {
  properties_[id] = std::move(value);
}

void TVornicScript::ExpectProperty(DISPID id, TPropertyOutcome outcome) {
  propertyOutcomes_[id].push_back(std::move(outcome));
}

// A used-up queue stays in its map, so each one is tested for being empty. Responders and property
// values do not count.
bool TVornicScript::AllUsed() const {
  for (const auto& [name, queue] : outcomes_) {
    if (!queue.empty()) {
      return false;
    }
  }
  for (const auto& [id, queue] : propertyOutcomes_) {
    if (!queue.empty()) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> TVornicScript::CallLog() const {
  std::vector<std::string> shown;
  for (const TCall& call : Calls) {
    shown.push_back(call.Show());
  }
  return shown;
}

HRESULT TVornicScript::Operation(TCall call, TOutcome* outcome) {
  // Logged before the lookup, so an unscripted call still shows in CallLog. Queued outcomes come
  // before a responder: with one Expect and one Answer for "Read", the first Read uses the queue
  // and the second the responder.
  Calls.push_back(call);
  const TCall& logged = Calls.back();
  if (auto it = outcomes_.find(logged.Name); it != outcomes_.end() && !it->second.empty()) {
    *outcome = std::move(it->second.front());
    it->second.pop_front();
    return outcome->Result;
  }
  if (auto it = answers_.find(logged.Name); it != answers_.end()) {
    *outcome = it->second(logged);
    return outcome->Result;
  }
  *outcome = TOutcome{};
  return UnexpectedCall("a call of " + logged.Show());
}

HRESULT TVornicScript::Property(TCall call, DISPID id, TPropertyOutcome* outcome) {
  const bool put = call.Name.starts_with("put ");
  Variant value = call.Value;
  Calls.push_back(std::move(call));
  // A queued outcome comes before the AcceptPuts check and the stored values. A put answered this
  // way needs no AcceptPuts, and its value is not stored for later reads.
  if (auto it = propertyOutcomes_.find(id); it != propertyOutcomes_.end() && !it->second.empty()) {
    *outcome = std::move(it->second.front());
    it->second.pop_front();
    return outcome->Result;
  }
  if (put) {
    if (!AcceptPuts) {
      return UnexpectedCall(Calls.back().Show());
    }
    properties_[id] = std::move(value);
    return S_OK;
  }
  if (auto it = properties_.find(id); it != properties_.end()) {
    outcome->Value = it->second;
    return S_OK;
  }
  return UnexpectedCall(Calls.back().Show());
}

// With no control alive this gives 0 and no test failure, so it can be asked after the host has
// let go.
int TVornicScript::Advised() const {
  return current_ != nullptr ? static_cast<int>(current_->Events()->Sinks().size()) : 0;
}

ULONG TVornicScript::Refs() const {
  return current_ != nullptr ? current_->Refs() : 0;
}

namespace {

// Copies the VARIANT structures without duplicating strings or arrays. The originals still own
// those, so args must outlive the result and the copies must not be cleared.
std::vector<VARIANT> Shallow(const std::vector<Variant>& args) {
  std::vector<VARIANT> raw;
  for (const Variant& v : args) {
    raw.push_back(*v.Get());
  }
  return raw;
}

}  // namespace

HRESULT TVornicScript::Fire(DISPID event, std::vector<Variant> args) {
  if (current_ == nullptr) {
    ADD_FAILURE() << "no control to raise an event from";
    return E_UNEXPECTED;
  }
  // A handler may drop the host's last reference; this one keeps the control and its connection
  // point alive until Fire returns.
  ComPtr<IVornic> keep(current_);
  return current_->Events()->Fire(event, Shallow(args));
}

HRESULT TVornicScript::FireFromThread(DISPID event, std::vector<Variant> args) {
  if (current_ == nullptr) {
    ADD_FAILURE() << "no control to raise an event from";
    return E_UNEXPECTED;
  }
  ComPtr<IVornic> keep(current_);
  TConnectionPoint* point = current_->Events();
  HRESULT result = E_UNEXPECTED;
  // Capturing locals by reference holds because join comes before the return. The calling thread
  // is blocked meanwhile, so a sink that waited for it to pump messages would never finish.
  std::thread device([&] { result = point->Fire(event, Shallow(args)); });
  device.join();
  return result;
}

bool TVornicScript::Post(DISPID event, std::vector<Variant> args) {
  if (current_ == nullptr) {
    ADD_FAILURE() << "no control to raise an event from";
    return false;
  }
  std::shared_ptr<TApartment> apartment = TApartment::Current();
  if (apartment == nullptr) {
    ADD_FAILURE() << "the thread has no apartment to post to";
    return false;
  }
  ComPtr<IVornic> keep(current_);
  TConnectionPoint* point = current_->Events();
  // The task runs later, so it owns the arguments and a reference to the control, which keeps
  // point valid. The returned bool concerns queueing alone; the sinks' result is checked inside
  // the task.
  return apartment->Post([keep, point, event, args = std::move(args)] {
    EXPECT_EQ(point->Fire(event, Shallow(args)), S_OK);
  });
}

// ---- the class object and its registration

namespace {

class TScriptedVornicFactory final : public TComObject<IClassFactory> {
 public:
  explicit TScriptedVornicFactory(std::shared_ptr<TVornicScript> script)
      : script_(std::move(script)) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    // A scripted failure ends here, before OnCreate runs or Created is counted.
    if (FAILED(script_->CreateResult)) {
      if (script_->CreateError) {
        LeaveErrorInfo(*script_->CreateError);
      }
      return script_->CreateResult;
    }
    // The new control does not exist yet, so Current() still gives the previous one or null.
    if (script_->OnCreate) {
      script_->OnCreate();
    }
    return CreateObjectAs<TScriptedVornic>(riid, object, script_);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<TVornicScript> script_;
};

}  // namespace

// COM holds its own reference to the factory, so the local pointer may go. EXPECT is used because
// ASSERT cannot return from a constructor. REGCLS_MULTIPLEUSE lets one registration make several
// controls.
TScriptedVornicClass::TScriptedVornicClass() : script_(std::make_shared<TVornicScript>()) {
  auto factory = MakeObject<TScriptedVornicFactory>(script_);
  EXPECT_EQ(CoRegisterClassObject(CLSID_Vornic, factory->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie_),
            S_OK);
}

TScriptedVornicClass::~TScriptedVornicClass() {
  Revoke();
}

// A zero cookie marks the registration as withdrawn, so the destructor does nothing after an early
// Revoke.
void TScriptedVornicClass::Revoke() {
  if (cookie_ != 0) {
    EXPECT_EQ(CoRevokeClassObject(cookie_), S_OK);
    cookie_ = 0;
  }
}

// ---- event arguments

Variant TextArg(std::u16string_view text) {
  return Variant::FromText(text);
}

Variant CodeArg(LONG code) {
  return Variant::FromInt(code);
}

// Codes {7, 8} with lowerBound 1 land at indexes 1 and 2. EXPECT_NE continues after a failure,
// hence the null test in the loop.
Variant StatusArray(const std::vector<LONG>& codes, LONG lowerBound) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, lowerBound, static_cast<ULONG>(codes.size()));
  EXPECT_NE(array, nullptr);
  for (std::size_t i = 0; i < codes.size() && array != nullptr; ++i) {
    const LONG index = lowerBound + static_cast<LONG>(i);
    EXPECT_EQ(SafeArrayPutElement(array, &index, &codes[i]), S_OK);
  }
  Variant states;
  // The array goes into the VARIANT without a copy, so it must not be destroyed here.
  states.Get()->vt = VT_ARRAY | VT_I4;
  states.Get()->parray = array;
  return states;
}

Variant VariantArray(std::vector<Variant> elements, LONG lowerBound) {
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(elements.size()));
  EXPECT_NE(array, nullptr);
  for (std::size_t i = 0; i < elements.size() && array != nullptr; ++i) {
    const LONG index = lowerBound + static_cast<LONG>(i);
    // SafeArrayPutElement copies the VARIANT it is given, so elements may go when the function
    // returns.
    EXPECT_EQ(SafeArrayPutElement(array, &index, elements[i].Get()), S_OK);
  }
  Variant states;
  states.Get()->vt = VT_ARRAY | VT_VARIANT;
  states.Get()->parray = array;
  return states;
}

Variant ByRef(Variant& target) {
  Variant ref;
  // Clearing a by-reference VARIANT leaves its target alone, and a handler's change to it lands in
  // target.
  ref.Get()->vt = VT_BYREF | VT_VARIANT;
  ref.Get()->pvarVal = target.Get();
  return ref;
}
