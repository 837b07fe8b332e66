// Properties and methods through IDispatch, by name and by member number.
#include <gtest/gtest.h>

#include "com/text.h"
#include "com_fixtures.h"
#include "component/vornic.h"
#include "fixtures.h"
#include "texts/error.h"

namespace connector {
namespace {

// Exercises the control the way a script does: names become member numbers through GetIDsOfNames,
// and Invoke then gets, puts or calls with VARIANT arguments. The tests cover the fixed numbers,
// defaults, conversions, and the two kinds of failure: mistakes in the call itself, returned as
// DISP_E codes, and values or calls the control refuses, returned as exceptions with its own code
// and text. Some checks go through the IVornic interface directly, to show that both routes reach
// the same state. The dispatch pointer is borrowed from control_, adds no reference, and has to be
// declared after it.
class VornicDispatchTest : public ::testing::Test {
 protected:
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  IDispatch* dispatch_ = control_.Get();
};

TEST_F(VornicDispatchTest, EveryPropertyHasItsContractNumber) {
  // Clients may store these numbers and call without looking up the name, so a property must keep
  // its number. The gaps in the sequence are part of the contract too.
  const struct {
    const char16_t* name;
    DISPID id;
  } properties[] = {
      {u"IOType", 1},
      {u"Device", 2},
      {u"Baud", 3},
      {u"Data", 4},
      {u"Stop", 5},
      {u"Parity", 6},
      {u"Host", 8},
      {u"Service", 9},
      {u"XOnXOff", 17},
      {u"RTSCTS", 18},
      {u"DTRDSR", 19},
      {u"NoOfBytes", 20},
      {u"Timeout", 21},
      {u"Timeout_Infinite", 22},
      {u"Delimiter", 23},
      {u"UseDelimiter", 24},
      {u"IncludeDelimiter", 26},
      {u"SendKeyStrokes", 28},
      {u"Prefix", 31},
      {u"Postfix", 32},
      {u"IsOpen", 34},
      {u"DTRDefault", 42},
      {u"RTSDefault", 43},
  };
  for (const auto& p : properties) {
    EXPECT_EQ(test::IdOf(dispatch_, p.name), p.id) << WideToNarrow(p.name);
  }
  EXPECT_EQ(test::IdOf(dispatch_, u"isopen"), 34);  // names ignore case
  DISPID id = 0;
  // GetIDsOfNames takes pointers to non-const characters, hence the cast on the literal.
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Speed")};
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // The id started at 0, so this shows that the failed lookup wrote to it.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(VornicDispatchTest, FreshControlReadsBackItsDefaults) {
  EXPECT_EQ(test::GetProperty(dispatch_, u"IOType").Get()->lVal, 3);
  Variant device = test::GetProperty(dispatch_, u"Device");
  // The type is asserted first because reading bstrVal from a VARIANT of another type would
  // misread the union.
  ASSERT_EQ(device.Type(), VT_BSTR);
  EXPECT_EQ(BstrView(device.Get()->bstrVal), u"COM1");
  // The temporary Variant lives to the end of the full expression, so the view into its string is
  // still valid during the comparison.
  EXPECT_EQ(BstrView(test::GetProperty(dispatch_, u"Delimiter").Get()->bstrVal), u"\\x0d\\x0a");
  Variant open = test::GetProperty(dispatch_, u"IsOpen");
  ASSERT_EQ(open.Type(), VT_BOOL);
  EXPECT_EQ(open.Get()->boolVal, VARIANT_FALSE);
  EXPECT_EQ(test::GetProperty(dispatch_, u"NoOfBytes").Get()->lVal, 100);
}

TEST_F(VornicDispatchTest, PutsAreConvertedAndReadBack) {
  // Baud is a text property, so the number 115200 is turned into a string; NoOfBytes below goes
  // the other way, from "12" to 12.
  EXPECT_EQ(test::PutProperty(dispatch_, u"Baud", Variant::FromInt(115200)), S_OK);
  EXPECT_EQ(BstrView(test::GetProperty(dispatch_, u"Baud").Get()->bstrVal), u"115200");
  EXPECT_EQ(test::PutProperty(dispatch_, u"NoOfBytes", Variant::FromText(u"12")), S_OK);
  EXPECT_EQ(test::GetProperty(dispatch_, u"NoOfBytes").Get()->lVal, 12);
  EXPECT_EQ(test::PutProperty(dispatch_, u"UseDelimiter", Variant::FromInt(1)), S_OK);
  // Any non-zero number means true, and it is normalised: 1 goes in and VARIANT_TRUE, which is -1,
  // comes out.
  EXPECT_EQ(test::GetProperty(dispatch_, u"UseDelimiter").Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(test::PutProperty(dispatch_, u"RTSDefault", Variant::FromBool(true)), S_OK);
  VARIANT_BOOL rts = 0;
  // Read through the typed interface after a put through Invoke, so both have to share one
  // setting.
  EXPECT_EQ(control_->get_RTSDefault(&rts), S_OK);
  EXPECT_EQ(rts, VARIANT_TRUE);
}

TEST_F(VornicDispatchTest, RefusedValuesComeBackAsExceptionsWithTheirText) {
  // Each case has a value of a usable type but outside what the property accepts, and a piece of
  // text that its message must contain. For example 70000 is a valid number but above the highest
  // port, 65535.
  const struct {
    const char16_t* name;
    Variant value;
    TErrorKind kind;
    const char16_t* expected;
  } cases[] = {
      {u"Baud", Variant::FromText(u"fast"), TErrorKind::BadBaud, u"'fast'"},
      {u"Data", Variant::FromText(u"9"), TErrorKind::BadData, u"5, 6, 7 or 8"},
      {u"Stop", Variant::FromText(u"3"), TErrorKind::BadStop, u"1.5"},
      {u"Parity", Variant::FromText(u"Q"), TErrorKind::BadParity, u"mark"},
      {u"IOType", Variant::FromInt(7), TErrorKind::BadIOType, u"TCP server"},
      {u"Service", Variant::FromText(u"70000"), TErrorKind::BadService, u"65535"},
      {u"Delimiter", Variant::FromText(u"\\x0"), TErrorKind::BadDelimiter, u"two hex digits"},
      {u"NoOfBytes", Variant::FromInt(0), TErrorKind::BadNoOfBytes, u"1048576"},
      {u"Timeout", Variant::FromInt(-5), TErrorKind::BadTimeout, u"0 or more"},
      {u"Device", Variant::FromText(u"ttyUSB0"), TErrorKind::BadDevice, u"/dev/ttyUSB0"},
  };
  for (const auto& c : cases) {
    // Taken before the put so that the end of the loop can prove the refused value left no trace.
    Variant before = test::GetProperty(dispatch_, c.name);
    EXCEPINFO info{};
    // The general code just says that details are in EXCEPINFO; the control's own error is in
    // scode.
    EXPECT_EQ(test::PutProperty(dispatch_, c.name, c.value, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, ErrorCode(c.kind));
    // Copied into a string of its own, so it does not depend on the BSTR that is released below.
    std::u16string description(BstrView(info.bstrDescription));
    EXPECT_NE(description.find(c.expected), std::u16string::npos) << WideToNarrow(description);
    EXPECT_EQ(BstrView(info.bstrSource), u"Vornic connector");
    // Frees the strings that Invoke placed in the structure, so it has to follow the last use of
    // them.
    ClearExcepInfo(&info);
    Variant after = test::GetProperty(dispatch_, c.name);
    Variant same;
    // Both values are converted to text so that numeric and string properties can be compared in
    // one way; NoOfBytes 100, for instance, becomes "100".
    EXPECT_EQ(VariantChangeType(same.Get(), after.Get(), 0, VT_BSTR), S_OK);
    Variant was;
    EXPECT_EQ(VariantChangeType(was.Get(), before.Get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(same.Get()->bstrVal), BstrView(was.Get()->bstrVal)) << "changed anyway";
  }
}

TEST_F(VornicDispatchTest, DispatchLevelMistakesAreReportedAsSuch) {
  Variant result;
  // An empty argument list, used for the calls that pass nothing.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch_->Invoke(77, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Receive(),
                              nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // The name exists, but only for reading, so a put is answered as if there were no such member.
  EXPECT_EQ(test::PutProperty(dispatch_, u"IsOpen", Variant::FromBool(true)),
            DISP_E_MEMBERNOTFOUND);  // read-only
  // Starts at a value no one-argument call could report, so the 0 checked below must have been
  // written by Invoke.
  UINT argErr = 99;
  Variant text = Variant::FromText(u"abc");
  // A shallow copy: the string still belongs to text, so arg must not be cleared as well.
  VARIANT arg = *text.Get();
  // A property put has to pass its value as a named argument with this id.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  // Text that is no number fails while the argument is being converted, before the control sees a
  // value, so this is a type mismatch and not an exception. "12" passes the same conversion in the
  // test above.
  EXPECT_EQ(dispatch_->Invoke(VornicDispId::NoOfBytes, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params,
                              nullptr, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  // Read takes a count and a timeout, so an empty argument list is refused before anything is
  // read.
  EXPECT_EQ(dispatch_->Invoke(VornicMethodId::Read, IID_NULL, 0, DISPATCH_METHOD, &none,
                              result.Receive(), nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
}

TEST_F(VornicDispatchTest, MethodsByNameWithResults) {
  test::TPty pty;
  ASSERT_EQ(
      test::PutProperty(dispatch_, u"Device", Variant::FromText(NarrowToWide(pty.SlavePath()))),
      S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  ASSERT_EQ(dispatch_->Invoke(test::IdOf(dispatch_, u"Open"), IID_NULL, 0, DISPATCH_METHOD, &none,
                              result.Receive(), nullptr, nullptr),
            S_OK);
  // Write(count, timeout, text), arguments last first.
  Variant wargs[3] = {Variant::FromText(u"hello"), Variant::FromInt(1000), Variant::FromInt(5)};
  // Invoke needs plain VARIANTs side by side. These are shallow copies, and wargs keeps the
  // ownership and must outlive the call.
  VARIANT raw[3] = {*wargs[0].Get(), *wargs[1].Get(), *wargs[2].Get()};
  DISPPARAMS wparams{raw, nullptr, 3, 0};
  ASSERT_EQ(dispatch_->Invoke(test::IdOf(dispatch_, u"Write"), IID_NULL, 0, DISPATCH_METHOD,
                              &wparams, result.Receive(), nullptr, nullptr),
            S_OK);
  // Write returns the number of bytes written, here all five of "hello".
  EXPECT_EQ(result.Get()->lVal, 5);
  EXPECT_EQ(pty.Receive(5), "hello");

  pty.Send("ok");
  // In reverse order again: the timeout of 2000 comes first and the count of 2 last.
  Variant rargs[2] = {Variant::FromInt(2000), Variant::FromInt(2)};
  VARIANT rraw[2] = {*rargs[0].Get(), *rargs[1].Get()};
  DISPPARAMS rparams{rraw, nullptr, 2, 0};
  ASSERT_EQ(dispatch_->Invoke(test::IdOf(dispatch_, u"Read"), IID_NULL, 0, DISPATCH_METHOD,
                              &rparams, result.Receive(), nullptr, nullptr),
            S_OK);
  EXPECT_EQ(BstrView(result.Get()->bstrVal), u"ok");

  // A failing method is an exception with the control's code and text.
  EXCEPINFO info{};
  // The port is still open from the first call, so opening it again is the failure wanted here.
  ASSERT_EQ(dispatch_->Invoke(test::IdOf(dispatch_, u"Open"), IID_NULL, 0, DISPATCH_METHOD, &none,
                              result.Receive(), &info, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, ErrorCode(TErrorKind::AlreadyOpen));
  EXPECT_NE(std::u16string(BstrView(info.bstrDescription)).find(u"already open"),
            std::u16string::npos);
  ClearExcepInfo(&info);

  Variant code = Variant::FromInt(ErrorCode(TErrorKind::AlreadyOpen));
  DISPPARAMS tparams{code.Get(), nullptr, 1, 0};
  ASSERT_EQ(dispatch_->Invoke(test::IdOf(dispatch_, u"GetErrorText"), IID_NULL, 0, DISPATCH_METHOD,
                              &tparams, result.Receive(), nullptr, nullptr),
            S_OK);
  // The message for a code is built with the control's present device, not taken from a fixed
  // table alone.
  EXPECT_NE(std::u16string(BstrView(result.Get()->bstrVal)).find(NarrowToWide(pty.SlavePath())),
            std::u16string::npos);
}

TEST_F(VornicDispatchTest, LineSettingsAreRefusedWhileOpenAndFramingWhileListening) {
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  BString baud(u"19200");
  // Baud belongs to the line and is locked from Open to Close.
  EXPECT_EQ(control_->put_Baud(baud.Get()), ErrorCode(TErrorKind::SettingWhileOpen));
  BString same(u"9600");
  EXPECT_EQ(control_->put_Baud(same.Get()), S_OK);  // the value it has is no change
  // How bytes are grouped can still change while the port is open, as long as nobody is listening.
  EXPECT_EQ(control_->put_NoOfBytes(5), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  // 6 differs from the 5 set just before, so this is a real change and has to be refused.
  EXPECT_EQ(control_->put_NoOfBytes(6), ErrorCode(TErrorKind::SettingWhileListening));
  ASSERT_EQ(control_->StopListen(), S_OK);
  ASSERT_EQ(control_->Close(), S_OK);
  // The very value refused above is accepted once the port is closed.
  EXPECT_EQ(control_->put_Baud(baud.Get()), S_OK);
}

}  // namespace
}  // namespace connector
