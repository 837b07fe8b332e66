// The wrapper's operations: each reaches its slot with its arguments in order, the
// interface is queried once and kept, the counted copy goes on every path, and a failure
// becomes EOleException carrying what the control reported for that very call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "com/errorinfo.h"
#include "com/text.h"

namespace {

using Log = std::vector<std::string>;

// The literal does not fit a signed 32-bit HRESULT as a positive number. The cast keeps the bits
// and gives a negative value, which is what marks it as a failure.
constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004);

// One row of the operation table: the outcome is queued under the name, the call is made, then its
// result and the control's log are compared with the last two fields.
struct OperationCase {
  const char* name;                            // the operation as the control logs it
  TOutcome outcome;                            // how the control answers
  // Turning each result into text lets operations returning text, numbers or nothing share one
  // table. Those that return nothing give an empty string.
  std::function<std::string(TVornic2&)> call;  // what the wrapper returns, as text
  // The name followed by the arguments in the order the control received them, as in "Read(20,
  // 5000)", or the name alone where there are none. Two swapped arguments therefore show up as a
  // different text.
  std::string logged;
  std::string result;
};

// The rows include values that are easily damaged on the way. Accented text comes back as UTF-8,
// so U+00E9 reads as the bytes C3 A9. Negative arguments must arrive unchanged. The code
// 0x80040200 is logged as -2147220992, its value as a signed 32-bit number. GetReceivedBytes
// returns 2147483647, the largest such number.
std::vector<OperationCase> OperationCases() {
  return {
      {"AboutBox", Ok(),
       [](TVornic2& v) {
         v.AboutBox();
         return std::string();
       },
       "AboutBox", ""},
      {"Open", Ok(),
       [](TVornic2& v) {
         v.Open();
         return std::string();
       },
       "Open", ""},
      {"Close", Ok(),
       [](TVornic2& v) {
         v.Close();
         return std::string();
       },
       "Close", ""},
      {"StartListen", Ok(),
       [](TVornic2& v) {
         v.StartListen();
         return std::string();
       },
       "StartListen", ""},
      {"StopListen", Ok(),
       [](TVornic2& v) {
         v.StopListen();
         return std::string();
       },
       "StopListen", ""},
      {"Configure", Ok(),
       [](TVornic2& v) {
         v.Configure();
         return std::string();
       },
       "Configure", ""},
      {"Read", ReturnsText(u"\u00e9t\u00e9\r\n"),
       [](TVornic2& v) { return v.Read(20, 5000).ToAnsi(); }, "Read(20, 5000)",
       "\xc3\xa9t\xc3\xa9\r\n"},
      {"Read", ReturnsText(u""), [](TVornic2& v) { return v.Read(-1, -1000).ToAnsi(); },
       "Read(-1, -1000)", ""},
      {"Write", ReturnsNumber(4),
       [](TVornic2& v) { return std::to_string(v.Write(5, 2000, WideString(u"h\u00e9ll"))); },
       "Write(5, 2000, \"h\xc3\xa9ll\")", "4"},
      {"GetStatusText", ReturnsText(u"line up"),
       [](TVornic2& v) { return v.GetStatusText(-7).ToAnsi(); }, "GetStatusText(-7)", "line up"},
      {"GetErrorText", ReturnsText(u"busy"),
       [](TVornic2& v) { return v.GetErrorText(static_cast<int>(0x80040200)).ToAnsi(); },
       "GetErrorText(-2147220992)", "busy"},
      {"GetReceivedBytes", ReturnsNumber(2147483647),
       [](TVornic2& v) { return std::to_string(v.GetReceivedBytes()); }, "GetReceivedBytes",
       "2147483647"},
  };
}

}  // namespace

TEST_F(BindingTest, EachOperationReachesItsSlotWithItsArguments) {
  TVornic2* wrapper = MakeWrapper();
  for (OperationCase& c : OperationCases()) {
    // The log is emptied for each row, because the comparison below expects one entry; otherwise
    // the second row would still find AboutBox in front of its own.
    Script().Calls.clear();
    Script().Expect(c.name, c.outcome);
    EXPECT_EQ(c.call(*wrapper), c.result) << c.logged;
    // Comparing the whole log also catches an extra call that the wrapper might make besides the
    // expected one.
    EXPECT_EQ(Script().CallLog(), (Log{c.logged}));
  }
  // An outcome left in the queue would mean that some operation did not reach the control under
  // its scripted name.
  EXPECT_TRUE(Script().AllUsed());
}

