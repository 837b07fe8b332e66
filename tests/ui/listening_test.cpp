// The group " Asynchron Mode (Events) " and the window's reactions to the control's events,
// which arrive through the apartment's queue as the real control delivers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/text.h"
#include "window_fixture.h"

namespace {

// Clicks the listening buttons and raises the control's events against a scripted control, then
// compares the calls it logged, the message boxes and the widgets. A delivered event is queued,
// run by the message loop, and its handler calls back into the script for a byte count or a text,
// so those answers must be set before the event goes out. Each ExpectBoxes call also uses up the
// boxes it compares, so a later call in the same test sees only newer ones. Some results are read
// twice, from the form's widget and from the backend's record of it, to show that both agree.
constexpr HRESULT kNotOpen = static_cast<HRESULT>(0x80040302);
constexpr char kSeparator[] = "- - - - - - - - -";

}  // namespace

class ListeningTest : public WindowTest {
 protected:
  // Raises an event the way the control does, then lets the loop run it.
  void Deliver(DISPID event, std::vector<Variant> args) {
    // A failed ASSERT returns from this helper only: the loop is then not run, but the calling
    // test goes on to its own checks.
    ASSERT_TRUE(Script().Post(event, std::move(args)));
    application.ProcessMessages();
  }
  void Data(std::u16string_view data) { Deliver(VornicEventId::OnData, {TextArg(data)}); }
  void Status(Variant states) { Deliver(VornicEventId::OnStatusChange, {std::move(states)}); }

  // The status texts the control gives: "status <code>".
  void AnswerStatusTexts() {
    // Answer serves any number of calls, while Expect queues one reply for one call. The code is
    // the call's first number, so -4 gives "status -4".
    Script().Answer("GetStatusText", [](const TCall& call) {
      return ReturnsText(u"status " + NarrowToWide(std::to_string(call.Numbers.at(0))));
    });
  }

  // Goes through the global Form1, so tests that do not keep the reference from CreateWindow can
  // use it too.
  std::vector<std::string> StatusLines() { return Form1->lbStatus->Items().ToVector(); }
};

TEST_F(ListeningTest, StartListenWhileClosedKeepsTheMemo) {
  TForm1& form = CreateWindow();
  form.meListenData->SetText("earlier data");
  SetOpen(false);
  Click(form.btnStartListen);
  // The log ends at IsOpen: the check comes before the memo is emptied and before StartListen,
  // which is why the earlier data survives.
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen"}));
  ExpectBoxes({Warning("Open connection first!")});
  EXPECT_EQ(form.meListenData->Text(), "earlier data");
  EXPECT_TRUE(form.btnStartListen->Enabled());
}

TEST_F(ListeningTest, StartListenEmptiesTheMemoBeforeTheControlIsAsked) {
  TForm1& form = CreateWindow();
  form.meListenData->SetText("earlier data");
  SetOpen(true);
  // The marker differs from the expected empty text, so the test also fails if StartListen never
  // runs the lambda.
  std::string memoDuringStart = "(not called)";
  bool enabledDuringStart = false;
  TOutcome started = Ok();
  // During runs while the control is handling the call, so it sees the window halfway through the
  // click. It captures locals by reference, which must outlive that click.
  started.During = [&] {
    memoDuringStart = form.meListenData->Text();
    enabledDuringStart = form.btnStartListen->Enabled();
  };
  Script().Expect("StartListen", started);
  Click(form.btnStartListen);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "StartListen"}));
  EXPECT_EQ(memoDuringStart, "");
  // The button is still enabled inside the call and is disabled only once StartListen has
  // succeeded. That order lets a failed start leave it usable.
  EXPECT_TRUE(enabledDuringStart);
  EXPECT_EQ(backend.RecordOf(*form.meListenData).Text, "");
  EXPECT_FALSE(form.btnStartListen->Enabled());
  EXPECT_FALSE(backend.RecordOf(*form.btnStartListen).Enabled);
  EXPECT_TRUE(form.btnStopListen->Enabled());
  ExpectBoxes({});
}

