/*
 * Checks how TOleControl hosts a control: set-up order, events, properties, interface queries,
 * in-place activation, teardown and failures. A small wrapper and a form stand on top of a
 * scripted control, and one script object per test ties both ends together: it logs the host's
 * calls, supplies property values and failures, and fires events back. A control is set up either
 * by reading the form's description or by building a bare wrapper and using it. The class ID and
 * version are static, so a test that changes them must do so before it builds a wrapper.
 */
#include "vcl/olectrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "com/apartment.h"
#include "com/safearray.h"
#include "scripted_control.h"
#include "vcl/application.h"
#include "vcl/form_reader.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

namespace {

// The event numbers have a gap: 7 follows 4. A slot is therefore found by an event's place in the
// events array, not by its value.
constexpr DISPID kTextEvent = 1, kCloseEvent = 2, kCodeEvent = 3, kStatesEvent = 4, kPairEvent = 7;
constexpr DISPID kIsOpen = 34, kDevice = 2, kTimeout = 21;

// A wrapper the way the control binding declares one: slots in the order of the DISPIDs.
class TScriptedWrapper : public TOleControl {
  VCL_DECLARE_CLASS(TScriptedWrapper)

  explicit TScriptedWrapper(TComponent* owner) : TOleControl(owner) {}

  TOleEvent<void(TObject*, const WideString&)> OnText;
  TOleEvent<void(TObject*)> OnClose;
  TOleEvent<void(TObject*, int)> OnCode;
  TOleEvent<void(TObject*, VARIANT&)> OnStates;
  TOleEvent<void(TObject*, int, const std::string&)> OnPair;

  // Mutable statics, because InitControlData is virtual and takes no arguments: a test sets them
  // first and then builds the wrapper. All wrappers share them, so the fixture's constructor puts
  // the defaults back.
  static inline CLSID ClassID = CLSID_ScriptedControl;
  static inline DWORD Version = 401;

 protected:
  // The table is static and outlives the wrappers, while the slot addresses belong to this
  // instance. ClassID and Version are copied in again on each call, since the static initializer
  // runs just once and would miss a test's later change.
  TControlDataBinding InitControlData() override {
    static const DISPID events[] = {kTextEvent, kCloseEvent, kCodeEvent, kStatesEvent, kPairEvent};
    // The 5 must equal both the length of events and the number of slots returned below, and the
    // two lists must keep the same order. For example kPairEvent, value 7, is at index 4 and so
    // belongs to OnPair, also at index 4.
    static TControlData data{CLSID_ScriptedControl, DIID_ScriptedEvents, 5, events, 0, 401};
    data.ClassID = ClassID;
    data.Version = Version;
    return {&data, {&OnText, &OnClose, &OnCode, &OnStates, &OnPair}};
  }
};

// OnStates and OnPair are not published by name here, so the tests that need them assign the
// handlers in code instead of through a description.
const TClassInfo& TScriptedWrapper::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TScriptedWrapper, TOleControl>("TScriptedWrapper");
    c.AddEvent("OnText", &TScriptedWrapper::OnText);
    c.AddEvent("OnClose", &TScriptedWrapper::OnClose);
    c.AddEvent("OnCode", &TScriptedWrapper::OnCode);
    return c;
  }();
  return info;
}

// A window that holds the control, with handlers bound by name.
class THostForm : public TForm {
  VCL_DECLARE_CLASS(THostForm)

  explicit THostForm(TComponent* owner) : TForm(owner) {}
  // Filled in by the reader when it meets an object of this name, through the AddField entry
  // below; null until then.
  TScriptedWrapper* Control1 = nullptr;
  void ControlText(TObject*, const WideString& text) { Texts.push_back(text.ToAnsi()); }
  void ControlCode(TObject*, int code) { Codes.push_back(code); }
  std::vector<std::string> Texts;
  std::vector<int> Codes;
};

// These names must match the text of kHostDescription exactly, as the reader ties the object and
// its two handlers to the form by name.
const TClassInfo& THostForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<THostForm, TForm>("THostForm");
    c.AddField("Control1", &THostForm::Control1);
    c.AddHandler("ControlText", &THostForm::ControlText);
    c.AddHandler("ControlCode", &THostForm::ControlCode);
    return c;
  }();
  return info;
}

// The value is unused; initializing it registers both classes before main runs the tests, so that
// the reader can find them by the class names in the description.
const bool kRegistered = [] {
  RegisterClass(TScriptedWrapper::StaticClass());
  RegisterClass(THostForm::StaticClass());
  return true;
}();