// The emoji lies outside the 16-bit range and takes a surrogate pair, so the text is four UTF-16
// units: two for the pair and two letters. The raw text is compared because the log shows text as
// UTF-8, which would hide the units.
TEST_F(BindingTest, WriteHandsTheTextOverAsUtf16) {
  TVornic2* wrapper = MakeWrapper();
  Script().Expect("Write", ReturnsNumber(0));
  wrapper->Write(6, 2000, WideString(u"\U0001F600ok"));
  // This has to be an ASSERT: the next line indexes the first call and would read past an empty
  // list.
  ASSERT_EQ(Script().Calls.size(), 1u);
  EXPECT_EQ(Script().Calls[0].Text, u"\U0001F600ok");
}

TEST_F(BindingTest, SuccessCodesOtherThanZeroAreNoFailure) {
  TVornic2* wrapper = MakeWrapper();
  TOutcome partly = ReturnsText(u"ab");
  // S_FALSE is 1, so failure has to be judged by the sign of the code and not by comparison with
  // S_OK. The text delivered with it must still reach the caller.
  partly.Result = S_FALSE;
  Script().Expect("Read", partly);
  EXPECT_EQ(wrapper->Read(5, 10).ToAnsi(), "ab");
}

TEST_F(BindingTest, TheFirstOperationQueriesTheInterfaceAndLaterOnesReuseIt) {
  TVornic2* wrapper = MakeWrapper();
  // Creating the wrapper and calling Loaded do not ask for IVornic; the count moves only with the
  // first operation.
  EXPECT_EQ(Script().VornicQueries, 0);
  Script().Expect("Open", Ok());
  wrapper->Open();
  EXPECT_EQ(Script().VornicQueries, 1);
  IVornic* cached = wrapper->DefaultInterface();
  Script().Expect("GetReceivedBytes", ReturnsNumber(1));
  // Outcomes queued for one operation are used in order, so the first Close fails and the second
  // succeeds. The failure sits in the middle to show that a failed call does not make the wrapper
  // drop its interface and query again.
  Script().Expect("Close", Fails(E_FAIL));
  Script().Expect("Close", Ok());
  wrapper->GetReceivedBytes();
  EXPECT_THROW(wrapper->Close(), EOleException);
  wrapper->Close();
  // Four operations have run since the count was 0, and only Open added to it.
  EXPECT_EQ(Script().VornicQueries, 1);
  EXPECT_EQ(wrapper->DefaultInterface(), cached);
}

TEST_F(BindingTest, AReadPropertyBeforeAnyOperationGoesThroughDispatchOnly) {
  TVornic2* wrapper = MakeWrapper();
  Script().SetProperty(VornicDispId::IsOpen, Variant::FromBool(true));
  EXPECT_TRUE(wrapper->IsOpen());
  EXPECT_EQ(Script().CallLog(), (Log{"get IsOpen"}));
  // A property access must not fetch IVornic as a side effect, since properties have to work on a
  // control that lacks it.
  EXPECT_EQ(Script().VornicQueries, 0);
}

TEST_F(BindingTest, TheCountedCopyIsHeldForTheCallAndReleasedOnEveryPath) {
  TVornic2* wrapper = MakeWrapper();
  Script().Expect("Open", Ok());
  wrapper->Open();  // caches the interface: one reference for good
  // The baseline is taken after the first operation because the cached interface adds a lasting
  // reference. Counts are then compared relative to it, whatever else holds the control.
  const ULONG settled = Script().Refs();

  Script().Expect("Open", Ok());
  Script().Expect("Read", Fails(E_FAIL, u"timed out", u"Vornic"));
  Script().Expect("Write", Fails(static_cast<HRESULT>(0x80040201)));
  Script().Expect("GetErrorText", Fails(E_INVALIDARG));
  wrapper->Open();
  EXPECT_EQ(Script().Refs(), settled);
  EXPECT_THROW(wrapper->Read(1, 1), EOleException);
  // The exception leaves the wrapper's method early, so the copy has to be released during
  // unwinding; a release placed after the error check would be skipped and the count would stay
  // one too high.
  EXPECT_EQ(Script().Refs(), settled);
  EXPECT_THROW(wrapper->Write(1, 1, WideString(u"x")), EOleException);
  EXPECT_EQ(Script().Refs(), settled);
  EXPECT_THROW(wrapper->GetErrorText(3), EOleException);
  EXPECT_EQ(Script().Refs(), settled);
  ASSERT_EQ(Script().Calls.size(), 5u);
  // The loop starts at 1 because the first Open ran before the baseline was taken.
  for (std::size_t i = 1; i < Script().Calls.size(); ++i) {
    // The control notes its count while the call is running. The additional reference keeps it
    // alive even if code run during the call makes the wrapper let go of its cached one.
    EXPECT_EQ(Script().Calls[i].Refs, settled + 1) << Script().Calls[i].Show();
  }
}

