// The wrapper's properties: each one read and written through IDispatch under its DISPID
// with the value type of the contract, and failures of the access mapped to the two kinds
// of error the window tells apart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "com/text.h"

namespace {

namespace D = VornicDispId;

using Log = std::vector<std::string>;

// A property's accessors with their values shown as text: a text as it is, a number in
// decimal, a boolean as 0 or 1.
struct PropertyCase {
  // The property's name as the control logs it: a read of the first row appears as "get Baud". It
  // also labels failures.
  const char* name;
  DISPID id;
  Variant stored;    // what the control holds
  std::string read;  // what the getter gives
  // Getter and setter are stored as calls on a wrapper given later, so the table can be built
  // before any wrapper exists and a row with a crossed pair shows up in the log.
  std::function<std::string(TVornic2&)> get;
  std::function<void(TVornic2&)> set;
  std::string put;  // how the put is logged
};

// Builds the reading half of a row from a pointer to a getter. The pointer is captured by value
// because the returned closure outlives this call.
template <class Get>
std::function<std::string(TVornic2&)> Text(Get get) {
  return [get](TVornic2& v) { return (v.*get)().ToAnsi(); };
}
template <class Get>
std::function<std::string(TVornic2&)> Number(Get get) {
  // The cast brings whatever the getter returns to an int before it is printed, so a true becomes
  // "1" and an IOType of 3 becomes "3".
  return [get](TVornic2& v) { return std::to_string(static_cast<int>((v.*get)())); };
}

// Each row fixes the value type as well as the ID: Baud and Data are text although they look like
// numbers. A true is read back as 1 but logged as -1 when put, because an automation boolean has
// all bits set. Delimiters hold a literal backslash and letters, not control characters, and must
// pass through unexpanded. Empty and negative values are passed on as they are.
std::vector<PropertyCase> PropertyCases() {
  auto text = [](const char16_t* t) { return Variant::FromText(t); };
  auto num = [](LONG n) { return Variant::FromInt(n); };
  auto boolean = [](bool b) { return Variant::FromBool(b); };
  return {
      {"Baud", D::Baud, text(u"9600"), "9600", Text(&TVornic2::Baud),
       [](TVornic2& v) { v.SetBaud(u"19200"); }, "put Baud = \"19200\""},
      {"IOType", D::IOType, num(3), "3", Number(&TVornic2::IOType),
       [](TVornic2& v) { v.SetIOType(ioTcpClient); }, "put IOType = 1"},
      {"Device", D::Device, text(u"COM1"), "COM1", Text(&TVornic2::Device),
       [](TVornic2& v) { v.SetDevice(u"/dev/ttyUSB0"); }, "put Device = \"/dev/ttyUSB0\""},
      {"Data", D::Data, text(u"8"), "8", Text(&TVornic2::Data),
       [](TVornic2& v) { v.SetData(u"7"); }, "put Data = \"7\""},
      {"Stop", D::Stop, text(u"1"), "1", Text(&TVornic2::Stop),
       [](TVornic2& v) { v.SetStop(u"2"); }, "put Stop = \"2\""},
      {"Parity", D::Parity, text(u"N"), "N", Text(&TVornic2::Parity),
       [](TVornic2& v) { v.SetParity(u"E"); }, "put Parity = \"E\""},
      {"Host", D::Host, text(u""), "", Text(&TVornic2::Host),
       [](TVornic2& v) { v.SetHost(u"::1"); }, "put Host = \"::1\""},
      {"Service", D::Service, text(u"4001"), "4001", Text(&TVornic2::Service),
       [](TVornic2& v) { v.SetService(u""); }, "put Service = \"\""},
      {"XOnXOff", D::XOnXOff, boolean(true), "1", Number(&TVornic2::XOnXOff),
       [](TVornic2& v) { v.SetXOnXOff(true); }, "put XOnXOff = -1"},
      {"RTSCTS", D::RTSCTS, boolean(false), "0", Number(&TVornic2::RTSCTS),
       [](TVornic2& v) { v.SetRTSCTS(true); }, "put RTSCTS = -1"},
      {"DTRDSR", D::DTRDSR, boolean(true), "1", Number(&TVornic2::DTRDSR),
       [](TVornic2& v) { v.SetDTRDSR(false); }, "put DTRDSR = 0"},
      {"NoOfBytes", D::NoOfBytes, num(100), "100", Number(&TVornic2::NoOfBytes),
       [](TVornic2& v) { v.SetNoOfBytes(-5); }, "put NoOfBytes = -5"},
      {"Timeout", D::Timeout, num(1000), "1000", Number(&TVornic2::Timeout),
       [](TVornic2& v) { v.SetTimeout(2147483647); }, "put Timeout = 2147483647"},
      {"Timeout_Infinite", D::Timeout_Infinite, boolean(false), "0",
       Number(&TVornic2::Timeout_Infinite), [](TVornic2& v) { v.SetTimeout_Infinite(true); },
       "put Timeout_Infinite = -1"},
      {"Delimiter", D::Delimiter, text(u"\\x0d\\x0a"), "\\x0d\\x0a", Text(&TVornic2::Delimiter),
       [](TVornic2& v) { v.SetDelimiter(u"\\x03"); }, "put Delimiter = \"\\x03\""},
      {"UseDelimiter", D::UseDelimiter, boolean(true), "1", Number(&TVornic2::UseDelimiter),
       [](TVornic2& v) { v.SetUseDelimiter(true); }, "put UseDelimiter = -1"},
      {"IncludeDelimiter", D::IncludeDelimiter, boolean(false), "0",
       Number(&TVornic2::IncludeDelimiter), [](TVornic2& v) { v.SetIncludeDelimiter(true); },
       "put IncludeDelimiter = -1"},
      {"SendKeyStrokes", D::SendKeyStrokes, boolean(true), "1", Number(&TVornic2::SendKeyStrokes),
       [](TVornic2& v) { v.SetSendKeyStrokes(false); }, "put SendKeyStrokes = 0"},
      {"IsOpen", D::IsOpen, boolean(true), "1", Number(&TVornic2::IsOpen),
       [](TVornic2& v) { v.SetIsOpen(true); }, "put IsOpen = -1"},
      {"Prefix", D::Prefix, text(u"\u00bb"), "\xc2\xbb", Text(&TVornic2::Prefix),
       [](TVornic2& v) { v.SetPrefix(u"<"); }, "put Prefix = \"<\""},
      {"Postfix", D::Postfix, text(u"\\r"), "\\r", Text(&TVornic2::Postfix),
       [](TVornic2& v) { v.SetPostfix(u">"); }, "put Postfix = \">\""},
      {"DTRDefault", D::DTRDefault, boolean(true), "1", Number(&TVornic2::DTRDefault),
       [](TVornic2& v) { v.SetDTRDefault(true); }, "put DTRDefault = -1"},
      {"RTSDefault", D::RTSDefault, boolean(false), "0", Number(&TVornic2::RTSDefault),
       [](TVornic2& v) { v.SetRTSDefault(true); }, "put RTSDefault = -1"},
  };
}

}  // namespace