// ControlData holds ten bytes in hex; the spaces between the groups are not data. Left and Top of
// Control1 count from GroupBox2, not from the form. OnClose is left unbound on purpose of the
// empty-slot test.
constexpr const char* kHostDescription = R"(object HostForm: THostForm
  object GroupBox2: TGroupBox
    Left = 8
    Top = 112
    Width = 513
    Height = 97
    object Control1: TScriptedWrapper
      Left = 464
      Top = 24
      Width = 32
      Height = 32
      OnText = ControlText
      OnCode = ControlCode
      ControlData = {
        00030000 0300 03000000
      }
    end
  end
end
)";

// Members are destroyed in reverse order, so script, declared first, outlives the application and
// whatever that still owns.
struct OleControlTest : testing::Test {
  TControlScript script;
  TRecordingPresenter presenter;
  TApplication application;
  std::unique_ptr<TScriptedControlRegistration> registration;
  TComponent* owner = nullptr;

  // Script must point to this test's script before a control can be created. The two statics are
  // reset because some tests leave another class ID or version behind.
  OleControlTest() {
    Script = &script;
    application.Initialize();
    registration = std::make_unique<TScriptedControlRegistration>();
    owner = new TComponent(&application);
    TScriptedWrapper::ClassID = CLSID_ScriptedControl;
    TScriptedWrapper::Version = 401;
  }
  // Freeing owner first takes down the forms and wrappers, and with them their controls, while the
  // class registration and the script they log to still exist.
  ~OleControlTest() override {
    owner->Free();
    registration.reset();
    Script = nullptr;
  }

  // No description is read, so the wrapper has no stored state and its control is not set up until
  // something uses it.
  TScriptedWrapper* NewWrapper() { return CreateComponent<TScriptedWrapper>(owner); }

  // The form belongs to owner, so the fixture frees it even if the reading throws.
  THostForm* ReadHostForm() {
    auto* form = new THostForm(owner);
    ReadComponentFromText(kHostDescription, *form);
    return form;
  }
};

