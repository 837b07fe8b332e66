// The control's own user interface: the configuration dialog and the about box through the
// presenter, and the icon it shows when activated in place.
#include <gtest/gtest.h>

#include "com/ole.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "component/dialogs/config_dialog.h"
#include "component/dialogs/icon.h"
#include "component/vornic.h"
#include "fixtures.h"
#include "form_controls.h"
#include "texts/error.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

namespace connector {
namespace {

using test::Find;

// Tests the control's user interface without a screen: a recording presenter stands in for the
// user. Configure runs the OnShowModal callback with the form, the callback edits fields and
// clicks buttons, and the test then reads the result back through the control's getters or from
// the recorded Boxes and ModalForms. The dialog tests build TConfigDialog straight from settings
// and compare what Collect returns. The activation tests go through IOleObject, with a host form,
// without one, and with a client site that counts calls. Fixture members are built in declaration
// order and destroyed in reverse, so the apartment outlives the control.
class VornicUiTest : public ::testing::Test {
 protected:
  test::TApartmentScope apartment_;
  TRecordingPresenter presenter_;
  ComPtr<IVornic> control_ = test::CreateVornic();
};

TEST_F(VornicUiTest, AboutBoxShowsNameAndVersion) {
  ASSERT_EQ(control_->AboutBox(), S_OK);
  ASSERT_EQ(presenter_.Boxes.size(), 1u);
  const TMessageBox& box = presenter_.Boxes[0];
  EXPECT_EQ(box.Kind, mtInformation);
  EXPECT_NE(box.Title.find("Vornic connector control"), std::string::npos);
  BSTR version = nullptr;
  ASSERT_EQ(control_->GetVersion(&version), S_OK);
  // The expected text is built from the control's own answer, so a new version number needs no
  // change here.
  EXPECT_NE(box.Text.find("Version " + WideToNarrow(test::Text(version))), std::string::npos);
  EXPECT_TRUE(box.Buttons.Contains(mbOK));
}

TEST_F(VornicUiTest, ConfigureShowsEverySettingAndOkApplies) {
  std::vector<std::string> shown;
  // The callback runs inside Configure. It uses EXPECT and not ASSERT because ASSERT returns
  // without a value, which a lambda with a result cannot do.
  presenter_.OnShowModal = [&](TForm& form) {
    EXPECT_EQ(Find<TComboBox>(form, "cbDevice").Text(), "COM1");
    EXPECT_EQ(Find<TComboBox>(form, "cbBaud").Text(), "9600");
    // The field holds the escaped spelling, eight visible characters, and not the two bytes CR and
    // LF themselves.
    EXPECT_EQ(Find<TEdit>(form, "eDelimiter").Text(), "\\x0d\\x0a");
    // The list counts from 0 while the IOType property counts from 1, so the default type 3
    // appears as index 2.
    EXPECT_EQ(Find<TComboBox>(form, "cbIOType").ItemIndex(), 2);
    for (const char* name : {"cbIOType",
                             "cbxReconnect",
                             "cbDevice",
                             "cbBaud",
                             "cbData",
                             "cbStop",
                             "cbParity",
                             "eHost",
                             "eService",
                             "cbxXOnXOff",
                             "cbxRTSCTS",
                             "cbxDTRDSR",
                             "cbxDTRDefault",
                             "cbxRTSDefault",
                             "eNoOfBytes",
                             "eTimeout",
                             "cbxTimeoutInfinite",
                             "eDelimiter",
                             "cbxUseDelimiter",
                             "cbxIncludeDelimiter",
                             "cbxSendKeyStrokes",
                             "ePrefix",
                             "ePostfix"}) {
      // A missing name yields null; the loop goes on, so one run reports every field that is
      // absent.
      EXPECT_NE(form.FindComponent(name), nullptr) << name;
    }
    Find<TComboBox>(form, "cbDevice").SetText("/dev/serial/by-id/usb-typed");  // a typed path
    Find<TComboBox>(form, "cbBaud").SetText("115200");
    // Index 2 is the entry for even parity, which the getter below reads back as the letter E.
    Find<TComboBox>(form, "cbParity").SetItemIndex(2);
    Find<TCheckBox>(form, "cbxUseDelimiter").SetChecked(true);
    Find<TEdit>(form, "eNoOfBytes").SetText("16");
    Find<TButton>(form, "btnOK").Click();
    // The callback itself decides nothing: the outcome comes from the button clicked above.
    // CancelChangesNothing returns the same value and gets the opposite result.
    return mrNone;
  };
  ASSERT_EQ(control_->Configure(), S_OK);
  EXPECT_EQ(presenter_.ModalForms, std::vector<std::string>{"VornicConfigDialog"});
  BSTR text = nullptr;
  control_->get_Device(&text);
  EXPECT_EQ(test::Text(text), u"/dev/serial/by-id/usb-typed");
  control_->get_Baud(&text);
  EXPECT_EQ(test::Text(text), u"115200");
  control_->get_Parity(&text);
  EXPECT_EQ(test::Text(text), u"E");
  LONG n = 0;
  control_->get_NoOfBytes(&n);
  EXPECT_EQ(n, 16);
  VARIANT_BOOL use = 0;
  control_->get_UseDelimiter(&use);
  // VARIANT_TRUE is -1 and not 1, so the value is compared with the constant.
  EXPECT_EQ(use, VARIANT_TRUE);
}

TEST_F(VornicUiTest, OkRefusesABadValueAndKeepsTheDialogOpen) {
  // OK is clicked three times: the first two clicks each meet one bad field and add one box, the
  // third finds everything valid. The baud rate is repaired before the timeout is spoiled, so each
  // box has a single cause.
  presenter_.OnShowModal = [&](TForm& form) {
    Find<TComboBox>(form, "cbBaud").SetText("fast");
    Find<TButton>(form, "btnOK").Click();
    EXPECT_EQ(form.ModalResult(), mrNone);  // still open
    // Counted inside the callback, which shows that the box came up from the click and not when
    // Configure returned.
    EXPECT_EQ(presenter_.Boxes.size(), 1u);
    Find<TComboBox>(form, "cbBaud").SetText("4800");
    Find<TEdit>(form, "eTimeout").SetText("12x");
    Find<TButton>(form, "btnOK").Click();
    EXPECT_EQ(form.ModalResult(), mrNone);
    Find<TEdit>(form, "eTimeout").SetText("250");
    Find<TButton>(form, "btnOK").Click();
    return mrNone;
  };
  // The two refusals leave no trace in the result, because the last click succeeded.
  ASSERT_EQ(control_->Configure(), S_OK);
  ASSERT_EQ(presenter_.Boxes.size(), 2u);
  EXPECT_EQ(presenter_.Boxes[0].Kind, mtWarning);
  // Each box quotes the text as it was typed, so the user can tell which field is meant.
  EXPECT_NE(presenter_.Boxes[0].Text.find("'fast'"), std::string::npos);
  EXPECT_NE(presenter_.Boxes[1].Text.find("'12x'"), std::string::npos);
  BSTR text = nullptr;
  control_->get_Baud(&text);
  EXPECT_EQ(test::Text(text), u"4800");
  LONG timeout = 0;
  control_->get_Timeout(&timeout);
  EXPECT_EQ(timeout, 250);
}

TEST_F(VornicUiTest, DeviceTakesAPortOnAnotherMachine) {
  presenter_.OnShowModal = [&](TForm& form) {
    Find<TComboBox>(form, "cbDevice").SetText("rfc2217://lab-pi");  // no port
    Find<TButton>(form, "btnOK").Click();
    EXPECT_EQ(form.ModalResult(), mrNone);
    Find<TComboBox>(form, "cbDevice").SetText("rfc2217://lab-pi:2000");
    Find<TButton>(form, "btnOK").Click();
    return mrNone;
  };
  ASSERT_EQ(control_->Configure(), S_OK);
  ASSERT_EQ(presenter_.Boxes.size(), 1u);
  EXPECT_NE(presenter_.Boxes[0].Text.find("'rfc2217://lab-pi'"), std::string::npos)
      << presenter_.Boxes[0].Text;
  // Besides the refused value, the box has to show the form that would be accepted.
  EXPECT_NE(presenter_.Boxes[0].Text.find("rfc2217://host:port"), std::string::npos)
      << presenter_.Boxes[0].Text;
  BSTR text = nullptr;
  control_->get_Device(&text);
  EXPECT_EQ(test::Text(text), u"rfc2217://lab-pi:2000");
}

TEST_F(VornicUiTest, CancelChangesNothing) {
  presenter_.OnShowModal = [&](TForm& form) {
    Find<TComboBox>(form, "cbBaud").SetText("300");
    // Index 0 would be stored as type 1 if Cancel let it through; the getter below must still give
    // 3.
    Find<TComboBox>(form, "cbIOType").SetItemIndex(0);
    Find<TButton>(form, "btnCancel").Click();
    return mrNone;
  };
  ASSERT_EQ(control_->Configure(), S_OK);
  BSTR text = nullptr;
  control_->get_Baud(&text);
  EXPECT_EQ(test::Text(text), u"9600");
  LONG type = 0;
  control_->get_IOType(&type);
  EXPECT_EQ(type, 3);
}

TEST_F(VornicUiTest, ConfigureWhileOpenIsRefused) {
  // Open needs a device that exists, and the pseudo-terminal's slave path provides one.
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(control_->Configure(), ErrorCode(TErrorKind::NoSettingsWhileOpen));
  // The refusal has to come before any form is shown, not after the user has filled one in.
  EXPECT_TRUE(presenter_.ModalForms.empty());
}

TEST(ConfigDialogTest, OffersThePortsByWhatTheUserKnowsThemBy) {
  TRecordingBackend backend;
  TRecordingPresenter presenter;
  TSettings settings;
  // Each entry pairs the path a port is opened by with the label the list displays. The dialog
  // must translate from label to path when it collects.
  std::vector<TPortInfo> ports = {
      {"COM1", "COM1 = /dev/ttyUSB0 (FTDI FT232R USB UART, serial A1)"},
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "FTDI FT232R USB UART, serial A1 (ttyUSB0)"},
      {"/dev/ttyS0", "/dev/ttyS0 (serial8250)"}};
  TConfigDialog dialog(settings, ports);
  dialog.Form().Show();
  // Held by reference because the same combo box is used for the rest of the test, through its
  // items, its text and its backend peer.
  auto& device = Find<TComboBox>(dialog.Form(), "cbDevice");
  ASSERT_EQ(device.Items().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(device.Items().Get(i), ports[static_cast<std::size_t>(i)].label);
  }
  EXPECT_EQ(dialog.Collect(), settings);  // unchanged controls give the settings back
  // An entry picked from the list stands for the name its port is opened by, also when
  // its text reaches the field otherwise; a typed path is taken as it is.
  backend.RecordOf(device).Events->PeerItemSelected(1);
  // The field goes on showing the label while Collect returns the path: entry 1 reads as an FTDI
  // description but is stored as the by-id path.
  EXPECT_EQ(device.Text(), ports[1].label);
  EXPECT_EQ(dialog.Collect().device, NarrowToWide(ports[1].path));
  device.SetText(ports[0].label);
  // Here the label arrives as plain text with no selection event, so it has to be matched against
  // the list to give COM1.
  EXPECT_EQ(dialog.Collect().device, u"COM1");
  device.SetText("/dev/ttyUSB9");
  EXPECT_EQ(dialog.Collect().device, u"/dev/ttyUSB9");
}

// Whether a control can be edited: its own switch and every group around it.
bool Editable(const TControl& control) {
  // The walk starts at the control itself and ends above the topmost parent. Looking at the
  // control alone is not enough, since a child of a disabled group can still report itself
  // enabled.
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    if (!c->Enabled()) {
      return false;
    }
  }
  return true;
}

