// The group " Open and Close the Device ": what each button asks the control, the boxes it
// shows, and the Open and Configuration buttons following the connection as the handlers
// see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

// As a signed HRESULT this is -2147220735, the number the log shows as the argument of
// GetErrorText. The set top bit is what makes it a failure.
constexpr HRESULT kPortBusy = static_cast<HRESULT>(0x80040301);

}  // namespace

TEST_F(WindowTest, OpenThatSucceedsDisablesOpenThenConfiguration) {
  TForm1& form = CreateWindow();
  std::vector<bool> seenDuringOpen;
  TOutcome opened = Ok();
  // Samples both buttons while the control is still inside Open. Checks made after the click alone
  // could not tell whether the handler disabled them before the call or only once it had
  // succeeded.
  opened.During = [&] {
    seenDuringOpen = {form.btnOpen->Enabled(), form.btnConfiguration->Enabled()};
  };
  Script().Expect("Open", opened);
  Click(form.btnOpen);
  EXPECT_EQ(Script().CallLog(), (Log{"Open"}));
  EXPECT_EQ(seenDuringOpen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(form.btnOpen->Enabled());
  EXPECT_FALSE(form.btnConfiguration->Enabled());
  // The form's property and the backend's record are checked apart, since a change kept in the
  // form but not passed on would leave the button on screen clickable.
  EXPECT_FALSE(backend.RecordOf(*form.btnOpen).Enabled);
  EXPECT_FALSE(backend.RecordOf(*form.btnConfiguration).Enabled);
  EXPECT_TRUE(form.btnClose->Enabled());
  EXPECT_TRUE(form.btnAbout->Enabled());
  ExpectBoxes({});
}

TEST_F(WindowTest, OpenThatFailsShowsTheControlsTextForTheCodeAndChangesNothing) {
  TForm1& form = CreateWindow();
  // The failure's own description differs on purpose from the text GetErrorText returns, so the
  // box below shows which of the two the window used.
  Script().Expect("Open", Fails(kPortBusy, u"description the window does not show"));
  Script().Expect("GetErrorText", ReturnsText(u"COM1 is in use by another program (\u00e9)"));
  Click(form.btnOpen);
  EXPECT_EQ(Script().CallLog(), (Log{"Open", "GetErrorText(-2147220735)"}));
  // The control's text is UTF-16 and the window's is UTF-8: the single unit 00E9 must arrive as
  // the two bytes C3 A9.
  ExpectBoxes({Warning("COM1 is in use by another program (\xc3\xa9)")});
  EXPECT_TRUE(form.btnOpen->Enabled());
  EXPECT_TRUE(form.btnConfiguration->Enabled());
}

TEST_F(WindowTest, AFailingGetErrorTextAfterAFailedOpenGoesToTheDefaultErrorBox) {
  TForm1& form = CreateWindow();
  Script().Expect("Open", Fails(kPortBusy));
  // Two failures are now pending, and the box must carry this second one's description. It is an
  // ErrorBox, not the Warning that shows a text the control supplied for its code.
  Script().Expect("GetErrorText", Fails(E_INVALIDARG, u"unknown error code"));
  Click(form.btnOpen);
  EXPECT_EQ(Script().CallLog(), (Log{"Open", "GetErrorText(-2147220735)"}));
  ExpectBoxes({ErrorBox("unknown error code")});
  EXPECT_TRUE(form.btnOpen->Enabled());
  EXPECT_TRUE(form.btnConfiguration->Enabled());
}

TEST_F(WindowTest, OpenFailingOtherwiseThanWithAControlErrorIsNotExplained) {
  TForm1& form = CreateWindow();
  // No Open is scripted because the click has to fail before any call reaches the control. The
  // call log therefore stays empty, and no GetErrorText follows.
  Script().HasVornic = false;
  Click(form.btnOpen);
  ExpectBoxes({ErrorBox("Interface not supported")});
  EXPECT_TRUE(Script().Calls.empty());
  EXPECT_TRUE(form.btnOpen->Enabled());
}

TEST_F(WindowTest, CloseIsCalledEvenWhenClosedAndEnablesBoth) {
  TForm1& form = CreateWindow();
  // Nothing opened the connection first, so both buttons start enabled and must stay so, while the
  // request still reaches the control.
  Script().Expect("Close", Ok());
  Click(form.btnClose);
  EXPECT_EQ(Script().CallLog(), (Log{"Close"}));
  EXPECT_TRUE(form.btnOpen->Enabled());
  EXPECT_TRUE(form.btnConfiguration->Enabled());
  ExpectBoxes({});
}

TEST_F(WindowTest, CloseThatFailsShowsTheControlsDescriptionAndKeepsTheButtons) {
  TForm1& form = CreateWindow();
  Script().Expect("Open", Ok());
  // Unlike a failed Open, a failed Close is shown with its own description, so the log holds no
  // GetErrorText. The buttons keep the disabled state the earlier Open gave them.
  Script().Expect("Close", Fails(E_FAIL, u"COM1: close failed: I/O error"));
  Click(form.btnOpen);
  Click(form.btnClose);
  EXPECT_EQ(Script().CallLog(), (Log{"Open", "Close"}));
  ExpectBoxes({ErrorBox("COM1: close failed: I/O error")});
  EXPECT_FALSE(form.btnOpen->Enabled());
  EXPECT_FALSE(form.btnConfiguration->Enabled());
}

// The state table of the two buttons, walked through a sequence of clicks.
TEST_F(WindowTest, OpenAndConfigurationFollowTheConnectionAsTheHandlersSeeIt) {
  TForm1& form = CreateWindow();
  struct Step {
    // A pointer to member lets the table be written without a form; it is resolved at the click
    // with form.*step.button.
    TButton* TForm1::*button;
    const char* operation;
    TOutcome outcome;
    bool enabled;  // btnOpen and btnConfiguration afterwards
  };
  // Each failure follows a success that set the opposite state from the one the failed call would
  // have set: step 4 fails to open and keeps the true of step 3, step 6 fails to close and keeps
  // the false of step 5. Step 7 then shows that a later Close still recovers. The order of the
  // rows matters.
  const Step steps[] = {
      {&TForm1::btnOpen, "Open", Ok(), false},
      {&TForm1::btnClose, "Close", Ok(), true},
      {&TForm1::btnClose, "Close", Ok(), true},
      {&TForm1::btnOpen, "Open", Fails(kPortBusy), true},
      {&TForm1::btnOpen, "Open", Ok(), false},
      {&TForm1::btnClose, "Close", Fails(E_FAIL, u"stuck"), false},
      {&TForm1::btnClose, "Close", Ok(), true},
  };
  // Step 4 fails with kPortBusy, after which the window asks for the text. Answering it here
  // leaves each step to script just its own operation.
  Script().Answer("GetErrorText", [](const TCall&) { return ReturnsText(u"busy"); });
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++index));
    // IsOpen would tell otherwise: the buttons do not ask it.
    Script().Expect(step.operation, step.outcome);
    Click(form.*step.button);
    EXPECT_EQ(form.btnOpen->Enabled(), step.enabled);
    EXPECT_EQ(form.btnConfiguration->Enabled(), step.enabled);
    EXPECT_TRUE(form.btnClose->Enabled());
    EXPECT_TRUE(form.btnAbout->Enabled());
  }
  EXPECT_TRUE(Script().AllUsed());
  for (const TCall& call : Script().Calls) {
    EXPECT_NE(call.Name, "get IsOpen");
  }
}

