// TVornic2 as the host sees it: its control data record, the set-up of a new control with
// its stored state, its release, and the routing of the control's events to its slots.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "com/apartment.h"
#include "vcl/variants.h"

namespace {

using Log = std::vector<std::string>;

}  // namespace

TEST_F(BindingTest, ControlDataRecordDescribesTheConnector) {
  TVornic2* wrapper = MakeWrapper();
  const TControlData& data = wrapper->ControlData();
  EXPECT_EQ(data.ClassID, CLSID_Vornic);
  EXPECT_EQ(data.EventIID, DIID_IVornicEvents);
  EXPECT_EQ(data.Version, 401u);
  EXPECT_EQ(data.Flags, 0u);
  // ASSERT, because the check after these reads four elements through the pointer; a shorter or
  // null table has to stop the test first.
  ASSERT_EQ(data.EventCount, 4u);
  ASSERT_NE(data.EventDispIDs, nullptr);
  EXPECT_EQ((std::vector<DISPID>(data.EventDispIDs, data.EventDispIDs + 4)),
            (std::vector<DISPID>{1, 2, 3, 4}));
  EXPECT_EQ(data.FontCount, 0u);
  EXPECT_EQ(data.FontIDs, nullptr);
  EXPECT_EQ(data.PictureCount, 0u);
  EXPECT_EQ(data.PictureIDs, nullptr);
}

TEST_F(BindingTest, OneRecordForAllInstancesCountsThem) {
  TVornic2* first = MakeWrapper();
  // Taken with one wrapper alive and compared relatively, so instances made elsewhere do not
  // matter.
  const int before = first->ControlData().InstanceCount;
  TVornic2* second = MakeWrapper();
  EXPECT_EQ(&first->ControlData(), &second->ControlData());
  EXPECT_EQ(second->ControlData().InstanceCount, before + 1);
  delete second;
  EXPECT_EQ(first->ControlData().InstanceCount, before);
}

TEST_F(BindingTest, SetUpGivesSiteThenStateThenDispatchThenEvents) {
  const std::vector<std::uint8_t> state = {0x00, 0x03, 0x00, 0x00, 0x0B, 0x00, 0xFF, 0xFF};
  MakeWrapper(state);
  // The whole log is compared, so an added, missing or reordered host call fails the test.
  EXPECT_EQ(Script().HostLog,
            (Log{"QueryInterface IPersistStreamInit", "QueryInterface IOleObject", "SetClientSite",
                 "Load", "QueryInterface IDispatch", "QueryInterface IConnectionPointContainer",
                 "FindConnectionPoint events"}));
  EXPECT_EQ(Script().Loaded, state);
  EXPECT_EQ(Script().Advised(), 1);
  // Setting up is not an operation: the interface is not asked for yet.
  EXPECT_EQ(Script().VornicQueries, 0);
  EXPECT_TRUE(Script().Calls.empty());
}

TEST_F(BindingTest, WithoutStoredStateTheControlStartsFresh) {
  MakeWrapper();
  // Load and InitNew exclude each other: without stored state the control gets one InitNew and no
  // Load.
  EXPECT_EQ(std::count(Script().HostLog.begin(), Script().HostLog.end(), "InitNew"), 1);
  EXPECT_EQ(std::count(Script().HostLog.begin(), Script().HostLog.end(), "Load"), 0);
}

TEST_F(BindingTest, DestroyingTheWrapperReleasesTheControlWithoutClosingTheConnection) {
  TVornic2* wrapper = MakeWrapper();
  Script().Expect("Open", Ok());
  wrapper->Open();
  ASSERT_EQ(Script().Alive, 1);
  // Drops the set-up calls so that the last check covers the release alone. "OLE Close" there is
  // IOleObject's; closing the connection would add a Close to CallLog.
  Script().HostLog.clear();
  delete wrapper;
  EXPECT_EQ(Script().Alive, 0);
  EXPECT_EQ(Script().CallLog(), (Log{"Open"}));
  EXPECT_EQ(Script().HostLog, (Log{"OLE Close", "SetClientSite null"}));
}