TEST(ConfigDialogTest, OnlyTheFieldsThatApplyCanBeEdited) {
  const std::vector<std::string> kSerial = {
      "cbDevice",   "cbBaud",    "cbData",    "cbStop",        "cbParity",
      "cbxXOnXOff", "cbxRTSCTS", "cbxDTRDSR", "cbxDTRDefault", "cbxRTSDefault"};
  // Labels are listed with their fields because they have to be greyed together.
  const std::vector<std::string> kTcp = {"eHost", "eService", "LabelHost", "LabelService"};
  const struct {
    const char* name;
    int type;  // the list's index: TCP client, TCP server, serial port
    std::vector<std::string> editable;
    std::vector<std::string> fixed;
  } cases[] = {
      {"TCP client", 0, kTcp, kSerial},
      {"TCP server", 1, kTcp, kSerial},
      {"serial port", 2, kSerial, kTcp},
  };
  TRecordingPresenter presenter;
  // One dialog serves every case, so fields must be enabled again after an earlier choice disabled
  // them, not just start out right. It works with an empty port list.
  TConfigDialog dialog(TSettings{}, {});
  TForm& form = dialog.Form();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the index from code has to refresh the enabled state, as no click or peer event
    // follows.
    Find<TComboBox>(form, "cbIOType").SetItemIndex(c.type);
    for (const std::string& name : c.editable) {
      // Looked up as TControl because the names mix combo boxes, check boxes, edits and labels.
      EXPECT_TRUE(Editable(Find<TControl>(form, name.c_str()))) << name;
    }
    for (const std::string& name : c.fixed) {
      EXPECT_FALSE(Editable(Find<TControl>(form, name.c_str()))) << name;
    }
    // What reception uses applies to every type.
    EXPECT_TRUE(Editable(Find<TControl>(form, "eNoOfBytes")));
    EXPECT_TRUE(Editable(Find<TControl>(form, "cbxSendKeyStrokes")));
  }
  // Fields that only a switch gives a use follow it.
  const struct {
    const char* box;
    // The box state in which the followers can be edited. It is false for cbxTimeoutInfinite,
    // whose timeout field has a use while the box is clear.
    bool checked;
    std::vector<std::string> follow;  // editable exactly while the box is checked
  } switches[] = {
      {"cbxUseDelimiter", true, {"eDelimiter", "cbxIncludeDelimiter"}},
      {"cbxSendKeyStrokes", true, {"ePrefix", "ePostfix", "LabelPrefix", "LabelPostfix"}},
      {"cbxTimeoutInfinite", false, {"eTimeout"}},
      {"cbxCapture", true, {"eCapturePath"}},
  };
  for (const auto& sw : switches) {
    // Both states are set in turn, so each follower is checked after the box is switched on and
    // again after it is switched off.
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(sw.box) + (on ? " on" : " off"));
      Find<TCheckBox>(form, sw.box).SetChecked(on);
      for (const std::string& name : sw.follow) {
        // For cbxTimeoutInfinite switched on, on == sw.checked is true == false, so eTimeout must
        // be locked; switched off, it is false == false and the field must be open.
        EXPECT_EQ(Editable(Find<TControl>(form, name.c_str())), on == sw.checked) << name;
      }
    }
  }
  // The values of fields that do not apply are kept as they were.
  TSettings tcp;
  // Type 1 is the TCP client, for which the baud field is disabled. 57600 differs from the default
  // 9600, so a value reset to its default would be noticed.
  tcp.ioType = 1;
  tcp.baud = u"57600";
  TConfigDialog other(tcp, {});
  EXPECT_EQ(other.Collect(), tcp);
}

