// The group " Synchron Read and Write ": the fields' conversion before anything reaches the
// control, the order of calls, the boxes, and the error reactions of both handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

// Clicks Read and Write on a form whose control is scripted, then compares the logged calls and
// the boxes. Read converts its two fields first and then asks IsOpen, Read and GetReceivedBytes;
// Write asks IsOpen, Write and Device. They differ on errors: Read shows the control's text for
// the code, Write one fixed message, and an IsOpen that fails without an exception report goes to
// the default error box in both. Tables reuse one form and one script, so the call log is cleared
// where rows compare it, while values given with SetProperty stay for later rows.
constexpr HRESULT kTimedOut = static_cast<HRESULT>(0x80040305);

}  // namespace

TEST_F(WindowTest, ReadAsksForTheCountWithinTheTimeOutAndShowsWhatArrived) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("Read", ReturnsText(u"T=21.5\u00b0C"));
  Script().Expect("GetReceivedBytes", ReturnsNumber(9));
  Click(form.btnRead);
  // The time-out field is in seconds and the control takes milliseconds, so 5 becomes 5000.
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "Read(20, 5000)", "GetReceivedBytes"}));
  // The literal is split because C is a hex digit and would otherwise be read as part of the \xb0
  // escape. The text has 8 characters but 9 bytes in UTF-8, the count scripted above.
  ExpectBoxes(
      {Information("9 Bytes received: T=21.5\xc2\xb0"
                   "C")});
  EXPECT_EQ(form.eBytes->Text(), "20");
  EXPECT_EQ(form.eTimeout->Text(), "5");
}

TEST_F(WindowTest, ReadFieldsAsTheWholeNumberConversionTakesThem) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  struct Case {
    const char* bytes;
    const char* seconds;
    const char* read;
  };
  // Leading blanks, a sign and the hex prefixes $, 0x and X are accepted, and $FFFFFFFF wraps to
  // -1. Zero and negative values are passed on unchecked. 2147483 is the largest number of seconds
  // that works: times 1000 it is 2147483000, just below the 32-bit limit of 2147483647.
  const Case cases[] = {
      {"$14", "5", "Read(20, 5000)"},
      {" 20", "5", "Read(20, 5000)"},
      {"0x14", "X5", "Read(20, 5000)"},
      {"+20", "  5", "Read(20, 5000)"},
      {"20", "0", "Read(20, 0)"},
      {"20", "-1", "Read(20, -1000)"},
      {"0", "1", "Read(0, 1000)"},
      {"-3", "1", "Read(-3, 1000)"},
      {"$FFFFFFFF", "1", "Read(-1, 1000)"},
      {"2147483647", "2147483", "Read(2147483647, 2147483000)"},
      {"-2147483648", "-2147483", "Read(-2147483648, -2147483000)"},
  };
  Script().Answer("Read", [](const TCall&) { return ReturnsText(u""); });
  Script().Answer("GetReceivedBytes", [](const TCall&) { return ReturnsNumber(0); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " / " + c.seconds);
    Script().Calls.clear();
    form.eBytes->SetText(c.bytes);
    form.eTimeout->SetText(c.seconds);
    Click(form.btnRead);
    EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", c.read, "GetReceivedBytes"}));
    ExpectBoxes({Information("0 Bytes received: ")});
    // The fields keep what was typed, such as "$14", and are not rewritten as the converted
    // number.
    EXPECT_EQ(form.eBytes->Text(), c.bytes);
    EXPECT_EQ(form.eTimeout->Text(), c.seconds);
  }
}

TEST_F(WindowTest, BadFieldsNeverReachTheControl) {
  TForm1& form = CreateWindow();
  // IsOpen is not scripted: asking it would fail the test on its own.
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "5"},
      {"20", ""},
      {"", "5"},
      {"20 ", "5"},
      {"20", "5 "},
      {"2O", "5"},
      {"20.0", "5"},
      {"2147483648", "5"},
      {"-2147483649", "5"},
      {"$123456789", "5"},
      {"-$14", "5"},
      {"$", "5"},
      {"20", "+-5"},
      // The seconds fit in 32 bits, their milliseconds do not.
      {"20", "2147484"},
      {"20", "-2147484"},
      {"20", "$7FFFFFFF"},
      {"20", "2147483647"},
  };
  for (const auto& [bytes, seconds] : cases) {
    SCOPED_TRACE(std::string("'") + bytes + "' / '" + seconds + "'");
    form.eBytes->SetText(bytes);
    form.eTimeout->SetText(seconds);
    Click(form.btnRead);
    // Either field and either kind of error lead to the same warning.
    ExpectBoxes({Warning("Enter valid data (Bytes and Timeout)")});
    EXPECT_EQ(form.eBytes->Text(), bytes);
    EXPECT_EQ(form.eTimeout->Text(), seconds);
  }
  // The log is never cleared in the loop, so this one check covers all rows.
  EXPECT_TRUE(Script().Calls.empty());
}