// Reading alone sets the control up; the form is never shown. The client site must be set before
// Load, and the events are connected last.
TEST_F(OleControlTest, SetsUpInOrderWhenTheDescriptionIsRead) {
  THostForm* form = ReadHostForm();
  ASSERT_NE(form->Control1, nullptr);
  EXPECT_TRUE(form->Control1->ControlCreated());
  EXPECT_EQ(script.Log, (std::vector<std::string>{
                            "QueryInterface IPersistStreamInit",
                            "QueryInterface IOleObject",
                            "SetClientSite",
                            "Load",
                            "QueryInterface IDispatch",
                            "QueryInterface IConnectionPointContainer",
                            "FindConnectionPoint events",
                        }));
  EXPECT_EQ(script.Loaded,
            (std::vector<BYTE>{0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(form->Control1->ControlData().InstanceCount, 1);
}

// Without stored state InitNew takes the place of Load, again after the client site is set. The
// property read itself triggers the set-up, so its own "get 34" is the last entry.
TEST_F(OleControlTest, StartsFreshWithoutStoredStateAndOnlyWhenFirstUsed) {
  TScriptedWrapper* wrapper = NewWrapper();
  EXPECT_FALSE(wrapper->ControlCreated());
  script.Properties[kIsOpen] = Variant::FromBool(false);
  EXPECT_FALSE(wrapper->GetBoolProp(kIsOpen));
  EXPECT_TRUE(wrapper->ControlCreated());
  ASSERT_GE(script.Log.size(), 4u);
  EXPECT_EQ(script.Log[2], "SetClientSite");
  EXPECT_EQ(script.Log[3], "InitNew");
  EXPECT_EQ(script.Log.back(), "get 34");
}

TEST_F(OleControlTest, EventsGoToTheSlotAtTheSamePosition) {
  THostForm* form = ReadHostForm();
  script.Log.clear();
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"AB\u00e9");
  VARIANT code;
  VariantInit(&code);
  code.vt = VT_I4;
  code.lVal = -5;
  EXPECT_EQ(script.Fire(kTextEvent, {text}), S_OK);
  EXPECT_EQ(script.Fire(kCodeEvent, {code}), S_OK);
  // Text may also come by reference or as another type, which is converted.
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &text;
  // byRef only points at text, so text must stay uncleared until after this call. The next call
  // sends the integer -5 to a text slot, which receives "-5".
  EXPECT_EQ(script.Fire(kTextEvent, {byRef}), S_OK);
  EXPECT_EQ(script.Fire(kTextEvent, {code}), S_OK);
  VariantClear(&text);
  EXPECT_EQ(form->Texts, (std::vector<std::string>{"AB\u00e9", "AB\u00e9", "-5"}));
  EXPECT_EQ(form->Codes, std::vector<int>{-5});

  // Arguments arrive last first; the slot gets them in their own order.
  int first = 0;
  std::string second;
  form->Control1->OnPair = [&](TObject* sender, int a, const std::string& b) {
    EXPECT_EQ(sender, form->Control1);
    first = a;
    second = b;
  };
  VARIANT b;
  VariantInit(&b);
  b.vt = VT_BSTR;
  b.bstrVal = SysAllocString(u"second");
  // The list is given in the slot's order, number then text, so first becomes -5 and second
  // becomes "second". A host that passed the arguments on without turning them round would mix up
  // the two types.
  EXPECT_EQ(script.Fire(kPairEvent, {code, b}), S_OK);
  VariantClear(&b);
  EXPECT_EQ(first, -5);
  EXPECT_EQ(second, "second");
  EXPECT_TRUE(presenter.Boxes.empty());
}

TEST_F(OleControlTest, EmptySlotsAndUnknownDispidsAreIgnored) {
  THostForm* form = ReadHostForm();
  EXPECT_FALSE(form->Control1->OnClose);
  EXPECT_EQ(script.Fire(kCloseEvent, {}), S_OK);
  // 99 is not in the events array at all, whereas kCloseEvent is there but has no handler. The
  // control gets success for both.
  EXPECT_EQ(script.Fire(99, {}), S_OK);
  EXPECT_TRUE(presenter.Boxes.empty());
}

TEST_F(OleControlTest, AHandlersExceptionGoesToTheErrorBoxAndTheControlGetsSuccess) {
  TScriptedWrapper* wrapper = NewWrapper();
  // Nothing here reads a property, so the set-up is asked for explicitly; before it, no event sink
  // is connected for Fire to reach.
  wrapper->CreateControl();
  wrapper->OnClose = [](TObject*) { throw EOleException("Port vanished", E_FAIL, "", "", 0); };
  EXPECT_EQ(script.Fire(kCloseEvent, {}), S_OK);
  // Arguments that do not fit the slot are an error of the same kind.
  wrapper->OnCode = [](TObject*, int) { FAIL() << "called with no argument"; };
  EXPECT_EQ(script.Fire(kCodeEvent, {}), S_OK);
  VARIANT notANumber;
  VariantInit(&notANumber);
  notANumber.vt = VT_BSTR;
  notANumber.bstrVal = SysAllocString(u"x");
  EXPECT_EQ(script.Fire(kCodeEvent, {notANumber}), S_OK);
  VariantClear(&notANumber);
  // One box for each of the three events, in firing order: the handler's own text, the missing
  // argument, then "x", which cannot become an integer. The assertion also guards the indexing
  // below.
  ASSERT_EQ(presenter.Boxes.size(), 3u);
  EXPECT_EQ(presenter.Boxes[0].Kind, mtError);
  EXPECT_EQ(presenter.Boxes[0].Text, "Port vanished");
  EXPECT_EQ(presenter.Boxes[1].Text, HResultText(DISP_E_BADPARAMCOUNT));
  EXPECT_EQ(presenter.Boxes[2].Text, HResultText(DISP_E_TYPEMISMATCH));
}

TEST_F(OleControlTest, AVariantArgumentIsPassedByReference) {
  TScriptedWrapper* wrapper = NewWrapper();
  wrapper->CreateControl();
  // Three elements from lower bound 0 give an upper bound of 2. The handler's result starts at -2,
  // which no one-dimensional array based at 0 can report, so a call that never came would show.
  SAFEARRAY* codes = SafeArrayCreateVector(VT_I4, 0, 3);
  VARIANT states;
  VariantInit(&states);
  states.vt = VT_ARRAY | VT_I4;
  states.parray = codes;
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &states;
  const VARIANT* seen = nullptr;
  LONG upper = -2;
  wrapper->OnStates = [&](TObject*, VARIANT& v) {
    seen = &v;
    SafeArrayGetUBound(v.parray, 1, &upper);
  };
  EXPECT_EQ(script.Fire(kStatesEvent, {byRef}), S_OK);
  // Equal addresses prove that the handler got the caller's own VARIANT and not a copy, so a
  // handler could also write to it.
  EXPECT_EQ(seen, &states);
  EXPECT_EQ(upper, 2);
  // A plain VARIANT argument is the argument itself.
  EXPECT_EQ(script.Fire(kStatesEvent, {states}), S_OK);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(upper, 2);
  // This destroys the array as well, so codes must not be destroyed separately. byRef owns nothing
  // and needs no clearing.
  VariantClear(&states);
}

TEST_F(OleControlTest, AnEventFromAnotherThreadRunsOnTheWindowsThread) {
  TScriptedWrapper* wrapper = NewWrapper();
  wrapper->CreateControl();
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::string> texts;
  std::thread::id ranOn;
  wrapper->OnText = [&](TObject*, const WideString& text) {
    ranOn = std::this_thread::get_id();
    texts.push_back(text.ToAnsi());
  };
  std::thread device([&] {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"late");
    EXPECT_EQ(script.Fire(kTextEvent, {text}), S_OK);
    VariantClear(&text);  // the host copied what it needs
  });
  // Joining first makes it certain that Fire has returned and that texts can be read without a
  // race. The list is still empty because the event waits until ProcessMessages runs it on this
  // thread.
  device.join();
  EXPECT_TRUE(texts.empty());
  application.ProcessMessages();
  EXPECT_EQ(texts, std::vector<std::string>{"late"});
  EXPECT_EQ(ranOn, main);
}

TEST_F(OleControlTest, PropertiesConvertAndWriteMinusOneForTrue) {
  TScriptedWrapper* wrapper = NewWrapper();
  script.Properties[kDevice] = Variant::FromText(u"COM1");
  script.Properties[kTimeout] = Variant::FromInt(1000);
  script.Properties[kIsOpen] = Variant::FromBool(true);
  EXPECT_EQ(wrapper->GetWideStringProp(kDevice).View(), u"COM1");
  EXPECT_EQ(wrapper->GetIntegerProp(kTimeout), 1000);
  EXPECT_TRUE(wrapper->GetBoolProp(kIsOpen));
  wrapper->SetBoolProp(kIsOpen, true);
  EXPECT_EQ(script.Properties[kIsOpen].Type(), VT_BOOL);
  // An automation boolean is 16 bits wide with true as -1, all bits set; a control that compares
  // with that value would not take 1 for true.
  EXPECT_EQ(script.Properties[kIsOpen].Get()->boolVal, -1);
  wrapper->SetWideStringProp(kDevice, WideString(u"/dev/ttyUSB0"));
  EXPECT_EQ(wrapper->GetWideStringProp(kDevice).View(), u"/dev/ttyUSB0");
  wrapper->SetIntegerProp(kTimeout, -1);
  EXPECT_EQ(wrapper->GetIntegerProp(kTimeout), -1);
  // A text that is not a number cannot be read as one.
  EXPECT_THROW(wrapper->GetIntegerProp(kDevice), EOleSysError);
}

TEST_F(OleControlTest, PropertyFailuresMapToTheirErrorKinds) {
  TScriptedWrapper* wrapper = NewWrapper();
  // The two maps script different failures. An entry in Exceptions surfaces as EOleException with
  // the control's own code, text and source; one in Failures surfaces as a plain EOleSysError with
  // its code.
  script.Exceptions[kIsOpen] = {static_cast<HRESULT>(0x80040203), u"Device is gone"};
  script.Failures[kDevice] = DISP_E_MEMBERNOTFOUND;
  try {
    wrapper->GetBoolProp(kIsOpen);
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<HRESULT>(0x80040203));
    EXPECT_EQ(e.Message(), "Device is gone");
    EXPECT_EQ(e.Source(), "Scripted.Control");
  }
  // EOleException is also an EOleSysError, so it has to be caught first; in the other order the
  // wrong kind would pass unnoticed.
  try {
    wrapper->GetWideStringProp(kDevice);
    FAIL() << "no exception";
  } catch (const EOleException&) {
    FAIL() << "a plain failure is not a control error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), DISP_E_MEMBERNOTFOUND);
  }
  EXPECT_THROW(wrapper->SetBoolProp(kIsOpen, false), EOleException);
  EXPECT_THROW(wrapper->GetIntegerProp(kTimeout), EOleSysError);  // not in the script
}