TEST(ConfigDialogTest, EveryParityLetterRoundTrips) {
  // Each letter gets its own dialog, which turns it into a list index and Collect turns that back
  // into the letter.
  for (const char16_t* letter : {u"N", u"O", u"E", u"M", u"S"}) {
    TSettings s;
    s.parity = letter;
    TConfigDialog dialog(s, {});
    EXPECT_EQ(dialog.Collect().parity, letter);
  }
}

TEST_F(VornicUiTest, InPlaceActivationShowsTheIconInTheHostWidget) {
  TRecordingBackend backend;
  // The form is released through Free, as VCL objects are, and not by delete. Being declared after
  // the backend, it is destroyed while the backend still exists.
  std::unique_ptr<TForm, void (*)(TForm*)> host(new TForm(nullptr), [](TForm* f) { f->Free(); });
  host->SetName("HostForm");
  host->Show();
  // HandleNeeded creates the handle if there is none yet; DoVerb takes it as the parent to put the
  // icon in.
  HWND parent = host->HandleNeeded();
  ASSERT_NE(parent, nullptr);

  ComPtr<IOleObject> ole;
  ASSERT_EQ(control_.As(ole), S_OK);
  RECT where{10, 20, 42, 52};
  // Before activation there is nothing to move, so the call is refused instead of storing the
  // rectangle for later.
  EXPECT_EQ(ole->SetObjectRects(&where), OLE_E_NOTRUNNING);
  ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, parent, &where), S_OK);
  ASSERT_EQ(host->ControlCount(), 1);
  auto* image = dynamic_cast<TImage*>(host->Controls(0));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Picture(), ControlIcon());
  EXPECT_EQ(image->BoundsRect().Left, 10);
  EXPECT_EQ(image->BoundsRect().Top, 20);
  // RECT holds edges while BoundsRect holds a size, so the control has to convert: 42 - 10 = 32.
  EXPECT_EQ(image->BoundsRect().Width, 32);
  EXPECT_EQ(backend.RecordOf(*image).Picture, ControlIcon());  // the backend was told to draw it

  RECT moved{50, 60, 74, 84};
  ASSERT_EQ(ole->SetObjectRects(&moved), S_OK);
  // The same image is moved and resized, not replaced, so the pointer taken earlier still serves:
  // the left edge is 50 and the width 74 - 50 = 24.
  EXPECT_EQ(image->BoundsRect().Left, 50);
  EXPECT_EQ(image->BoundsRect().Width, 24);
  ASSERT_EQ(ole->DoVerb(OLEIVERB_HIDE, nullptr, parent, &moved), S_OK);
  // Hiding leaves the image in the host as an invisible child; the Close that follows is what
  // removes it, after which the pointer must not be used.
  EXPECT_FALSE(image->Visible());
  ASSERT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_EQ(host->ControlCount(), 0);
}