TEST_F(WindowTest, ReadWhileClosedAsksOnlyIsOpen) {
  TForm1& form = CreateWindow();
  SetOpen(false);
  Click(form.btnRead);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen"}));
  // This text has a space before the exclamation mark, unlike the one Start Listen shows.
  ExpectBoxes({Warning("Open connection first !")});
}

TEST_F(WindowTest, ReadOfNothingShowsTheCountAndNothingAfterIt) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("Read", ReturnsText(u""));
  Script().Expect("GetReceivedBytes", ReturnsNumber(0));
  Click(form.btnRead);
  ExpectBoxes({Information("0 Bytes received: ")});
}

TEST_F(WindowTest, ReadShowsTheReceivedCountTheControlReports) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  // Bytes that are no text of their own arrive as one character each and show as such.
  Script().Expect("Read", ReturnsText(u"A\xDCFF\r\nB"));
  // Five bytes: A, the single byte FF, carriage return, line feed and B.
  Script().Expect("GetReceivedBytes", ReturnsNumber(5));
  Click(form.btnRead);
  ExpectBoxes({Information("5 Bytes received: A\xff\r\nB")});
}

TEST_F(WindowTest, ControlErrorsInReadShowTheControlsTextForTheirCode) {
  TForm1& form = CreateWindow();
  struct Case {
    const char* what;
    std::function<void(TVornicScript&)> script;
    Log calls;
  };
  // Each row fails one step later than the row before. The log must stop at the failing call and
  // then hold only the request for the error text, with kTimedOut as the signed number
  // -2147220731.
  const Case cases[] = {
      {"IsOpen reports an exception",
       [](TVornicScript& s) {
         // ExpectProperty replies to a single read, while SetProperty in the later rows gives a
         // lasting value.
         s.ExpectProperty(VornicDispId::IsOpen, PropertyException(kTimedOut, u"gone"));
       },
       {"get IsOpen", "GetErrorText(-2147220731)"}},
      {"Read fails",
       [](TVornicScript& s) {
         s.SetProperty(VornicDispId::IsOpen, Variant::FromBool(true));
         s.Expect("Read", Fails(kTimedOut, u"description not shown"));
       },
       {"get IsOpen", "Read(20, 5000)", "GetErrorText(-2147220731)"}},
      {"GetReceivedBytes fails",
       [](TVornicScript& s) {
         s.SetProperty(VornicDispId::IsOpen, Variant::FromBool(true));
         s.Expect("Read", ReturnsText(u"abc"));
         s.Expect("GetReceivedBytes", Fails(kTimedOut));
       },
       {"get IsOpen", "Read(20, 5000)", "GetReceivedBytes", "GetErrorText(-2147220731)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script().Calls.clear();
    c.script(Script());
    // The box must show this text; the descriptions given with the failures, "gone" and
    // "description not shown", must not appear.
    Script().Expect("GetErrorText", ReturnsText(u"no answer within 5 s"));
    Click(form.btnRead);
    EXPECT_EQ(Script().CallLog(), c.calls);
    ExpectBoxes({Warning("no answer within 5 s")});
  }
}

TEST_F(WindowTest, AFailingGetErrorTextInsideReadGoesToTheDefaultErrorBox) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().Expect("Read", Fails(kTimedOut));
  // This second failure happens while the first is being handled. It leaves Read's own handling,
  // so the default box shows it and the time-out is not mentioned.
  Script().Expect("GetErrorText", Fails(E_FAIL, u"the control is gone"));
  Click(form.btnRead);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "Read(20, 5000)", "GetErrorText(-2147220731)"}));
  ExpectBoxes({ErrorBox("the control is gone")});
}

TEST_F(WindowTest, AnIsOpenThatFailsWithoutAReportIsNotACodeToExplain) {
  TForm1& form = CreateWindow();
  // This is a plain failure code without exception details, so Read does not ask for an error text
  // and Write does not show its fixed message. One reply is needed for each click.
  Script().ExpectProperty(VornicDispId::IsOpen, PropertyFailure(DISP_E_MEMBERNOTFOUND));
  Click(form.btnRead);
  Script().ExpectProperty(VornicDispId::IsOpen, PropertyFailure(DISP_E_MEMBERNOTFOUND));
  Click(form.btnWrite);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "get IsOpen"}));
  ExpectBoxes(
      {ErrorBox(HResultText(DISP_E_MEMBERNOTFOUND)), ErrorBox(HResultText(DISP_E_MEMBERNOTFOUND))});
}

TEST_F(WindowTest, WriteSendsTheLineAndShowsWhereItWent) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().SetProperty(VornicDispId::Device, Variant::FromText(u"COM1"));
  Script().Expect("Write", ReturnsNumber(5));
  form.eWriteData->SetText("hello");
  Click(form.btnWrite);
  // The 2000 milliseconds are Write's own time-out and do not follow the time-out field, which
  // holds 5 seconds. Device is read only after the data has been sent.
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen", "Write(5, 2000, \"hello\")", "get Device"}));
  ExpectBoxes({Information("5 Bytes written to: COM1")});
  EXPECT_EQ(form.eWriteData->Text(), "hello");
}