TEST_F(BindingTest, EveryPropertyIsReadAndWrittenUnderItsDispId) {
  TVornic2* wrapper = MakeWrapper();
  // Puts are accepted without an outcome queued for each, so the loop only has to set the value to
  // be read.
  Script().AcceptPuts = true;
  const std::vector<PropertyCase> cases = PropertyCases();
  // The same number of properties as in the DISPID table of the contract test. A property added
  // there needs a row here too, and the count raised.
  ASSERT_EQ(cases.size(), 23u);
  for (const PropertyCase& c : cases) {
    Script().Calls.clear();
    // The stored value is set before the getter runs, and for most rows it differs from the one
    // put afterwards, so a getter returning something fixed would not pass.
    Script().SetProperty(c.id, c.stored);
    EXPECT_EQ(c.get(*wrapper), c.read) << c.name;
    c.set(*wrapper);
    // One read and one write give exactly two entries in this order. The ID selects the property
    // in the control, so a wrong DISPID would log another name.
    EXPECT_EQ(Script().CallLog(), (Log{"get " + std::string(c.name), c.put})) << c.name;
  }
  // All 46 accesses went through IDispatch without a query for IVornic.
  EXPECT_EQ(Script().VornicQueries, 0);
}

TEST_F(BindingTest, AnyNonZeroBooleanReadsAsTrue) {
  TVornic2* wrapper = MakeWrapper();
  // The value is assembled by hand because FromBool yields only the two regular forms, -1 and 0.
  Variant one;
  one.Get()->vt = VT_BOOL;
  // A comparison with VARIANT_TRUE, which is -1, would read this 1 as false; the getter has to
  // test for non-zero.
  one.Get()->boolVal = 1;
  Script().ExpectProperty(D::IsOpen, PropertyValue(one));
  // Queued second and so used by the second read, it shows that the getter does not simply return
  // true.
  Script().ExpectProperty(D::IsOpen, PropertyValue(Variant::FromBool(false)));
  EXPECT_TRUE(wrapper->IsOpen());
  EXPECT_FALSE(wrapper->IsOpen());
}