TEST_F(BindingTest, AControlWithoutStreamPersistenceIsRefusedAtCreation) {
  // Set before creation, because the control is asked for IPersistStreamInit while the wrapper is
  // being made.
  Script().HasPersistence = false;
  try {
    CreateComponent<TVornic2>(owner);
    FAIL() << "the wrapper was created";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), E_NOINTERFACE);
    EXPECT_NE(e.Message().find("IPersistStreamInit"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Script().Alive, 0);
}

// ---- events

namespace {

struct Received {
  std::vector<std::string> events;
  TObject* sender = nullptr;
};

// The handlers hold received by reference, so it must outlive the last event fired at the wrapper.
// Each event adds one line, so order and content can be compared as text.
void Listen(TVornic2* wrapper, Received& received) {
  wrapper->OnData = [&received](TObject* sender, const WideString& data) {
    received.sender = sender;
    // The length is that of the wide string, not of the narrowed text: an h with an accented e
    // takes three UTF-8 bytes but shows (2).
    received.events.push_back("OnData " + data.ToAnsi() + " (" + std::to_string(data.Length()) +
                              ")");
  };
  wrapper->OnClose = [&received](TObject* sender) {
    received.sender = sender;
    received.events.push_back("OnClose");
  };
  wrapper->OnError = [&received](TObject* sender, int hr) {
    received.sender = sender;
    received.events.push_back("OnError " + std::to_string(hr));
  };
  wrapper->OnStatusChange = [&received](TObject* sender, VARIANT& states) {
    received.sender = sender;
    std::string line = "OnStatusChange";
    // Both bounds come from the array, so it need not start at 0; the 1 is the dimension.
    for (LONG i = VarArrayLowBound(states, 1); i <= VarArrayHighBound(states, 1); ++i) {
      line += " " + std::to_string(VarToInt(*VarArrayGet(states, i).Get()));
    }
    received.events.push_back(line);
  };
}

}  // namespace

TEST_F(BindingTest, EachEventReachesTheSlotOfItsDispId) {
  TVornic2* wrapper = MakeWrapper();
  Received received;
  Listen(wrapper, received);
  Variant states = StatusArray({7, 8});
  struct Case {
    DISPID id;
    std::vector<Variant> args;
    std::string expected;
  };
  std::vector<Case> cases;
  // Event 4 is sent twice, with the array itself here and through a VT_BYREF VARIANT in the last
  // case; the handler must see 7 8 both times.
  cases.push_back({4, {states}, "OnStatusChange 7 8"});
  cases.push_back({1, {TextArg(u"h\u00e9")}, "OnData h\xc3\xa9 (2)"});
  cases.push_back({3, {CodeArg(-2147467259)}, "OnError -2147467259"});
  cases.push_back({2, {}, "OnClose"});
  cases.push_back({4, {ByRef(states)}, "OnStatusChange 7 8"});
  for (Case& c : cases) {
    // Cleared so that a line or sender from the previous case cannot pass for this one.
    received.events.clear();
    received.sender = nullptr;
    EXPECT_EQ(Script().Fire(c.id, c.args), S_OK) << c.expected;
    EXPECT_EQ(received.events, (Log{c.expected}));
    EXPECT_EQ(received.sender, wrapper) << c.expected;
  }
  EXPECT_TRUE(presenter.Boxes.empty());
}

TEST_F(BindingTest, UnassignedSlotsAndUnknownEventsAreIgnored) {
  MakeWrapper();
  EXPECT_EQ(Script().Fire(VornicEventId::OnClose, {}), S_OK);
  EXPECT_EQ(Script().Fire(VornicEventId::OnData, {TextArg(u"AB")}), S_OK);
  // Id 5 is outside the four in the control data record, and the sink still has to return S_OK.
  EXPECT_EQ(Script().Fire(5, {CodeArg(1)}), S_OK);
  EXPECT_TRUE(presenter.Boxes.empty());
  EXPECT_TRUE(Script().Calls.empty());
}