TEST_F(ListeningTest, StartListenThatFailsLeavesTheMemoClearedAndTheButtonEnabled) {
  TForm1& form = CreateWindow();
  form.meListenData->SetText("earlier data");
  SetOpen(true);
  // The memo is emptied before this call and is not restored when the call fails. The description
  // given here must not reach the box; the text comes from GetErrorText instead.
  Script().Expect("StartListen", Fails(kNotOpen, u"not shown"));
  Script().Expect("GetErrorText", ReturnsText(u"the connection is not open"));
  Click(form.btnStartListen);
  // The code is passed as a signed 32-bit number: 0x80040302 reads as -2147220734.
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "StartListen", "GetErrorText(-2147220734)"}));
  ExpectBoxes({Warning("the connection is not open")});
  EXPECT_EQ(form.meListenData->Text(), "");
  EXPECT_TRUE(form.btnStartListen->Enabled());
}

TEST_F(ListeningTest, StartListenWhoseIsOpenReportsAnExceptionKeepsTheMemo) {
  TForm1& form = CreateWindow();
  form.meListenData->SetText("earlier data");
  // Here the error comes one step earlier than a failing StartListen, before the memo is touched,
  // so its text stays while the box still gets the control's text for the code.
  Script().ExpectProperty(VornicDispId::IsOpen, PropertyException(kNotOpen, u"gone"));
  Script().Expect("GetErrorText", ReturnsText(u"the device is gone"));
  Click(form.btnStartListen);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "GetErrorText(-2147220734)"}));
  ExpectBoxes({Warning("the device is gone")});
  EXPECT_EQ(form.meListenData->Text(), "earlier data");
  EXPECT_TRUE(form.btnStartListen->Enabled());
}

TEST_F(ListeningTest, StopListenEnablesStartListenAndItsFailureKeepsTheState) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("StartListen", Ok());
  // The three StopListen replies are used in order, one for each click. This failure shows its own
  // description, and the log below has no GetErrorText call for it.
  Script().Expect("StopListen", Fails(E_FAIL, u"COM1: cannot stop"));
  Script().Expect("StopListen", Ok());
  Script().Expect("StopListen", Ok());
  Click(form.btnStartListen);
  Click(form.btnStopListen);
  ExpectBoxes({ErrorBox("COM1: cannot stop")});
  // A failed stop leaves the window as if it were still listening, so Start Listen stays disabled
  // until a stop succeeds.
  EXPECT_FALSE(form.btnStartListen->Enabled());
  Click(form.btnStopListen);
  EXPECT_TRUE(form.btnStartListen->Enabled());
  // Allowed while idle too: the control is asked all the same.
  Click(form.btnStopListen);
  EXPECT_TRUE(form.btnStartListen->Enabled());
  EXPECT_EQ(Script().CallLog(),
            (Log{"get IsOpen", "StartListen", "StopListen", "StopListen", "StopListen"}));
  ExpectBoxes({});
}

