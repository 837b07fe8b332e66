// The interface for hosts without the configuration dialog: its reconnect switch is the
// dialog's, it follows the same rules as the settings, and failures carry the control's
// codes as Open's would.
#include <gtest/gtest.h>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "support/scoped_env.h"
#include "texts/error.h"

namespace connector {
namespace {

class VornicHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(control_.As(headless_), S_OK); }

  bool Reconnect() {
    VARIANT_BOOL on = VARIANT_FALSE;
    EXPECT_EQ(headless_->get_Reconnect(&on), S_OK);
    return on != VARIANT_FALSE;
  }

  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<IVornicHeadless> headless_;
};

TEST_F(VornicHeadlessTest, ReconnectIsTheDialogsSwitchAndFixedWhileOpen) {
  EXPECT_TRUE(Reconnect());
  EXPECT_EQ(headless_->put_Reconnect(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(test::ReconnectShown(control_.Get()));
  test::SetReconnect(control_.Get(), true);
  EXPECT_TRUE(Reconnect());

  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(headless_->put_Reconnect(VARIANT_FALSE), ErrorCode(TErrorKind::SettingWhileOpen));
  EXPECT_TRUE(Reconnect());
  EXPECT_EQ(control_->Close(), S_OK);
}

TEST_F(VornicHeadlessTest, ResolveAndDecodeFailAsOpenAndDelimiterWould) {
  test::TScopedEnv mapped("VORNIC_DEVICE_COM5", "not/absolute");
  BString name(u"COM5");
  BString target;
  BString where;
  LONG origin = -1;
  EXPECT_EQ(headless_->ResolveDevice(name.Get(), target.Receive(), &origin, where.Receive()),
            ErrorCode(TErrorKind::BadDeviceMap));
  EXPECT_EQ(target.Get(), nullptr);
  BString bad(u"\\x4");
  BString bytes;
  EXPECT_EQ(headless_->DecodeEscapes(bad.Get(), bytes.Receive()),
            ErrorCode(TErrorKind::BadDelimiter));
  BString good(u"A\\x00\\r\\\\\u00e9");
  ASSERT_EQ(headless_->DecodeEscapes(good.Get(), bytes.Receive()), S_OK);
  EXPECT_EQ(WideToNarrow(bytes.View()), std::string("A\0\r\\\xc3\xa9", 6));
}

}  // namespace
}  // namespace connector