TEST_F(VornicUiTest, ActivationChecksItsArguments) {
  ComPtr<IOleObject> ole;
  ASSERT_EQ(control_.As(ole), S_OK);
  RECT where{0, 0, 32, 32};
  // Activation needs a rectangle even when no parent widget is given.
  EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, nullptr), OLE_E_INVALIDRECT);
  EXPECT_EQ(ole->DoVerb(42, nullptr, nullptr, &where), E_NOTIMPL);
  // Without widgets (a headless host) the control is active with nothing to draw into.
  EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, &where), S_OK);
  // Success here, against OLE_E_NOTRUNNING before activation, shows that being active decides, not
  // having an image.
  EXPECT_EQ(ole->SetObjectRects(&where), S_OK);
  // A handle that belongs to no widget must fail. Failure HRESULTs are negative, and the test
  // leaves the exact code open.
  EXPECT_LT(ole->DoVerb(OLEIVERB_SHOW, nullptr, reinterpret_cast<HWND>(0x1234), &where), 0);
  SIZEL size{100, 40};
  EXPECT_EQ(ole->SetExtent(DVASPECT_CONTENT, &size), S_OK);
  SIZEL back{};
  EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &back), S_OK);
  // The extent comes back exactly as set, with no rounding or fitting to the icon's size.
  EXPECT_EQ(back, size);
  DWORD misc = 0;
  EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
  // The flag asks a container to hand over its client site before it loads the object's state.
  EXPECT_NE(misc & OLEMISC_SETCLIENTSITEFIRST, 0u);
}

