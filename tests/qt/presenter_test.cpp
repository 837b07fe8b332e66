// The Qt presenter: real modal message boxes, the default error box and modal forms.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "modal_helpers.h"
#include "qstring_printer.h"
#include "qt/qt_backend.h"
#include "qt/qt_form_peer.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/testing/sample_form.h"
#include "widget_of.h"

namespace {

// gtest builds a new fixture for each test, so every test gets its own backend, which lives until
// the test body has ended. The tests don't use backend_ by name; the one that needs the backend
// itself asks WidgetBackend() for it.
class QtPresenter : public testing::Test {
 protected:
  TQtBackend backend_{1.0};
};

// One row of the table below: Kind, Text and Buttons go into MessageDlg, Title to Captions are
// what the box must then show, and Click with Result says how it is ended.
struct TBoxCase {
  TMsgDlgType Kind;
  // UTF-8, both when it is passed to MessageDlg and when it is decoded for the comparison.
  const char* Text;
  TMsgDlgButtons Buttons;
  const char* Title;
  QMessageBox::Icon Icon;
  // Full button texts including the mnemonic ampersand. Their order is free, because both lists
  // are sorted before they are compared.
  std::vector<const char*> Captions;
  // The button the test clicks, by object name, and the result that gives.
  const char* Click;
  TModalResult Result;
};

class QtPresenterBoxes : public QtPresenter, public testing::WithParamInterface<TBoxCase> {};

TEST_P(QtPresenterBoxes, MessageDlgShowsTheBoxOfItsKind) {
  const TBoxCase& c = GetParam();
  QString seenTitle;
  QString seenText;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  std::vector<QString> seenCaptions;
  bool modal = false;
  // Has to exist before MessageDlg is called, because that call returns only once the box has
  // ended. The lambda runs while the box is open, so it copies title, text, icon and captions into
  // locals for the checks that follow.
  TModalAnswer answer([&](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    // A fatal assertion inside the lambda leaves the lambda alone; the test body still runs its
    // own checks once MessageDlg is back.
    ASSERT_NE(box, nullptr) << "the modal window is no message box";
    EXPECT_EQ(box->objectName(), kMessageBoxName);
    modal = box->isModal();
    seenTitle = box->windowTitle();
    seenText = box->text();
    seenIcon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      seenCaptions.push_back(button->text());
    }
    // Found by object name and not by caption, so "mbNo" finds the button that reads "&No".
    auto* click = box->findChild<QPushButton*>(QLatin1String(c.Click));
    ASSERT_NE(click, nullptr) << c.Click;
    QTest::mouseClick(click, Qt::LeftButton);
  });
  EXPECT_EQ(MessageDlg(c.Text, c.Kind, c.Buttons, 0), c.Result);
  EXPECT_TRUE(modal);
  EXPECT_EQ(seenTitle, c.Title);
  EXPECT_EQ(seenText, QString::fromUtf8(c.Text));
  EXPECT_EQ(seenIcon, c.Icon);
  std::vector<QString> captions;
  for (const char* caption : c.Captions) {
    captions.push_back(QString::fromUtf8(caption));
  }
  // Sorting both sides leaves the order of the buttons out of the test and still catches a
  // missing, extra or doubled one.
  std::sort(captions.begin(), captions.end());
  std::sort(seenCaptions.begin(), seenCaptions.end());
  EXPECT_EQ(seenCaptions, captions);
}

// The bytes C3 A9 in the second row are a single é in UTF-8; decoded as Latin-1 they would show as
// two characters and the text check would fail. The last row clicks the second of two buttons, so
// a result taken from the first button would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtPresenterBoxes,
    testing::Values(
        TBoxCase{mtWarning,
                 "Open connection first!",
                 {mbOK},
                 "Warning",
                 QMessageBox::Warning,
                 {"OK"},
                 "mbOK",
                 mrOk},
        TBoxCase{mtInformation,
                 "20 Bytes received: h\xC3\xA9llo",
                 {mbOK},
                 "Information",
                 QMessageBox::Information,
                 {"OK"},
                 "mbOK",
                 mrOk},
        TBoxCase{
            mtError, "Port busy", {mbOK}, "Error", QMessageBox::Critical, {"OK"}, "mbOK", mrOk},
        TBoxCase{mtConfirmation,
                 "Really?",
                 {mbYes, mbNo},
                 "Confirm",
                 QMessageBox::Question,
                 {"&Yes", "&No"},
                 "mbNo",
                 mrNo}));