TEST_F(ListeningTest, TwoDataEventsRunOnInTheMemoWithASeparatorEach) {
  TForm1& form = CreateWindow();
  Script().Expect("GetReceivedBytes", ReturnsNumber(2));
  Script().Expect("GetReceivedBytes", ReturnsNumber(7));
  Data(u"AB");
  Data(u"CD");
  // The first number is what the control reports and the second is the length of the event's text,
  // hence 7/2 for "CD". Nothing separates the two pieces in the memo; the separators go to the
  // status list.
  EXPECT_EQ(form.meListenData->Text(), "(2/2) Bytes: AB(7/2) Bytes: CD");
  EXPECT_EQ(form.meListenData->Text().find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(StatusLines(), (Log{kSeparator, kSeparator}));
  EXPECT_EQ(Script().CallLog(), (Log{"GetReceivedBytes", "GetReceivedBytes"}));
  // The caret stands after the newest data.
  EXPECT_EQ(form.meListenData->SelStart(), static_cast<int>(form.meListenData->Text().size()));
  // Each piece is 15 characters long, so the caret stands at 30 with nothing selected, and the
  // backend's record must hold the same position.
  EXPECT_EQ(form.meListenData->SelLength(), 0);
  TPeerRecord& memo = backend.RecordOf(*form.meListenData);
  EXPECT_EQ(memo.Text, form.meListenData->Text());
  EXPECT_EQ(memo.SelStart, form.meListenData->Text().size());
  EXPECT_EQ(backend.RecordOf(*form.lbStatus).Items, (Log{kSeparator, kSeparator}));
  ExpectBoxes({});
}

TEST_F(ListeningTest, TheMemoIsOnlyAppendedTo) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("StartListen", Ok());
  Script().Answer("GetReceivedBytes", [](const TCall&) { return ReturnsNumber(3); });
  Click(form.btnStartListen);
  TPeerRecord& memo = backend.RecordOf(*form.meListenData);
  TPeerRecord& list = backend.RecordOf(*form.lbStatus);
  // The counts are taken after Start Listen has emptied the memo, so only writes made by the
  // events themselves can change them.
  const int setTexts = memo.CountOf("SetText");
  const int setItems = list.CountOf("SetItems");
  for (int i = 0; i < 50; ++i) {
    Data(u"abc");
  }
  // Setting the whole text again for each event would give the same final text, so only the call
  // counts can tell appending from rewriting.
  EXPECT_EQ(memo.CountOf("SetText"), setTexts);
  EXPECT_EQ(memo.CountOf("AppendText"), 50);
  EXPECT_EQ(list.CountOf("SetItems"), setItems);
  EXPECT_EQ(list.CountOf("AddItem"), 50);
  std::string expected;
  // One piece is 16 characters, so fifty events leave 800 characters and no line break.
  for (int i = 0; i < 50; ++i) {
    expected += "(3/3) Bytes: abc";
  }
  EXPECT_EQ(form.meListenData->Text(), expected);
  EXPECT_EQ(memo.Text, expected);
}

TEST_F(ListeningTest, DataKeepsItsOwnLineBreaksAndCountsUtf16Units) {
  TForm1& form = CreateWindow();
  struct Case {
    std::u16string data;
    LONG received;
    std::string shown;
  };
  // The second number counts UTF-16 units, not bytes or characters: two accented letters are 2
  // units and 4 bytes, and the one emoji is a surrogate pair, also 2 units and 4 bytes. Empty data
  // still adds its heading.
  const Case cases[] = {
      {u"line 1\r\nline 2\r\n", 16, "(16/16) Bytes: line 1\r\nline 2\r\n"},
      {u"", 0, "(0/0) Bytes: "},
      {u"\u00e9\u00e9", 4, "(4/2) Bytes: \xc3\xa9\xc3\xa9"},
      {u"\U0001F600", 4, "(4/2) Bytes: \xf0\x9f\x98\x80"},
      // A byte that did not decode comes back as that byte.
      {u"\xDCFE!", 2, "(2/2) Bytes: \xfe!"},
  };
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Script().Expect("GetReceivedBytes", ReturnsNumber(c.received));
    Data(c.data);
    // The memo is not emptied between cases, so the expected text grows along with it and each
    // check covers all earlier pieces as well.
    expected += c.shown;
    EXPECT_EQ(form.meListenData->Text(), expected);
  }
  // The text is exactly what joining the old text and the new piece in UTF-16 gives.
  EXPECT_EQ(WideToNarrow(NarrowToWide(expected)), expected);
  // One separator is added for each of the five events, the one with empty data included.
  EXPECT_EQ(form.lbStatus->Count(), 5);
}

TEST_F(ListeningTest, DataFromTheDeviceThreadWaitsForTheLoop) {
  TForm1& form = CreateWindow();
  Script().Expect("GetReceivedBytes", ReturnsNumber(2));
  // The call returns S_OK before the handler has run; the memo stays empty until the loop takes
  // the event from the queue.
  EXPECT_EQ(Script().FireFromThread(VornicEventId::OnData, {TextArg(u"AB")}), S_OK);
  EXPECT_EQ(form.meListenData->Text(), "");
  application.ProcessMessages();
  EXPECT_EQ(form.meListenData->Text(), "(2/2) Bytes: AB");
}

