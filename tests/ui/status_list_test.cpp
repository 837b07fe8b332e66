// The window's status list as a user reads it: the real window drawn by the Qt backend on
// the offscreen platform, fed the control's own status texts through the window's handler,
// and measured with the list's font at the scale factors a desktop uses.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include "VornicDemo/VornicDemo.h"
#include "com/text.h"
#include "qt/list_view.h"
#include "qt/qt_backend.h"
#include "qt/qt_handles.h"
#include "scripted_vornic.h"
#include "texts/status.h"
#include "vcl/application.h"
#include "vcl/testing/recording_presenter.h"

namespace {

struct TListCase {
  const char* name;
  double scale;
  const char* subject;  // the connection as the control names it
};

void PrintTo(const TListCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusListTest : public testing::TestWithParam<TListCase> {
 protected:
  StatusListTest() : backend_(GetParam().scale) {
    application_.Initialize();
    vornic_ = std::make_unique<TScriptedVornicClass>();
    const std::string subject = GetParam().subject;
    vornic_->Script().Answer("GetStatusText", [subject](const TCall& call) {
      return ReturnsText(NarrowToWide(connector::StatusText(call.Numbers.at(0), subject)));
    });
    Application->CreateForm(Form1);
    Form1->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(QtWidgetOf(Form1->Peer()->Handle())));
  }
  ~StatusListTest() override {
    application_.Shutdown();
    Form1 = nullptr;
    vornic_.reset();
  }

  TListBoxView& List() const {
    auto* list = qobject_cast<TListBoxView*>(QtWidgetOf(Form1->lbStatus->Peer()->Handle()));
    EXPECT_NE(list, nullptr);
    return *list;
  }

  TQtBackend backend_;
  TRecordingPresenter presenter_;
  TApplication application_;
  std::unique_ptr<TScriptedVornicClass> vornic_;
};

// Every status line the control raises reads whole in the window's 97-pixel list, also
// once the list has rows enough for its scroll bar, and the newest line is in view.
TEST_P(StatusListTest, EveryStatusLineReadsWholeAndTheNewestIsInView) {
  std::vector<LONG> codes;
  for (LONG code = connector::kFirstStatus; code <= connector::kLastStatus; ++code) {
    codes.push_back(code);
  }
  ASSERT_TRUE(vornic_->Script().Post(VornicEventId::OnStatusChange, {StatusArray(codes)}));
  application_.ProcessMessages();

  TListBoxView& list = List();
  ASSERT_EQ(list.Count(), static_cast<int>(codes.size()));
  // The scroll bar comes with the layout passes that the new rows ask for at the loop's
  // next turns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.verticalScrollBar()->isVisible(); }, 2000))
      << "the list should need its scroll bar";
  const QFontMetrics metrics(list.font());
  for (int row = 0; row < list.Count(); ++row) {
    EXPECT_LE(metrics.horizontalAdvance(list.Item(row)), list.TextRoom())
        << "cut: \"" << list.Item(row).toStdString() << "\"";
  }
  EXPECT_TRUE(list.viewport()->rect().contains(list.ItemRect(list.Count() - 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Connections, StatusListTest,
    testing::Values(TListCase{"Com1", 1.0, "COM1 (/dev/ttyS0)"},
                    TListCase{"Com12AtOneAndAQuarter", 1.25, "COM12 (/dev/ttyUSB0)"},
                    TListCase{"Com256AtOneAndAHalf", 1.5, "COM256 (/dev/ttyUSB0)"},
                    TListCase{"UsbPathAtTwice", 2.0, "/dev/ttyUSB0"},
                    TListCase{"AcmPath", 1.0, "/dev/ttyACM0"}, TListCase{"Pty", 1.0, "/dev/pts/12"},
                    TListCase{"StableName", 1.0,
                              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
                    TListCase{"TcpAtOneAndThreeQuarters", 1.75, "192.168.100.200:50000"},
                    TListCase{"Remote", 1.0, "rfc2217://192.168.100.200:2217"}),
    [](const testing::TestParamInfo<TListCase>& info) { return std::string(info.param.name); });

}  // namespace
