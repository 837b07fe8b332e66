// The stored state through IPersistStreamInit.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "block_writer.h"
#include "com/errorinfo.h"
#include "com/persist.h"
#include "com/stream.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::TBlock;

class VornicPersistTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(control_.As(persist_), S_OK); }

  // Makes a new stream for each call, so no Load begins where an earlier one stopped reading.
  ComPtr<IStream> StreamOf(const TBlock& block) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(block, stream.Receive()), S_OK);
    return stream;
  }
  // Returns the control's whole stored state as bytes, which the tests compare as a snapshot. It
  // passes TRUE to Save, so calling it also clears the dirty flag.
  TBlock Saved() {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream({}, stream.Receive()), S_OK);
    EXPECT_EQ(persist_->Save(stream.Get(), TRUE), S_OK);
    return MemoryStreamBytes(stream.Get());
  }

  // Has to outlive the two pointers below, and members are destroyed in reverse order of
  // declaration.
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<IPersistStreamInit> persist_;
};

TEST_F(VornicPersistTest, TheReconnectSwitchIsNotStoredAndOutlivesALoad) {
  EXPECT_TRUE(test::ReconnectShown(control_.Get()));  // on in a fresh control
  // Taken with the switch on and compared with a block saved with it off: equal bytes show that
  // the switch leaves no trace.
  TBlock on = Saved();
  test::SetReconnect(control_.Get(), false);
  EXPECT_EQ(Saved(), on);  // the block's layout has no place for it
  ASSERT_EQ(persist_->Load(StreamOf(test::ShippedBlock()).Get()), S_OK);
  // Load keeps the off set above, while InitNew below puts the switch back to its initial on.
  EXPECT_FALSE(test::ReconnectShown(control_.Get()));
  ASSERT_EQ(persist_->InitNew(), S_OK);
  EXPECT_TRUE(test::ReconnectShown(control_.Get()));
}

TEST_F(VornicPersistTest, ShippedBlockLoadsReadsBackAndSavesByteExact) {
  // Start from other values, so that the load is seen.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"115200")), S_OK);
  // The block holds false for both of these, so a Load that skipped them would leave true and fail
  // the table below.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"UseDelimiter", Variant::FromBool(true)), S_OK);
  ASSERT_EQ(test::PutProperty(control_.Get(), u"DTRDefault", Variant::FromBool(true)), S_OK);

  TBlock shipped = test::ShippedBlock();
  ASSERT_EQ(persist_->Load(StreamOf(shipped).Get()), S_OK);
  // A loaded state counts as unchanged, even though the load replaced values that had been set
  // before it.
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);

  const struct {
    const char16_t* name;
    Variant value;
  } expected[] = {
      {u"IOType", Variant::FromInt(3)},
      {u"Device", Variant::FromText(u"COM1")},
      {u"Baud", Variant::FromText(u"9600")},
      {u"Data", Variant::FromText(u"8")},
      {u"Stop", Variant::FromText(u"1")},
      {u"Parity", Variant::FromText(u"N")},
      {u"Host", Variant::FromText(u"")},
      {u"Service", Variant::FromText(u"")},
      {u"XOnXOff", Variant::FromBool(false)},
      {u"RTSCTS", Variant::FromBool(false)},
      {u"DTRDSR", Variant::FromBool(false)},
      {u"NoOfBytes", Variant::FromInt(100)},
      {u"Timeout", Variant::FromInt(1000)},
      {u"Timeout_Infinite", Variant::FromBool(false)},
      {u"Delimiter", Variant::FromText(u"\\x0d\\x0a")},
      {u"UseDelimiter", Variant::FromBool(false)},
      {u"IncludeDelimiter", Variant::FromBool(false)},
      {u"SendKeyStrokes", Variant::FromBool(false)},
      {u"Prefix", Variant::FromText(u"")},
      {u"Postfix", Variant::FromText(u"")},
      {u"DTRDefault", Variant::FromBool(false)},
      {u"IsOpen", Variant::FromBool(false)},
  };
  for (const auto& e : expected) {
    Variant got = test::GetProperty(control_.Get(), e.name);
    // Stops the test on a type mismatch, because the switch below reads the union member that
    // belongs to the type and another one would be meaningless.
    ASSERT_EQ(got.Type(), e.value.Type()) << WideToNarrow(e.name);
    switch (got.Type()) {
      case VT_I4:
        EXPECT_EQ(got.Get()->lVal, e.value.Get()->lVal) << WideToNarrow(e.name);
        break;
      case VT_BOOL:
        EXPECT_EQ(got.Get()->boolVal, e.value.Get()->boolVal) << WideToNarrow(e.name);
        break;
      default:
        EXPECT_EQ(BstrView(got.Get()->bstrVal), BstrView(e.value.Get()->bstrVal))
            << WideToNarrow(e.name);
    }
  }

  // Saving what was loaded must give the same bytes back, including any the properties above don't
  // show.
  EXPECT_EQ(Saved(), shipped);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist_->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 172u);
}

