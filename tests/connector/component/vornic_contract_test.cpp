// The control as a program finds it: by class ID through the build's registration entry,
// with every interface, and every named operation on its slot.
#include <gtest/gtest.h>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/errorinfo.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::Text;

class VornicContractTest : public ::testing::Test {
 protected:
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
};

TEST_F(VornicContractTest, IsFoundByClassIdAndOffersItsInterfaces) {
  ASSERT_TRUE(control_);
  const IID* iids[] = {&IID_IUnknown,
                       &IID_IDispatch,
                       &IID_IPersist,
                       &IID_IPersistStreamInit,
                       &IID_IConnectionPointContainer,
                       &IID_IOleObject,
                       &IID_IVornicHeadless};
  for (const IID* iid : iids) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(control_->QueryInterface(*iid, p.ReceiveVoid()), S_OK) << GuidToString(*iid);
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(control_->QueryInterface(IID_IStream, none.ReceiveVoid()), E_NOINTERFACE);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control_.As(persist), S_OK);
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Vornic);
}

// Calls slot `slot` of the object's function table directly, as a caller compiled against
// the contract does.
template <class... Args>
HRESULT CallSlot(IVornic* object, int slot, Args... args) {
  using Fn = HRESULT (*)(IVornic*, Args...);
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Fn>(table[slot])(object, args...);
}

TEST_F(VornicContractTest, NamedOperationsAnswerOnTheirSlots) {
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);

  LONG received = -1;
  EXPECT_EQ(CallSlot(control_.Get(), 71, &received), S_OK);  // GetReceivedBytes
  EXPECT_EQ(received, 0);
  EXPECT_EQ(CallSlot(control_.Get(), 55), S_OK);  // Open
  VARIANT_BOOL open = VARIANT_FALSE;
  EXPECT_EQ(control_->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_TRUE);

  LONG written = 0;
  BString data(u"ping!");
  EXPECT_EQ(CallSlot(control_.Get(), 57, LONG{4}, LONG{1000}, data.Get(), &written), S_OK);
  EXPECT_EQ(written, 4);
  EXPECT_EQ(pty.Receive(4), "ping");

  pty.Send("pong");
  BSTR read = nullptr;
  EXPECT_EQ(CallSlot(control_.Get(), 56, LONG{4}, LONG{2000}, &read), S_OK);  // Read
  EXPECT_EQ(Text(read), u"pong");
  EXPECT_EQ(CallSlot(control_.Get(), 71, &received), S_OK);
  EXPECT_EQ(received, 4);

  EXPECT_EQ(CallSlot(control_.Get(), 59), S_OK);  // StartListen
  EXPECT_EQ(CallSlot(control_.Get(), 60), S_OK);  // StopListen
  BSTR text = nullptr;
  EXPECT_EQ(CallSlot(control_.Get(), 46, LONG{1}, &text), S_OK);  // GetStatusText
  EXPECT_NE(Text(text).find(u" open"), std::u16string::npos);
  EXPECT_EQ(CallSlot(control_.Get(), 58), S_OK);  // Close
  EXPECT_EQ(control_->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_FALSE);

  HRESULT fail = CallSlot(control_.Get(), 56, LONG{1}, LONG{0}, &read);  // Read while closed
  EXPECT_LT(fail, 0);
  EXPECT_EQ(CallSlot(control_.Get(), 64, fail, &text), S_OK);  // GetErrorText
  EXPECT_NE(Text(text).find(u"not open"), std::u16string::npos);
}

TEST_F(VornicContractTest, FailingOperationReturnsItsCodeWithErrorInfo) {
  BString device(u"/dev/vornic-missing");
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  HRESULT hr = control_->Open();
  EXPECT_EQ(hr, ErrorCode(TErrorKind::OpenDevice, ENOENT));
  std::optional<TErrorDetails> details = TakeErrorDetails();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->source, u"Vornic connector");
  EXPECT_NE(details->description.find(u"/dev/vornic-missing"), std::u16string::npos);

  BSTR text = nullptr;
  ASSERT_EQ(control_->GetErrorText(hr, &text), S_OK);
  EXPECT_EQ(Text(text), details->description);  // the same specific text
  LONG last = 0;
  EXPECT_EQ(control_->GetLastErrorCode(&last), S_OK);
  EXPECT_EQ(last, hr);
}

TEST_F(VornicContractTest, CodesTheControlDidNotProduceStillHaveTexts) {
  BSTR text = nullptr;
  ASSERT_EQ(control_->GetErrorText(ErrorCode(TErrorKind::PortInUse, EWOULDBLOCK), &text), S_OK);
  std::u16string t = Text(text);
  EXPECT_NE(t.find(u"COM1 (/dev/ttyS0)"), std::u16string::npos) << WideToNarrow(t);
  EXPECT_NE(t.find(u"another program"), std::u16string::npos);
  ASSERT_EQ(control_->GetErrorText(static_cast<LONG>(0x80991234), &text), S_OK);
  EXPECT_NE(Text(text).find(u"0x80991234"), std::u16string::npos);
  ASSERT_EQ(control_->GetStatusText(999, &text), S_OK);
  EXPECT_NE(Text(text).find(u"0x000003E7"), std::u16string::npos);
}

TEST_F(VornicContractTest, CallsFromAnotherThreadAreRefused) {
  HRESULT hr = S_OK;
  VARIANT_BOOL open;
  std::thread other([&] { hr = control_->get_IsOpen(&open); });
  other.join();
  EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
}

TEST_F(VornicContractTest, VersionEnumPortsAndNullArguments) {
  BSTR version = nullptr;
  ASSERT_EQ(control_->GetVersion(&version), S_OK);
  EXPECT_FALSE(Text(version).empty());
  Variant ports;
  ASSERT_EQ(control_->EnumPorts(ports.Receive()), S_OK);
  EXPECT_EQ(ports.Type(), VT_ARRAY | VT_BSTR);
  EXPECT_EQ(control_->GetVersion(nullptr), E_POINTER);
  EXPECT_EQ(control_->Read(1, 0, nullptr), E_POINTER);
  EXPECT_EQ(control_->get_Baud(nullptr), E_POINTER);
}

TEST_F(VornicContractTest, TcpClientThroughTheInterface) {
  test::TLoopbackListener listener;
  ASSERT_EQ(control_->put_IOType(ioTcpClient), S_OK);
  BString host(u"127.0.0.1");
  BString service(NarrowToWide(listener.Service()));
  ASSERT_EQ(control_->put_Host(host.Get()), S_OK);
  ASSERT_EQ(control_->put_Service(service.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  TFd peer = listener.Accept();
  LONG written = 0;
  BString line(u"\u00e9t\u00e9\r\n");  // encoded in the narrow encoding: 7 bytes
  ASSERT_EQ(control_->Write(7, 1000, line.Get(), &written), S_OK);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(test::ReceiveSome(peer.Get(), 7), "\xc3\xa9t\xc3\xa9\r\n");
  EXPECT_LT(control_->Write(8, 1000, line.Get(), &written), 0);  // beyond the text
}

}  // namespace
}  // namespace connector