TEST_F(WindowTest, WriteCountIsTheLengthOfThe8BitText) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().SetProperty(VornicDispId::Device, Variant::FromText(u"/dev/ttyUSB0"));
  struct Case {
    std::string text;
    std::u16string sent;
    LONG count;
  };
  // The count is the UTF-8 length, not the number of characters: the second text is 1+2+1+1+1+1+3
  // = 10 bytes for 7 characters. Outer blanks are sent as typed, and an empty line still leads to
  // a Write call with a count of 0.
  const Case cases[] = {
      {"", u"", 0},
      {"h\xc3\xa9llo \xe2\x82\xac", u"h\u00e9llo \u20ac", 10},
      {"\xf0\x9f\x98\x80", u"\U0001F600", 4},
      {" trailing ", u" trailing ", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Script().Calls.clear();
    Script().Expect("Write", ReturnsNumber(c.count));
    form.eWriteData->SetText(c.text);
    Click(form.btnWrite);
    // Asserted because the next line indexes the second call. The order is IsOpen, Write, Device.
    ASSERT_EQ(Script().Calls.size(), 3u);
    const TCall& write = Script().Calls[1];
    EXPECT_EQ(write.Name, "Write");
    EXPECT_EQ(write.Numbers, (std::vector<LONG>{c.count, 2000}));
    EXPECT_EQ(write.Text, c.sent);
    ExpectBoxes({Information(std::to_string(c.count) + " Bytes written to: /dev/ttyUSB0")});
  }
}

TEST_F(WindowTest, WriteShowsTheCountTheControlWrote) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().SetProperty(VornicDispId::Device, Variant::FromText(u"COM3"));
  // Fewer than the five characters sent: the box must show the count the control returned, not the
  // length of the text.
  Script().Expect("Write", ReturnsNumber(2));
  form.eWriteData->SetText("abcde");
  Click(form.btnWrite);
  ExpectBoxes({Information("2 Bytes written to: COM3")});
}

TEST_F(WindowTest, WriteWhileClosedSendsNothing) {
  TForm1& form = CreateWindow();
  SetOpen(false);
  form.eWriteData->SetText("hello");
  Click(form.btnWrite);
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen"}));
  ExpectBoxes({Warning("Open connection first !")});
}

TEST_F(WindowTest, AFailedWriteShowsOnlyTheFixedMessage) {
  TForm1& form = CreateWindow();
  form.eWriteData->SetText("x");
  struct Case {
    const char* what;
    std::function<void(TVornicScript&)> script;
    Log calls;
  };
  // The order of the rows matters: the second sets IsOpen to true for good, and the last two rely
  // on it. The last row fails after the data was written, and the message is still the same.
  const Case cases[] = {
      {"IsOpen reports an exception",
       [](TVornicScript& s) {
         s.ExpectProperty(VornicDispId::IsOpen, PropertyException(kTimedOut, u"gone"));
       },
       {"get IsOpen"}},
      {"Write fails",
       [](TVornicScript& s) {
         s.SetProperty(VornicDispId::IsOpen, Variant::FromBool(true));
         s.Expect("Write", Fails(kTimedOut, u"COM1: write timed out"));
       },
       {"get IsOpen", "Write(1, 2000, \"x\")"}},
      {"Write fails with another code",
       [](TVornicScript& s) { s.Expect("Write", Fails(E_FAIL)); },
       {"get IsOpen", "Write(1, 2000, \"x\")"}},
      {"Device reports an exception",
       [](TVornicScript& s) {
         s.Expect("Write", ReturnsNumber(1));
         s.ExpectProperty(VornicDispId::Device, PropertyException(E_FAIL, u"no name"));
       },
       {"get IsOpen", "Write(1, 2000, \"x\")", "get Device"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script().Calls.clear();
    c.script(Script());
    Click(form.btnWrite);
    // GetErrorText appears in none of the expected logs; Write does not look up a text for the
    // code, unlike Read.
    EXPECT_EQ(Script().CallLog(), c.calls);
    ExpectBoxes({Warning("Error: could not write to device")});
  }
}

TEST_F(WindowTest, ReadAndWriteChangeNoOtherWidget) {
  TForm1& form = CreateWindow();
  SetOpen(true);
  Script().SetProperty(VornicDispId::Device, Variant::FromText(u"COM1"));
  Script().Expect("Read", ReturnsText(u"x"));
  Script().Expect("GetReceivedBytes", ReturnsNumber(1));
  // A count of zero is no error: it still gives an information box, which makes the two boxes
  // counted at the end.
  Script().Expect("Write", ReturnsNumber(0));
  Click(form.btnRead);
  Click(form.btnWrite);
  EXPECT_EQ(form.meListenData->Text(), "");
  EXPECT_EQ(form.lbStatus->Count(), 0);
  for (TButton* button : {form.btnOpen, form.btnClose, form.btnConfiguration, form.btnAbout,
                          form.btnRead, form.btnWrite, form.btnStartListen, form.btnStopListen}) {
    EXPECT_TRUE(button->Enabled()) << button->Name();
  }
  EXPECT_EQ(presenter.Boxes.size(), 2u);
}