TEST_F(VornicPersistTest, BadBlocksAreRefusedAndChangeNothing) {
  // Differs from the 9600 in the shipped block, so a load that failed halfway but had already
  // stored the baud rate would show in the comparison with the snapshot.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"57600")), S_OK);
  TBlock before = Saved();
  TBlock shipped = test::ShippedBlock();
  std::vector<TBlock> bad;
  // An empty stream comes first, then a block that is one byte short at its end.
  bad.push_back({});
  bad.push_back(TBlock(shipped.begin(), shipped.end() - 1));
  TBlock version = shipped;
  // From here on each case spoils one thing in an otherwise good block, so the refusal can only
  // come from that change.
  version[0] = 0x01;
  bad.push_back(version);
  TBlock tag = shipped;
  tag[4] = 8;
  bad.push_back(tag);
  TBlock extra = shipped;
  // One byte too many at the end: Load must also notice what follows a complete block, not just
  // read the part it needs.
  extra.push_back(0);
  bad.push_back(extra);
  for (const TBlock& block : bad) {
    HRESULT hr = persist_->Load(StreamOf(block).Get());
    EXPECT_EQ(hr, ErrorCode(TErrorKind::BadBlock));
    // Taken in each round, so that every refused block has to supply details of its own.
    std::optional<TErrorDetails> details = TakeErrorDetails();
    ASSERT_TRUE(details);
    EXPECT_NE(details->description.find(u"No setting was changed"), std::u16string::npos);
    // Compares the whole stored state, so a change to any stored setting would be seen, not only
    // one to the baud rate.
    EXPECT_EQ(Saved(), before);
  }
}

TEST_F(VornicPersistTest, DirtyFollowsChangesAndSaves) {
  EXPECT_EQ(persist_->InitNew(), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
  // InitNew leaves the baud rate at 9600, so this put repeats the current value.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"9600")), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);  // the same value is no change
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"2400")), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_OK);
  // Called for its side effect: Save with TRUE marks the state as clean. The bytes are not needed.
  Saved();
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
}

TEST_F(VornicPersistTest, LoadWhileOpenIsRefused) {
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(persist_->Load(StreamOf(test::ShippedBlock()).Get()),
            ErrorCode(TErrorKind::NoSettingsWhileOpen));
  BSTR now = nullptr;
  ASSERT_EQ(control_->get_Device(&now), S_OK);
  // The device is still the pty's path and not the COM1 of the shipped block, so the refused load
  // did not touch the setting.
  EXPECT_EQ(test::Text(now), NarrowToWide(pty.SlavePath()));
}

// The value a property shows, for comparing and for messages (a NUL shows as \0).
std::string Shown(const Variant& v) {
  switch (v.Type()) {
    case VT_I4:
      return std::to_string(v.Get()->lVal);
    case VT_BOOL:
      return v.Get()->boolVal != 0 ? "true" : "false";
    case VT_BSTR: {
      std::string shown = "'";
      // Goes unit by unit, so that a NUL in the middle doesn't end the text and can be written out
      // visibly.
      for (char16_t c : BstrView(v.Get()->bstrVal)) {
        shown += c == 0 ? std::string("\\0") : WideToNarrow(std::u16string(1, c));
      }
      // The length separates texts that look alike: a, NUL, b and a, backslash, 0, b both show as
      // 'a\0b', but with 3 and 4 characters.
      return shown + "' (" + std::to_string(SysStringLen(v.Get()->bstrVal)) + " characters)";
    }
    default:
      return "type " + std::to_string(v.Type());
  }
}