TEST_F(BindingTest, ANegativeCodeBecomesEOleExceptionWithTheControlsReport) {
  TVornic2* wrapper = MakeWrapper();
  const HRESULT code = static_cast<HRESULT>(0x800A0102);
  TErrorReport report = Report(u"COM1: the port is in use", u"Vornic.Connector");
  // The help fields are filled in separately so that each of the five parts of the failure has its
  // own value and none can pass by being empty or zero.
  report.HelpFile = u"vornic.hlp";
  report.HelpContext = 17;
  Script().Expect("Open", Fails(code, report));
  try {
    wrapper->Open();
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
    FAIL() << "Open did not raise";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Description(), "COM1: the port is in use");
    // With a description present, the message is that description; without one it falls back to
    // the text of the code, as the next test expects.
    EXPECT_EQ(e.Message(), "COM1: the port is in use");
    EXPECT_EQ(e.Source(), "Vornic.Connector");
    EXPECT_EQ(e.HelpFile(), "vornic.hlp");
    EXPECT_EQ(e.HelpContext(), 17);
  }
}

TEST_F(BindingTest, WithoutAReportTheFieldsAreEmpty) {
  TVornic2* wrapper = MakeWrapper();
  Script().Expect("StartListen", Fails(E_FAIL));
  try {
    wrapper->StartListen();
    FAIL() << "StartListen did not raise";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), E_FAIL);
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.Source(), "");
    EXPECT_EQ(e.HelpFile(), "");
    EXPECT_EQ(e.HelpContext(), 0);
    // The exception still has a readable message although the control said nothing, while
    // Description stays empty so that a caller can tell the two cases apart.
    EXPECT_EQ(e.Message(), HResultText(E_FAIL));
  }
}

TEST_F(BindingTest, NoStaleReportLeaksIntoALaterFailure) {
  TVornic2* wrapper = MakeWrapper();
  // A control that leaves a report behind although the call succeeded...
  TOutcome succeededWithReport = Ok();
  // The call succeeds and so raises nothing, which means nobody collects this report before the
  // next operation.
  succeededWithReport.Error = Report(u"stale from Open");
  Script().Expect("Open", succeededWithReport);
  wrapper->Open();
  // ...and one left on the thread by someone else altogether.
  SetErrorInfoText(E_FAIL, std::u16string_view(u"elsewhere"), std::u16string_view(u"not ours"));
  // Error information is kept per thread, and the foreign text was set after Open had returned.
  // Clearing up after a successful call is therefore not enough: Configure's failure must not pick
  // up what was there before it began.
  Script().Expect("Configure", Fails(kAborted));
  try {
    wrapper->Configure();
    FAIL() << "Configure did not raise";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), kAborted);
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.Source(), "");
  }
}

TEST_F(BindingTest, AReportIsTakenOnceAndNotSeenByTheNextFailure) {
  TVornic2* wrapper = MakeWrapper();
  Script().Expect("Close", Fails(E_FAIL, u"first", u"Vornic"));
  // Both failures carry E_FAIL, so only the description can show whether the first report was used
  // again.
  Script().Expect("Close", Fails(E_FAIL));
  EXPECT_THROW(wrapper->Close(), EOleException);
  try {
    wrapper->Close();
    FAIL() << "Close did not raise";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Description(), "");
  }
}

TEST_F(BindingTest, AControlWithoutTheInterfaceFailsEveryOperationWithInterfaceNotSupported) {
  // The control now refuses IVornic but still offers IDispatch, so the wrapper can be created and
  // finished as usual.
  Script().HasVornic = false;
  TVornic2* wrapper = MakeWrapper();
  const std::function<void()> operations[] = {
      [&] { wrapper->AboutBox(); },
      [&] { wrapper->Open(); },
      [&] { wrapper->Close(); },
      [&] { wrapper->StartListen(); },
      [&] { wrapper->StopListen(); },
      [&] { wrapper->Configure(); },
      [&] { wrapper->Read(1, 1); },
      [&] { wrapper->Write(1, 1, WideString(u"a")); },
      [&] { wrapper->GetStatusText(1); },
      [&] { wrapper->GetErrorText(1); },
      [&] { wrapper->GetReceivedBytes(); },
  };
  for (const auto& operation : operations) {
    try {
      operation();
      // ADD_FAILURE lets the loop go on, so the remaining operations are still tried and the query
      // count below stays meaningful.
      ADD_FAILURE() << "an operation went through";
    } catch (const EIntfCastError& e) {
      EXPECT_EQ(e.Message(), "Interface not supported");
    }
  }
  // Asked each time, never cached as missing, and nothing reached the control.
  EXPECT_EQ(Script().VornicQueries, 11);
  EXPECT_TRUE(Script().Calls.empty());
  // The properties still work through IDispatch.
  Script().SetProperty(VornicDispId::Device, Variant::FromText(u"COM1"));
  // This is why a missing IVornic must be reported by the operation that needs it and not when the
  // wrapper is created.
  EXPECT_EQ(wrapper->Device().ToAnsi(), "COM1");
}