// Escape on a box with the single button OK gives mrOk, although no Cancel was offered. With Yes,
// No and Cancel the same key gives mrCancel.
TEST_F(QtPresenter, ABoxClosedWithoutAButtonGivesItsOnlyButton) {
  {
    // The inner block ends this helper before the next one is made, so only one is alive at a
    // time.
    TModalAnswer escape([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("Connection has been closed by the server...", mtWarning, {mbOK}, 0),
              mrOk);
  }
  TModalAnswer escape([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  EXPECT_EQ(MessageDlg("Save?", mtConfirmation, {mbYes, mbNo, mbCancel}, 0), mrCancel);
}

// HandleException gets the exception as a pointer, so nothing has to be thrown. The box takes its
// title from the application and not from its kind, as the MessageDlg boxes above do.
TEST_F(QtPresenter, TheDefaultErrorBoxShowsTheMessage) {
  TApplication application;
  application.SetTitle("vornic-demo");
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  TModalAnswer answer([&](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    box->findChild<QPushButton*>(QStringLiteral("mbOK"))->click();
  });
  application.HandleException(std::make_exception_ptr(Exception("Interface not supported")));
  EXPECT_EQ(title, "vornic-demo");
  EXPECT_EQ(text, "Interface not supported");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, 1);
}

// The tests below rely on these values: ModalResult 1 is what ShowModal must return as mrOk,
// Default makes btnOK the default button, and 300 by 200 is the size used to work out the centred
// position.
constexpr const char* kDialogDescription = R"(object Dialog: TForm
  Left = 100
  Top = 100
  Width = 300
  Height = 200
  Caption = 'Settings'
  BorderStyle = bsDialog
  object btnOK: TButton
    Left = 100
    Top = 120
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
end
)";

// Has no field for btnOK, so the tests look the button up by its object name in the form's window.
class TDialogForm : public TForm {
 public:
  explicit TDialogForm(TComponent* owner) : TForm(owner) {}
  std::string_view WindowDescription() const override { return kDialogDescription; }
};

TEST_F(QtPresenter, ShowModalRunsTheFormAsAModalDialogUntilItHasAResult) {
  TComponent owner(nullptr);
  auto* dialog = CreateComponent<TDialogForm>(&owner);
  bool modal = false;
  bool isDialog = false;
  QString title;
  {
    TModalAnswer answer([&](QWidget& window) {
      isDialog = qobject_cast<TFormWindow*>(&window) != nullptr;
      // Checks both the window modality and the role reported to assistive tools, since a window
      // can block the others without being announced as a dialog.
      modal = window.windowModality() == Qt::ApplicationModal &&
              QAccessible::queryAccessibleInterface(&window)->role() == QAccessible::Dialog;
      title = window.windowTitle();
      auto* ok = window.findChild<QPushButton*>(QStringLiteral("btnOK"));
      ASSERT_NE(ok, nullptr);
      EXPECT_TRUE(ok->isDefault());
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
  }
  EXPECT_TRUE(isDialog);
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, "Settings");
  EXPECT_FALSE(WidgetOf(*dialog)->isVisible()) << "hidden again once it ended";

  // The frame's close button ends it with Cancel.
  TModalAnswer close([](QWidget& window) { window.close(); });
  // The same form object runs a second time, so an mrOk left over from the first run would show up
  // here.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(QtPresenter, EscapeEndsAModalFormWithCancelButLeavesAModelessOneOpen) {
  TComponent owner(nullptr);
  auto* dialog = CreateComponent<TDialogForm>(&owner);
  {
    TModalAnswer escape([](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
  }
  dialog->Show();
  QTest::keyClick(WidgetOf(*dialog), Qt::Key_Escape);
  // Delivers events that the key press may have queued, so that a delayed close would take effect
  // before the form is checked.
  QApplication::processEvents();
  EXPECT_TRUE(dialog->Visible());
  EXPECT_TRUE(WidgetOf(*dialog)->isVisible());
}

// The description puts the form at 100, 100, so the position has to come from poScreenCenter. On a
// desktop of 1920 by 1040 at 0, 0 the form belongs at (1920 - 300) / 2 = 810 and (1040 - 200) / 2
// = 420.
TEST_F(QtPresenter, ACentredFormIsPlacedInTheMiddleOfTheDesktop) {
  TComponent owner(nullptr);
  auto* dialog = CreateComponent<TDialogForm>(&owner);
  dialog->SetPosition(poScreenCenter);
  const TBounds desktop = dynamic_cast<TQtBackend&>(*WidgetBackend()).DesktopBounds();
  // Without a real desktop width the expected position would mean nothing: (0 - 300) / 2 is -150.
  ASSERT_GT(desktop.Width, 0);
  dialog->Show();
  EXPECT_EQ(dialog->Left(), desktop.Left + (desktop.Width - 300) / 2);
  EXPECT_EQ(dialog->Top(), desktop.Top + (desktop.Height - 200) / 2);
}

}  // namespace