TEST_F(ListeningTest, AFailingGetReceivedBytesInADataEventGoesToTheDefaultErrorBox) {
  TForm1& form = CreateWindow();
  form.meListenData->SetText("kept");
  // The byte count is needed to build the heading, so a failure here stops the handler before the
  // memo or the list changes.
  Script().Expect("GetReceivedBytes", Fails(E_FAIL, u"COM1: the device is gone"));
  // Fire runs the handler at once and returns the event's result. S_OK shows that the handler's
  // error ends in the box and is not passed back to the control.
  EXPECT_EQ(Script().Fire(VornicEventId::OnData, {TextArg(u"AB")}), S_OK);
  ExpectBoxes({ErrorBox("COM1: the device is gone")});
  EXPECT_EQ(form.meListenData->Text(), "kept");
  EXPECT_EQ(form.lbStatus->Count(), 0);
}

TEST_F(ListeningTest, StatusArraysAddOneLinePerCodeInIndexOrder) {
  TForm1& form = CreateWindow();
  AnswerStatusTexts();
  // An empty array is valid input: no text is asked for and no box appears.
  Status(StatusArray({}));
  EXPECT_TRUE(StatusLines().empty());
  EXPECT_TRUE(Script().Calls.empty());

  Status(StatusArray({12, -4, 7}));
  EXPECT_EQ(StatusLines(), (Log{"status 12", "status -4", "status 7"}));
  EXPECT_EQ(Script().CallLog(),
            (Log{"GetStatusText(12)", "GetStatusText(-4)", "GetStatusText(7)"}));
  EXPECT_EQ(backend.RecordOf(*form.lbStatus).Items, StatusLines());
  ExpectBoxes({});
}