TEST_F(BindingTest, AReportedExceptionBecomesEOleExceptionWithItsCodeAndDescription) {
  TVornic2* wrapper = MakeWrapper();
  const HRESULT code = static_cast<HRESULT>(0x800A0100);
  TPropertyOutcome deferred = PropertyException(code, u"the device is gone", u"Vornic");
  // Automation lets a server fill in the exception's details late, through a callback the caller
  // must run before reading them. The result has to be the same as for details given at once.
  deferred.Deferred = true;
  const TPropertyOutcome outcomes[] = {
      PropertyException(code, u"the device is gone", u"Vornic"),
      deferred,
  };
  for (const TPropertyOutcome& outcome : outcomes) {
    Script().ExpectProperty(D::IsOpen, outcome);
    try {
      wrapper->IsOpen();
      ADD_FAILURE() << "IsOpen did not raise";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.ErrorCode(), code);
      EXPECT_EQ(e.Description(), "the device is gone");
      EXPECT_EQ(e.Message(), "the device is gone");
      EXPECT_EQ(e.Source(), "Vornic");
    }
  }
  // A text property is tried as well, since its getter takes a different value type from the
  // boolean one above.
  Script().ExpectProperty(D::Device, PropertyException(code, u"no name", u"Vornic"));
  EXPECT_THROW(wrapper->Device(), EOleException);
}

TEST_F(BindingTest, AnyOtherFailingStatusIsAnOleSystemErrorNotAControlError) {
  TVornic2* wrapper = MakeWrapper();
  Script().AcceptPuts = true;
  // None of these is the status by which IDispatch announces an exception with details, so there
  // is no report from the control to pass on, only the status itself.
  const HRESULT statuses[] = {DISP_E_MEMBERNOTFOUND, E_FAIL, DISP_E_TYPEMISMATCH};
  for (HRESULT status : statuses) {
    Script().ExpectProperty(D::Device, PropertyFailure(status));
    try {
      wrapper->Device();
      ADD_FAILURE() << "Device did not raise";
    } catch (const EOleException&) {
      ADD_FAILURE() << "a control error for status " << HResultHex(status);
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), status);
    }
  }
  // An outcome queued for the property takes precedence over AcceptPuts, so this put fails
  // although puts are generally accepted.
  Script().ExpectProperty(D::Device, PropertyFailure(E_FAIL));
  EXPECT_THROW(wrapper->SetDevice(u"COM2"), EOleSysError);
  // A value of the wrong type that does not convert is the same kind of failure.
  Script().ExpectProperty(D::IsOpen, PropertyValue(Variant::FromText(u"maybe")));
  try {
    wrapper->IsOpen();
    ADD_FAILURE() << "IsOpen did not raise";
  } catch (const EOleException&) {
    ADD_FAILURE() << "a control error for a value that does not convert";
  } catch (const EOleSysError&) {
  }
}