TEST_F(OleControlTest, InterfaceQueriesAreCachedAndMissingOnesRefused) {
  TScriptedWrapper* wrapper = NewWrapper();
  ComPtr<IDispatch> cache;
  IDispatch* first = wrapper->ControlInterface(cache);
  script.Log.clear();
  // The first call filled cache, so this one returns the same pointer without a new query, which
  // the empty log confirms.
  EXPECT_EQ(wrapper->ControlInterface(cache), first);
  EXPECT_TRUE(script.Log.empty());
  ComPtr<IMissing> missing;
  try {
    wrapper->ControlInterface(missing);
    FAIL() << "no exception";
  } catch (const EIntfCastError& e) {
    EXPECT_EQ(e.Message(), "Interface not supported");
  }
  EXPECT_FALSE(missing);
}

TEST_F(OleControlTest, DestroyingTheWrapperUnadvisesClosesAndReleases) {
  TScriptedWrapper* wrapper = NewWrapper();
  wrapper->CreateControl();
  ASSERT_EQ(script.Alive, 1);
  // Kept as a pointer because the count is read again after the wrapper is freed.
  const TControlData* data = &wrapper->ControlData();
  EXPECT_EQ(data->InstanceCount, 1);
  TConnectionPoint* events = script.Events();
  ASSERT_TRUE(events->HasSinks());
  script.Log.clear();
  events->AddRef();  // to look at it after the control is gone
  wrapper->Free();
  EXPECT_FALSE(events->HasSinks());
  events->Release();
  EXPECT_EQ(script.Log, (std::vector<std::string>{"OLE Close", "SetClientSite null"}));
  EXPECT_EQ(script.Alive, 0);
  EXPECT_EQ(data->InstanceCount, 0);
}