TEST_F(ListeningTest, StatusArraysOfOtherShapes) {
  CreateWindow();
  AnswerStatusTexts();
  // Kept in a local because ByRef refers to it; it must live until the loop has run the event.
  Variant held = StatusArray({1, 2});
  struct Case {
    const char* what;
    std::vector<Variant> args;
    Log lines;
  };
  // Elements are converted to whole numbers one by one: the text "4" gives 4, and true gives -1,
  // the automation value for true. With a lower bound of -1 the values 9, 10 and 11 sit at -1, 0
  // and 1, so a loop from 0 skips the 9.
  Case cases[] = {
      {"passed by reference", {ByRef(held)}, {"status 1", "status 2"}},
      {"of variants",
       {VariantArray({Variant::FromInt(3), Variant::FromText(u"4"), Variant::FromBool(true)})},
       {"status 3", "status 4", "status -1"}},
      {"starting below 0: the loop still starts at 0",
       {StatusArray({9, 10, 11}, -1)},
       {"status 10", "status 11"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form1->lbStatus->Items().Clear();
    Deliver(VornicEventId::OnStatusChange, c.args);
    EXPECT_EQ(StatusLines(), c.lines);
  }
  ExpectBoxes({});
}

TEST_F(ListeningTest, StatusArraysThatCannotBeReadGoToTheDefaultErrorBox) {
  CreateWindow();
  AnswerStatusTexts();
  struct Case {
    const char* what;
    Variant states;
    Log lines;  // added before the error
  };
  // Codes are read and shown one at a time, so in the last case 8 already has its line when "x"
  // fails to convert.
  Case cases[] = {
      // Index 0 is outside an array that starts at 1: no read outside it.
      {"starting above 0", StatusArray({5, 6, 7}, 1), {}},
      {"not an array", Variant::FromInt(5), {}},
      {"empty", Variant(), {}},
      {"an element that is no code",
       VariantArray({Variant::FromInt(8), Variant::FromText(u"x")}),
       {"status 8"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form1->lbStatus->Items().Clear();
    Script().Calls.clear();
    EXPECT_EQ(Script().Fire(VornicEventId::OnStatusChange, {c.states}), S_OK);
    EXPECT_EQ(StatusLines(), c.lines);
    // Only the number and kind of boxes are checked, not the wording. The size must be asserted
    // first because the next line indexes the box.
    ASSERT_EQ(presenter.Boxes.size(), 1u);
    EXPECT_EQ(presenter.Boxes[0].Kind, mtError);
    presenter.Clear();
  }
}

TEST_F(ListeningTest, AFailingGetStatusTextGoesToTheDefaultErrorBox) {
  CreateWindow();
  Script().Expect("GetStatusText", ReturnsText(u"first"));
  Script().Expect("GetStatusText", Fails(E_FAIL, u"no text for status 2"));
  // The failure at code 2 ends the loop: code 3 is never asked about, and the line already added
  // for code 1 stays.
  Status(StatusArray({1, 2, 3}));
  EXPECT_EQ(StatusLines(), (Log{"first"}));
  EXPECT_EQ(Script().CallLog(), (Log{"GetStatusText(1)", "GetStatusText(2)"}));
  ExpectBoxes({ErrorBox("no text for status 2")});
}

TEST_F(ListeningTest, AnErrorEventShowsTheControlsTextForItsCode) {
  TForm1& form = CreateWindow();
  Script().Expect("GetErrorText", ReturnsText(u"COM1 vanished (EIO)"));
  Deliver(VornicEventId::OnError, {CodeArg(-2147220734)});
  EXPECT_EQ(Script().CallLog(), (Log{"GetErrorText(-2147220734)"}));
  ExpectBoxes({Warning("COM1 vanished (EIO)")});
  EXPECT_TRUE(form.btnOpen->Enabled());

  // If the lookup of the text fails as well, that second error is shown by the default error box
  // in place of the warning.
  Script().Expect("GetErrorText", Fails(E_FAIL, u"no text"));
  Deliver(VornicEventId::OnError, {CodeArg(3)});
  ExpectBoxes({ErrorBox("no text")});
}

TEST_F(ListeningTest, ACloseEventChangesNothing) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("Open", Ok());
  Script().Expect("StartListen", Ok());
  Click(form.btnOpen);
  Click(form.btnStartListen);
  Script().Expect("GetReceivedBytes", ReturnsNumber(1));
  Data(u"x");
  Script().Calls.clear();
  const std::string memo = form.meListenData->Text();
  // The event is raised both ways, directly and through the queue, and neither may call the
  // control or show a box.
  EXPECT_EQ(Script().Fire(VornicEventId::OnClose, {}), S_OK);
  Deliver(VornicEventId::OnClose, {});
  EXPECT_TRUE(Script().Calls.empty());
  ExpectBoxes({});
  // These buttons were disabled by the Open and Start Listen clicks above, and the event does not
  // enable them again; TCPClosed does that.
  EXPECT_FALSE(form.btnOpen->Enabled());
  EXPECT_FALSE(form.btnConfiguration->Enabled());
  EXPECT_FALSE(form.btnStartListen->Enabled());
  EXPECT_EQ(form.meListenData->Text(), memo);
  EXPECT_EQ(form.lbStatus->Count(), 1);
}

TEST_F(ListeningTest, TCPClosedReEnablesTheButtonsAndSaysSo) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("Open", Ok());
  Script().Expect("StartListen", Ok());
  Click(form.btnOpen);
  Click(form.btnStartListen);
  Script().Calls.clear();
  bool enabledWhenShown = false;
  // Runs at the moment the box is shown, which proves the order: all three buttons are enabled
  // before the message appears, not after it is dismissed.
  presenter.OnMessageBox = [&](const TMessageBox&) {
    enabledWhenShown = form.btnStartListen->Enabled() && form.btnOpen->Enabled() &&
                       form.btnConfiguration->Enabled();
    return mrNone;
  };
  form.TCPClosed();
  EXPECT_TRUE(enabledWhenShown);
  EXPECT_TRUE(form.btnStartListen->Enabled());
  EXPECT_TRUE(form.btnOpen->Enabled());
  EXPECT_TRUE(form.btnConfiguration->Enabled());
  ExpectBoxes({Warning("Connection has been closed by the server...")});
  EXPECT_TRUE(Script().Calls.empty());
}