TEST_F(BindingTest, AnErrorInsideAHandlerGoesToTheDefaultErrorBoxAndTheControlGetsSuccess) {
  TVornic2* wrapper = MakeWrapper();
  wrapper->OnError = [wrapper](TObject*, int hr) { wrapper->GetErrorText(hr); };
  // This failure makes GetErrorText throw inside the handler. The exception must stop at the sink:
  // the control gets S_OK, and the description becomes the text of the error box.
  Script().Expect("GetErrorText", Fails(E_FAIL, u"no text for that code", u"Vornic"));
  EXPECT_EQ(Script().Fire(VornicEventId::OnError, {CodeArg(42)}), S_OK);
  ASSERT_EQ(presenter.Boxes.size(), 1u);
  EXPECT_EQ(presenter.Boxes[0].Kind, mtError);
  EXPECT_EQ(presenter.Boxes[0].Title, application.Title());
  EXPECT_EQ(presenter.Boxes[0].Text, "no text for that code");
  EXPECT_EQ(Script().CallLog(), (Log{"GetErrorText(42)"}));
}

TEST_F(BindingTest, ArgumentsThatDoNotFitTheSlotGoToTheDefaultErrorBox) {
  TVornic2* wrapper = MakeWrapper();
  Received received;
  Listen(wrapper, received);
  // First a missing argument, then text that does not convert to a number. Neither reaches the
  // handler, and each gives one box.
  EXPECT_EQ(Script().Fire(VornicEventId::OnError, {}), S_OK);
  EXPECT_EQ(Script().Fire(VornicEventId::OnError, {TextArg(u"not a number")}), S_OK);
  EXPECT_TRUE(received.events.empty());
  EXPECT_EQ(presenter.Boxes.size(), 2u);
}

TEST_F(BindingTest, EventsFromAnotherThreadRunInTheWindowsApartment) {
  TVornic2* wrapper = MakeWrapper();
  Received received;
  Listen(wrapper, received);
  EXPECT_EQ(Script().FireFromThread(VornicEventId::OnData, {TextArg(u"AB")}), S_OK);
  // The S_OK above came before the handler ran; it runs when ProcessMessages empties the queue on
  // this thread.
  EXPECT_TRUE(received.events.empty()) << "ran on the device thread";
  application.ProcessMessages();
  EXPECT_EQ(received.events, (Log{"OnData AB (2)"}));

  // Has to stay in scope past ProcessMessages, because the event carries a pointer to it.
  Variant states = StatusArray({3});
  EXPECT_EQ(Script().FireFromThread(VornicEventId::OnStatusChange, {ByRef(states)}), S_OK);
  application.ProcessMessages();
  EXPECT_EQ(received.events, (Log{"OnData AB (2)", "OnStatusChange 3"}));
}

TEST_F(BindingTest, EventsPostedForAWrapperThatIsGoneAreDropped) {
  TVornic2* wrapper = MakeWrapper();
  Received received;
  Listen(wrapper, received);
  EXPECT_EQ(Script().FireFromThread(VornicEventId::OnData, {TextArg(u"late")}), S_OK);
  // The event is still queued when the wrapper goes. Pumping afterwards must not call the handler,
  // and the control must be gone by then.
  delete wrapper;
  application.ProcessMessages();
  EXPECT_TRUE(received.events.empty());
  EXPECT_EQ(Script().Alive, 0);
}

// ---- the scripted control itself: what nothing scripted fails the test

namespace {

TVornic2* gUnscripted = nullptr;

}  // namespace

TEST_F(BindingTest, TheScriptedControlFailsTheTestOnAnythingNotScripted) {
  gUnscripted = MakeWrapper();
  // EXPECT_NONFATAL_FAILURE wants exactly one non-fatal failure containing the given text, so a
  // wrong error code would add a second and fail the test. The exception is caught inside because
  // the wrapper turns the E_UNEXPECTED result into a throw.
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          gUnscripted->Open();
        } catch (const EOleException& e) {
          EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
        }
      },
      "a call of Open");
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          gUnscripted->Read(3, 4);
        } catch (const EOleException&) {
        }
      },
      "a call of Read(3, 4)");
  // Properties are read by DISPID, so the message has "get IsOpen" with a space; it fails because
  // no value was set.
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          gUnscripted->IsOpen();
        } catch (const EOleSysError&) {
        }
      },
      "get IsOpen");
  // AcceptPuts is false by default, so the put is refused, and the message shows the value that
  // was sent.
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          gUnscripted->SetDevice(u"COM2");
        } catch (const EOleSysError&) {
        }
      },
      "put Device = \"COM2\"");
  gUnscripted = nullptr;
}