TEST_F(OleControlTest, ActivatesInPlaceInsideTheParentsWindow) {
  TRecordingBackend backend;
  THostForm* form = ReadHostForm();
  EXPECT_EQ(script.ActivatedIn, nullptr);
  form->Show();
  auto* group = dynamic_cast<TWinControl*>(form->FindComponent("GroupBox2"));
  ASSERT_NE(group->Handle(), nullptr);
  EXPECT_EQ(script.ActivatedIn, group->Handle());
  // Right and bottom are position plus size: 464 + 32 = 496 and 24 + 32 = 56. The group's own
  // offset of 8 and 112 is not added, since the rectangle is relative to the group's window.
  EXPECT_EQ(script.ActivatedAt, (RECT{464, 24, 496, 56}));
  EXPECT_TRUE(form->Control1->InPlaceActive());
  form->Control1->SetBounds(400, 20, 32, 32);
  EXPECT_EQ(script.MovedTo, (RECT{400, 20, 432, 52}));
  script.Log.clear();
  // Freed here because backend is local to this test and is gone before the fixture frees owner.
  // An activated control is hidden before it is closed, a step missing from the log of one that
  // was never shown.
  form->Free();
  EXPECT_EQ(script.Log,
            (std::vector<std::string>{"DoVerb hide", "OLE Close", "SetClientSite null"}));
}

TEST_F(OleControlTest, AnUnregisteredClassFailsCreationWithThePlatformsText) {
  TScriptedWrapper::ClassID = CLSID_UnregisteredControl;
  try {
    // Construction alone already throws, although the rest of the set-up waits for first use. The
    // failed wrapper must not stay in owner's list, hence the count of 0 below.
    NewWrapper();
    FAIL() << "no exception";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(e.Message().rfind("Class not registered", 0), 0u) << e.Message();
  }
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(OleControlTest, AControlWithoutStreamPersistenceFailsCreation) {
  TScriptedWrapper::ClassID = CLSID_UnpersistableControl;
  auto* form = new THostForm(owner);
  try {
    ReadComponentFromText(kHostDescription, *form);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("does not support IPersistStreamInit"), std::string::npos)
        << e.Message();
  }
}

TEST_F(OleControlTest, FailingStepsOfTheSetUpAreReportedAndTriedAgain) {
  script.LoadResult = STG_E_READFAULT;
  // Built here and not through ReadHostForm, because the exception would lose the pointer that the
  // second attempt needs.
  auto* form = new THostForm(owner);
  EXPECT_THROW(ReadComponentFromText(kHostDescription, *form), EOleSysError);
  ASSERT_NE(form->Control1, nullptr);
  EXPECT_FALSE(form->Control1->ControlCreated());
  script.LoadResult = S_OK;
  // The form and its wrapper survive the failed Load, so the same wrapper can be set up once the
  // cause is gone.
  form->Control1->CreateControl();
  EXPECT_TRUE(form->Control1->ControlCreated());
}

TEST_F(OleControlTest, ControlDataMustGiveTheSlotsPosition) {
  // 400 is refused where 401 is accepted, and the refusal comes from construction, leaving no
  // control alive.
  TScriptedWrapper::Version = 400;
  EXPECT_THROW(NewWrapper(), EOleError);
  EXPECT_EQ(script.Alive, 0);
}

TEST_F(OleControlTest, DesignModeCreatesNoControl) {
  // The same description that sets up a control when read into a form is only checked here, so the
  // script must see no call.
  EXPECT_NO_THROW(CheckWindowDescription(kHostDescription));
  EXPECT_EQ(script.Alive, 0);
  EXPECT_TRUE(script.Log.empty());
}

}  // namespace