// Whatever a setter takes, Save writes and Load takes back into another control; what the
// stored state could not hold the setter refuses, with the control's own error.
TEST_F(VornicPersistTest, EveryValueASetterTakesSurvivesSaveThenLoad) {
  // The rows of the property list name one of these two constants in their stored column, so both
  // must be in scope where the list is expanded.
  constexpr bool Stored = true;
  constexpr bool NotStored = false;
  struct TProperty {
    const char16_t* name;
    VARTYPE type;
    bool stored;
  };
// Turns a row into a TProperty. The empty u"" joined to the stringized name makes the whole
// literal char16_t, and the variant type comes from the row's slot type.
#define SETTING_ROW(Name, id, Slot, field, initial, fixed, stored, check, words) \
  {u"" #Name, kVarTypeOf<Slot>, stored},
// Expands to nothing, so rows that are not settings leave no entry in the array.
#define NOT_A_SETTING(...)
  const TProperty properties[] = {VORNIC_PROPERTIES(SETTING_ROW, NOT_A_SETTING)};
#undef SETTING_ROW
#undef NOT_A_SETTING
  (void)NotStored;

  // Exactly at the limit. The list below also holds the same text with one more character, so both
  // sides of the boundary are tried.
  const std::u16string longest(kMaxSettingText, u'x');
  // Every text goes to every text property, so a value that suits one may be refused by another,
  // and both outcomes are checked. Texts with a NUL are built with an explicit length, as a plain
  // literal would end there; 0xD800 is half of a surrogate pair and no character by itself.
  const std::vector<Variant> texts = {
      Variant::FromText(u""),
      Variant::FromText(u"COM2"),
      Variant::FromText(u"/dev/ttyUSB0"),
      Variant::FromText(u"115200"),
      Variant::FromText(u"7"),
      Variant::FromText(u"1.5"),
      Variant::FromText(u"e"),
      Variant::FromText(u"localhost"),
      Variant::FromText(u"telnet"),
      Variant::FromText(u"\\x00END\\r\\n"),
      Variant::FromText(std::u16string(u"a\0b", 3)),
      Variant::FromText(std::u16string(1, u'\0')),
      Variant::FromText(u"\u00e9\u20ac"),
      Variant::FromText(std::u16string(1, char16_t{0xD800})),
      Variant::FromText(longest),
      Variant::FromText(longest + u"x"),
  };
  // Covers both ends of LONG, small values around zero, and the byte limit together with its upper
  // neighbour.
  const std::vector<Variant> numbers = {
      Variant::FromInt(std::numeric_limits<LONG>::min()),
      Variant::FromInt(-1),
      Variant::FromInt(0),
      Variant::FromInt(1),
      Variant::FromInt(3),
      Variant::FromInt(4),
      Variant::FromInt(kMaxNoOfBytes),
      Variant::FromInt(kMaxNoOfBytes + 1),
      Variant::FromInt(std::numeric_limits<LONG>::max()),
  };
  // A boolean that is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), as a careless host may pass
  // it. It is built by hand to get the raw 1.
  Variant oddTrue;
  oddTrue.Get()->vt = VT_BOOL;
  oddTrue.Get()->boolVal = 1;
  const std::vector<Variant> booleans = {Variant::FromBool(true), Variant::FromBool(false),
                                         std::move(oddTrue)};

  for (const TProperty& p : properties) {
    // Booleans are the fallback: a property of any type other than text or number gets them.
    const std::vector<Variant>& values = p.type == VT_BSTR ? texts
                                         : p.type == VT_I4 ? numbers
                                                           : booleans;
    for (const Variant& value : values) {
      SCOPED_TRACE(WideToNarrow(p.name) + " = " + Shown(value));
      // A new control for each value, so nothing an earlier value left behind can affect the
      // result.
      ComPtr<IVornic> first = test::CreateVornic();
      EXCEPINFO refusal{};
      const HRESULT put = test::PutProperty(first.Get(), p.name, value, &refusal);
      if (FAILED(put)) {
        // Refused: as the control's error, saying which setting and why.
        EXPECT_EQ(put, DISP_E_EXCEPTION);
        EXPECT_LT(refusal.scode, 0);
        EXPECT_GT(SysStringLen(refusal.bstrDescription), 0u);
        // The strings in EXCEPINFO belong to the caller once the call has failed.
        SysFreeString(refusal.bstrDescription);
        SysFreeString(refusal.bstrSource);
        continue;
      }
      // The comparison uses what the control shows after the put, not the value passed in, because
      // a setter may store another form of it.
      const Variant taken = test::GetProperty(first.Get(), p.name);

      ComPtr<IPersistStreamInit> from;
      ASSERT_EQ(first.As(from), S_OK);
      ComPtr<IStream> stream;
      ASSERT_EQ(CreateMemoryStream({}, stream.Receive()), S_OK);
      ASSERT_EQ(from->Save(stream.Get(), TRUE), S_OK);

      ComPtr<IVornic> second = test::CreateVornic();
      ComPtr<IPersistStreamInit> into;
      ASSERT_EQ(second.As(into), S_OK);
      ComPtr<IStream> saved;
      // The saved bytes go into a second stream, since the first one stands at its end after the
      // writing.
      ASSERT_EQ(CreateMemoryStream(MemoryStreamBytes(stream.Get()), saved.Receive()), S_OK);
      const HRESULT load = into->Load(saved.Get());
      // Only an expectation, so one bad pair is reported and the remaining values still run.
      EXPECT_EQ(load, S_OK) << "the setter took it, but Load refuses what Save wrote";
      if (FAILED(load)) {
        // Discards the details of this failure so that they don't linger into the next round.
        TakeErrorDetails();
        continue;
      }
      // For a property that is not stored, the check ends with the successful Load: the second
      // control has no way to know the value.
      if (p.stored) {
        EXPECT_EQ(Shown(test::GetProperty(second.Get(), p.name)), Shown(taken));
      }
    }
  }
}

}  // namespace
}  // namespace connector
