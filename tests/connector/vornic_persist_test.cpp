// The stored state through IPersistStreamInit.
#include <gtest/gtest.h>

#include "block_writer.h"
#include "com/errorinfo.h"
#include "com/persist.h"
#include "com/stream.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "error.h"
#include "fixtures.h"

namespace connector {
namespace {

using test::TBlock;

// Gives each test a fresh control seen through two interfaces: IVornic to put and get properties,
// IPersistStreamInit to load and save the same state as a block of bytes.
class VornicPersistTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can use persist_
  // without a null check.
  void SetUp() override { ASSERT_EQ(control_.As(persist_), S_OK); }

  ComPtr<IStream> StreamOf(const TBlock& block) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(block, stream.Receive()), S_OK);
    return stream;
  }
  // Saving has a side effect: TRUE asks Save to clear the dirty flag, so a test that cares about
  // IsDirty must check it before calling this.
  TBlock Saved() {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream({}, stream.Receive()), S_OK);
    EXPECT_EQ(persist_->Save(stream.Get(), TRUE), S_OK);
    return MemoryStreamBytes(stream.Get());
  }

  // The order of these members matters. The apartment is built before the control is created and,
  // as members are destroyed in reverse, is left only after both interface pointers are released.
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<IPersistStreamInit> persist_;
};

TEST_F(VornicPersistTest, ShippedBlockLoadsReadsBackAndSavesByteExact) {
  // Start from other values, so that the load is seen.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"115200")), S_OK);
  ASSERT_EQ(test::PutProperty(control_.Get(), u"UseDelimiter", Variant::FromBool(true)), S_OK);
  ASSERT_EQ(test::PutProperty(control_.Get(), u"DTRDefault", Variant::FromBool(true)), S_OK);

  TBlock shipped = test::ShippedBlock();
  ASSERT_EQ(persist_->Load(StreamOf(shipped).Get()), S_OK);
  // S_FALSE means clean and S_OK means dirty. Both are success codes, so the exact value is
  // compared.
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);

  // The Delimiter row is escape text of eight characters, a backslash, x0d, a backslash and x0a,
  // not the two control characters themselves.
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
    // The type must match before the union is read, or the switch would compare the wrong member.
    // The default branch treats the value as a BSTR, so a row of another type needs its own case.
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

  EXPECT_EQ(Saved(), shipped);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist_->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 172u);
}

TEST_F(VornicPersistTest, BadBlocksAreRefusedAndChangeNothing) {
  // 57600 differs from the 9600 in the shipped block, so a refused load that still applied the
  // speed would show in the saved bytes.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"57600")), S_OK);
  TBlock before = Saved();
  TBlock shipped = test::ShippedBlock();
  // An empty block, then four that are each one edit away from the shipped one: a byte short, a
  // changed first byte, a changed byte at offset 4, and a byte too many.
  std::vector<TBlock> bad;
  bad.push_back({});
  bad.push_back(TBlock(shipped.begin(), shipped.end() - 1));
  TBlock version = shipped;
  version[0] = 0x01;
  bad.push_back(version);
  TBlock tag = shipped;
  tag[4] = 8;
  bad.push_back(tag);
  TBlock extra = shipped;
  extra.push_back(0);
  bad.push_back(extra);
  for (const TBlock& block : bad) {
    HRESULT hr = persist_->Load(StreamOf(block).Get());
    EXPECT_EQ(hr, ErrorCode(TErrorKind::BadBlock));
    // Taken straight after Load, before Saved() makes further calls on the control.
    std::optional<TErrorDetails> details = TakeErrorDetails();
    ASSERT_TRUE(details);
    EXPECT_NE(details->description.find(u"No setting was changed"), std::u16string::npos);
    EXPECT_EQ(Saved(), before);
  }
}

TEST_F(VornicPersistTest, DirtyFollowsChangesAndSaves) {
  EXPECT_EQ(persist_->InitNew(), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
  // InitNew left the speed at 9600, so this put changes nothing.
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"9600")), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);  // the same value is no change
  ASSERT_EQ(test::PutProperty(control_.Get(), u"Baud", Variant::FromText(u"2400")), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_OK);
  // Called only for its clearing of the dirty flag; the bytes are not needed.
  Saved();
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
}

TEST_F(VornicPersistTest, LoadWhileOpenIsRefused) {
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  // The device has to be put before Open, and it differs from the COM1 of the shipped block, so a
  // load that got through would be seen in get_Device below.
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(persist_->Load(StreamOf(test::ShippedBlock()).Get()),
            ErrorCode(TErrorKind::NoSettingsWhileOpen));
  BSTR now = nullptr;
  ASSERT_EQ(control_->get_Device(&now), S_OK);
  EXPECT_EQ(test::Text(now), NarrowToWide(pty.SlavePath()));
}

}  // namespace
}  // namespace connector
