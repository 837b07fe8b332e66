// The interface for hosts without the configuration dialog: its reconnect switch is the
// dialog's, it follows the same rules as the settings, and failures carry the control's
// codes as Open's would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "support/scoped_env.h"
#include "texts/error.h"

namespace connector {
namespace {

// SetUp asks the control for its second interface. The tests then drive one object through both
// pointers, so what is set through one can be read through the other.
class VornicHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(control_.As(headless_), S_OK); }

  // Starts from VARIANT_FALSE, so a getter that fails without writing reads as off and also fails
  // the expectation.
  bool Reconnect() {
    VARIANT_BOOL on = VARIANT_FALSE;
    EXPECT_EQ(headless_->get_Reconnect(&on), S_OK);
    return on != VARIANT_FALSE;
  }

  // Declared first, so it is constructed before the control and destroyed only after both pointers
  // have let go of theirs.
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<IVornicHeadless> headless_;
};

TEST_F(VornicHeadlessTest, ReconnectIsTheDialogsSwitchAndFixedWhileOpen) {
  EXPECT_TRUE(Reconnect());
  EXPECT_EQ(headless_->put_Reconnect(VARIANT_FALSE), S_OK);
  // Each direction is crossed: set here and read through the dialog, then set through the dialog
  // and read here.
  EXPECT_FALSE(test::ReconnectShown(control_.Get()));
  test::SetReconnect(control_.Get(), true);
  EXPECT_TRUE(Reconnect());

  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(headless_->put_Reconnect(VARIANT_FALSE), ErrorCode(TErrorKind::SettingWhileOpen));
  // The refused put must leave the value as it was, which is the true set through the dialog
  // above.
  EXPECT_TRUE(Reconnect());
  EXPECT_EQ(control_->Close(), S_OK);
}

TEST_F(VornicHeadlessTest, ResolveAndDecodeFailAsOpenAndDelimiterWould) {
  // The mapped target is a relative path, and that is what makes the lookup of COM5 fail.
  test::TScopedEnv mapped("VORNIC_DEVICE_COM5", "not/absolute");
  BString name(u"COM5");
  BString target;
  BString where;
  LONG origin = -1;
  EXPECT_EQ(headless_->ResolveDevice(name.Get(), target.Receive(), &origin, where.Receive()),
            ErrorCode(TErrorKind::BadDeviceMap));
  // After a failure the out string is still null, so the caller has nothing to free.
  EXPECT_EQ(target.Get(), nullptr);
  // The control sees \x4, an escape with one hex digit where two are needed.
  BString bad(u"\\x4");
  BString bytes;
  EXPECT_EQ(headless_->DecodeEscapes(bad.Get(), bytes.Receive()),
            ErrorCode(TErrorKind::BadDelimiter));
  BString good(u"A\\x00\\r\\\\\u00e9");
  ASSERT_EQ(headless_->DecodeEscapes(good.Get(), bytes.Receive()), S_OK);
  // The length is given because the text holds a NUL: A, NUL, CR, one backslash and the two UTF-8
  // bytes of U+00E9 make 6.
  EXPECT_EQ(WideToNarrow(bytes.View()), std::string("A\0\r\\\xc3\xa9", 6));
}

// A server asked for port 0 tells the port the system chose, which a peer then reaches.
TEST_F(VornicHeadlessTest, ServerPortIsTheOneListenedOn) {
  LONG port = 0;
  ASSERT_EQ(headless_->get_ServerPort(&port), S_OK);
  // -1 stands for no listening server, both before Open and again after Close.
  EXPECT_EQ(port, -1);
  BString host(u"127.0.0.1");
  BString service(u"0");
  ASSERT_EQ(control_->put_IOType(ioTcpServer), S_OK);
  ASSERT_EQ(control_->put_Host(host.Get()), S_OK);
  ASSERT_EQ(control_->put_Service(service.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(headless_->get_ServerPort(&port), S_OK);
  ASSERT_GT(port, 0);
  const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(peer, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The system completes the handshake from the listen queue, so this does not depend on when the
  // control accepts.
  EXPECT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << errno;
  ::close(peer);
  EXPECT_EQ(control_->Close(), S_OK);
  ASSERT_EQ(headless_->get_ServerPort(&port), S_OK);
  EXPECT_EQ(port, -1);
  EXPECT_EQ(headless_->get_ServerPort(nullptr), E_POINTER);
}

}  // namespace
}  // namespace connector