// A site that counts what the control asks of it.
class TCountingSite final : public TComObject<IOleClientSite> {
 public:
  int saves = 0;
  int shows = 0;
  HRESULT SaveObject() override {
    ++saves;
    return S_OK;
  }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override {
    // The control has no reason to ask for a moniker or a container here, so such a call fails
    // whichever test uses the site.
    ADD_FAILURE() << "GetMoniker";
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IOleContainer**) override {
    ADD_FAILURE() << "GetContainer";
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override {
    ++shows;
    return S_OK;
  }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return S_OK; }
};

TEST_F(VornicUiTest, ClientSiteIsKeptAndAskedToSaveWhenDirty) {
  ComPtr<IOleObject> ole;
  ASSERT_EQ(control_.As(ole), S_OK);
  ComPtr<TCountingSite> site = MakeObject<TCountingSite>();
  ASSERT_EQ(ole->SetClientSite(site.Get()), S_OK);
  ComPtr<IOleClientSite> back;
  ASSERT_EQ(ole->GetClientSite(back.Receive()), S_OK);
  EXPECT_EQ(back.Get(), site.Get());
  RECT where{0, 0, 32, 32};
  ASSERT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, &where), S_OK);
  // Showing the control asks the site once to make it visible, even with no widget to draw into.
  EXPECT_EQ(site->shows, 1);
  ASSERT_EQ(ole->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
  EXPECT_EQ(site->saves, 0);  // nothing changed
  // 2400 differs from the default 9600. The value has to change, as putting back the present one
  // may not count as a change.
  BString baud(u"2400");
  ASSERT_EQ(control_->put_Baud(baud.Get()), S_OK);
  // Close can be called again on the same object, and this time the changed setting makes it ask
  // the site to save.
  ASSERT_EQ(ole->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
  EXPECT_EQ(site->saves, 1);
  // Takes the site away again, so the control does not go on holding it.
  ASSERT_EQ(ole->SetClientSite(nullptr), S_OK);
}

TEST(VornicDirectTest, OpenWithoutApartmentIsRefusedClearly) {
  std::thread other([] {
    // Made without CoCreateInstance, on a thread with no apartment for its events.
    ComPtr<TVornic> control = MakeObject<TVornic>();
    HRESULT hr = control->Open();
    EXPECT_EQ(hr, ErrorCode(TErrorKind::NoApartment));
    BSTR text = nullptr;
    // The text is available even on this thread. A failed ASSERT would leave just the lambda, not
    // the test.
    ASSERT_EQ(control->GetErrorText(hr, &text), S_OK);
    EXPECT_NE(test::Text(text).find(u"user-interface thread"), std::u16string::npos);
  });
  // The thread must be joined before its object is destroyed, or the program would terminate.
  other.join();
}

TEST(IconTest, IsASmallPicture) {
  // This is the picture's own size. The activation test puts the same picture into a rectangle 32
  // wide, so the two need not match.
  EXPECT_EQ(ControlIcon().Width, 24);
  EXPECT_EQ(ControlIcon().Height, 24);
}

}  // namespace
}  // namespace connector
