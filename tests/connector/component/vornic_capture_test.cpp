// Recording the session from the control: the dialog's switch and file, the same switch
// through the interface for hosts without the dialog, and neither in the stored state.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "capture_reader.h"
#include "com/persist.h"
#include "com/stream.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "form_controls.h"
#include "texts/error.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_presenter.h"

namespace connector {
namespace {

using test::Find;

class VornicCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(control_.As(headless_), S_OK);
    ASSERT_EQ(control_.As(persist_), S_OK);
    BString device(NarrowToWide(pty_.SlavePath()));
    ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  }
  std::vector<BYTE> Saved() {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream({}, stream.Receive()), S_OK);
    EXPECT_EQ(persist_->Save(stream.Get(), TRUE), S_OK);
    return MemoryStreamBytes(stream.Get());
  }
  std::string CapturePath() {
    BString path;
    EXPECT_EQ(headless_->get_CapturePath(path.Receive()), S_OK);
    return WideToNarrow(BstrView(path.Get()));
  }
  // Opens, sends `text` and closes.
  void Session(const std::string& text) {
    ASSERT_EQ(control_->Open(), S_OK);
    BString bytes(NarrowToWide(text));
    LONG sent = 0;
    ASSERT_EQ(control_->Write(static_cast<LONG>(text.size()), 1000, bytes.Get(), &sent), S_OK);
    EXPECT_EQ(pty_.Receive(text.size()), text);
    ASSERT_EQ(control_->Close(), S_OK);
  }

  test::TApartmentScope apartment_;
  TRecordingPresenter presenter_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<IVornicHeadless> headless_;
  ComPtr<IPersistStreamInit> persist_;
  test::TPty pty_;
  TTempDir dir_;
};

TEST_F(VornicCaptureTest, TheDialogsSwitchRecordsTheRunAndIsNotStored) {
  const std::vector<BYTE> before = Saved();
  const std::string path = dir_.Path() + "/run.pcapng";
  presenter_.OnShowModal = [&](TForm& form) {
    auto& box = Find<TCheckBox>(form, "cbxCapture");
    EXPECT_EQ(box.Caption(), "Record the session to a file");
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    Find<TButton>(form, "btnOK").Click();  // no file named: refused, the dialog stays
    EXPECT_EQ(form.ModalResult(), mrNone);
    Find<TEdit>(form, "eCapturePath").SetText(path);
    Find<TButton>(form, "btnOK").Click();
    return mrNone;
  };
  ASSERT_EQ(control_->Configure(), S_OK);
  ASSERT_EQ(presenter_.Boxes.size(), 1u);
  EXPECT_EQ(presenter_.Boxes[0].Text, TConnectorError(TErrorKind::NoCapturePath, 0, "").what());
  EXPECT_EQ(CapturePath(), path);
  EXPECT_EQ(Saved(), before);

  Session("MEAS?\r\n");
  std::vector<TCaptureRecord> records = ReadCapture(path);
  ASSERT_EQ(records.size(), 3u);  // open, the command, close
  EXPECT_EQ(records[1].kind, TCaptureRecord::TKind::Sent);
  EXPECT_EQ(records[1].data, "MEAS?\r\n");
  // tshark opens it: the open, the command going out, the close.
  FILE* tshark = ::popen(("tshark -r '" + path +
                          "' -T fields -e frame.interface_id -e frame.packet_flags_direction"
                          " 2>/dev/null")
                             .c_str(),
                         "r");
  ASSERT_NE(tshark, nullptr);
  std::string shown;
  char line[256];
  while (std::fgets(line, sizeof line, tshark) != nullptr) {
    shown += line;
  }
  EXPECT_EQ(::pclose(tshark), 0);
  EXPECT_EQ(shown, "1\t\n0\t0x00000002\n1\t\n");

  // Off through the interface for hosts without the dialog: the next run records nothing.
  BString none(u"");
  ASSERT_EQ(headless_->put_CapturePath(none.Get()), S_OK);
  EXPECT_EQ(CapturePath(), "");
  Session("*IDN?\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/run.1.pcapng"));
  EXPECT_EQ(ReadCapture(path).size(), 3u);

  // On again, and fixed while open like the reconnect switch.
  BString again(NarrowToWide(path));
  ASSERT_EQ(headless_->put_CapturePath(again.Get()), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  EXPECT_EQ(headless_->put_CapturePath(none.Get()), ErrorCode(TErrorKind::SettingWhileOpen));
  ASSERT_EQ(control_->Close(), S_OK);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/run.1.pcapng"));  // the first moved on
}

}  // namespace
}  // namespace connector