TEST_F(WindowTest, ConfigurationAndAboutCallTheControlsDialogs) {
  TForm1& form = CreateWindow();
  Script().Expect("Configure", Ok());
  Script().Expect("AboutBox", Ok());
  Click(form.btnConfiguration);
  Click(form.btnAbout);
  EXPECT_EQ(Script().CallLog(), (Log{"Configure", "AboutBox"}));
  ExpectBoxes({});
  EXPECT_TRUE(form.btnConfiguration->Enabled());
  EXPECT_TRUE(form.btnOpen->Enabled());
}

TEST_F(WindowTest, ConfigurationAndAboutFailuresGoToTheDefaultErrorBox) {
  TForm1& form = CreateWindow();
  // One failure has a description and the other has none, so the second box falls back to the
  // system's text for the code. The first failure must not keep the second click from working.
  Script().Expect("Configure", Fails(E_FAIL, u"cannot list the ports"));
  Script().Expect("AboutBox", Fails(E_OUTOFMEMORY));
  Click(form.btnConfiguration);
  Click(form.btnAbout);
  EXPECT_EQ(Script().CallLog(), (Log{"Configure", "AboutBox"}));
  ExpectBoxes({ErrorBox("cannot list the ports"), ErrorBox(HResultText(E_OUTOFMEMORY))});
}

TEST_F(WindowTest, CloseDoesNotReEnableStartListen) {
  TForm1& form = CreateWindow();
  // The StartListen handler reads IsOpen before it calls the control, as the log below shows, so
  // the control has to report an open connection; no click on Open is needed.
  SetOpen(true);
  Script().Expect("StartListen", Ok());
  Script().Expect("Close", Ok());
  Click(form.btnStartListen);
  // An assertion, because the check after Close means something only if the button was disabled
  // before it.
  ASSERT_FALSE(form.btnStartListen->Enabled());
  Click(form.btnClose);
  EXPECT_FALSE(form.btnStartListen->Enabled());
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "StartListen", "Close"}));
}
