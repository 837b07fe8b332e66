// A form of every kind of control, built by the Qt backend on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qstring_printer.h"
#include "qt/list_view.h"
#include "qt/memo_view.h"
#include "qt/qt_appearance.h"
#include "qt/qt_backend.h"
#include "qt/qt_image_peer.h"
#include "qt/qt_standard_peers.h"
#include "vcl/testing/sample_form.h"
#include "widget_of.h"

namespace {

// Shows a fresh sample form for each test and keeps its top-level widget in window_. Tests change
// the controls and read the widgets, or drive the widgets and read the controls; WidgetOf leads
// from a control to its widget.
class QtBackendForm : public testing::Test {
 protected:
  // The scale goes to the backend before the form exists, so the widgets are built at that scale
  // from the start. The window is waited for because geometry, visibility and focus are dependable
  // only once it is exposed. EXPECT is used since a gtest ASSERT returns from the function, which
  // a constructor does not allow.
  explicit QtBackendForm(double scale = 1.0) : backend_(scale) {
    form_ = CreateComponent<TSampleForm>(&owner_);
    form_->Show();
    window_ = WidgetOf(*form_);
    EXPECT_TRUE(window_ != nullptr && QTest::qWaitForWindowExposed(window_));
  }

  // The backend outlives the forms its peers belong to.
  TQtBackend backend_;
  // Members are destroyed in reverse order, so the owner goes before backend_. Moving this above
  // backend_ would turn that order round.
  TComponent owner_{nullptr};
  TSampleForm* form_ = nullptr;
  QWidget* window_ = nullptr;
};

TEST_F(QtBackendForm, EveryControlSitsAtItsGeometryInItsParent) {
  struct TPlace {
    TControl* Control;
    TControl* Parent;
    QRect Geometry;
  };
  // Each rectangle is relative to the parent named beside it, not to the form: btnOpen at (16, 24)
  // in GroupBox1, itself at (8, 8), lies at (24, 32) in the client area.
  const TPlace places[] = {
      {form_->GroupBox1, form_, {8, 8, 513, 97}},
      {form_->btnOpen, form_->GroupBox1, {16, 24, 97, 25}},
      {form_->btnClose, form_->GroupBox1, {16, 56, 97, 25}},
      {form_->Label1, form_->GroupBox1, {128, 32, 137, 13}},
      {form_->eBytes, form_->GroupBox1, {288, 26, 81, 21}},
      {form_->cbFlow, form_->GroupBox1, {288, 60, 97, 17}},
      {form_->cbPort, form_->GroupBox1, {400, 26, 97, 21}},
      {form_->GroupBox3, form_, {8, 224, 513, 185}},
      {form_->meListenData, form_->GroupBox3, {16, 96, 369, 73}},
      {form_->lbStatus, form_->GroupBox3, {400, 40, 97, 129}},
      {form_->Image1, form_, {13, 423, 153, 49}},
      {form_->Label9, form_, {173, 423, 158, 13}},
  };
  // The null check is an ASSERT because the lines after it dereference the widget. The control's
  // name is streamed into each failure, as the loop alone would not tell which row was wrong.
  for (const TPlace& place : places) {
    QWidget* widget = WidgetOf(*place.Control);
    ASSERT_NE(widget, nullptr) << place.Control->Name();
    EXPECT_EQ(widget->parentWidget(), WidgetOf(*place.Parent)) << place.Control->Name();
    EXPECT_EQ(widget->geometry(), place.Geometry) << place.Control->Name();
    EXPECT_TRUE(widget->isVisible()) << place.Control->Name();
  }
  // The form's bounds are its outer frame; the client area is that less the frame.
  const TFrameExtents frame = backend_.FrameExtents();
  EXPECT_EQ(window_->pos(), QPoint(238, 176));
  // Qt's pos() includes the window frame while size() leaves it out, so the position is compared
  // as it stands and the frame is subtracted from 546 x 514 only here.
  EXPECT_EQ(window_->size(), QSize(546 - frame.Left - frame.Right, 514 - frame.Top - frame.Bottom));
  EXPECT_EQ(form_->ClientWidth(), window_->width());
}

TEST_F(QtBackendForm, ControlsShowTheirTexts) {
  EXPECT_EQ(window_->windowTitle(), "Sample - Vornic ActiveX 2.2 Demo");
  EXPECT_EQ(qobject_cast<QGroupBox*>(WidgetOf(*form_->GroupBox1))->title(),
            " Open and Close the Device ");
  EXPECT_EQ(qobject_cast<QPushButton*>(WidgetOf(*form_->btnOpen))->text(), "Open");
  EXPECT_EQ(qobject_cast<QLabel*>(WidgetOf(*form_->Label1))->text(), "Opens the configured device");
  EXPECT_EQ(qobject_cast<QLabel*>(WidgetOf(*form_->Label9))->text(), "Example & Sons");
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetOf(*form_->eBytes))->text(), "20");
  auto* flow = qobject_cast<QCheckBox*>(WidgetOf(*form_->cbFlow));
  EXPECT_EQ(flow->text(), "RTS/CTS");
  EXPECT_TRUE(flow->isChecked());
  auto* port = qobject_cast<QComboBox*>(WidgetOf(*form_->cbPort));
  // A box that is not editable shows one of its items, so the current text also proves which of
  // the two is selected.
  EXPECT_FALSE(port->isEditable());
  EXPECT_EQ(port->count(), 2);
  EXPECT_EQ(port->currentText(), "COM2");
  auto* memo = qobject_cast<TMemoView*>(WidgetOf(*form_->meListenData));
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->IsReadOnly());
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->Length(), 0);
  auto* status = qobject_cast<TListBoxView*>(WidgetOf(*form_->lbStatus));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->Count(), 0);
  // The row height is in pixels at scale 1; the scaled fixture expects 20 for the same list.
  EXPECT_EQ(status->RowHeight(), 13);
  auto* image = dynamic_cast<TImageWidget*>(WidgetOf(*form_->Image1));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Picture().size(), QSize(2, 1));
  EXPECT_EQ(image->Picture().pixel(0, 0), 0xFFFFFFFFu);
  // The picture is drawn at its own 2 x 1 size in the top left corner, not stretched over the 153
  // x 49 control.
  EXPECT_EQ(image->PictureRect(), QRect(0, 0, 2, 1));
}

TEST_F(QtBackendForm, WidgetsCarryTheirControlsNames) {
  for (TControl* control :
       std::initializer_list<TControl*>{form_->GroupBox1, form_->btnOpen, form_->eBytes,
                                        form_->cbPort, form_->meListenData, form_->lbStatus}) {
    // Object names are compared as std::string because that is what the control's Name() is
    // compared with; the accessible names below are converted for the same reason.
    EXPECT_EQ(WidgetOf(*control)->objectName().toStdString(), control->Name());
  }
  // Controls without a caption are known to assistive technology by their name; the others
  // by their caption.
  for (TControl* control : std::initializer_list<TControl*>{form_->eBytes, form_->meListenData,
                                                            form_->lbStatus, form_->Image1}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(*control));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), control->Name());
  }
  // A combo box is named by its text on this platform; its description names the control.
  QAccessibleInterface* port = QAccessible::queryAccessibleInterface(WidgetOf(*form_->cbPort));
  EXPECT_EQ(port->text(QAccessible::Name), "COM2");
  EXPECT_EQ(port->text(QAccessible::Description), "cbPort");
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(WidgetOf(*form_->btnOpen));
  EXPECT_EQ(open->text(QAccessible::Name), "Open");
  // A modeless form is a frame, known by its caption.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Sample - Vornic ActiveX 2.2 Demo");
}

TEST_F(QtBackendForm, FontsFallBackToAnInstalledFamilyAtThePixelHeight) {
  // The font is read from the widget, so this covers the whole way from the form's font to what Qt
  // will draw with. QFontInfo then reports the font Qt really matched, which can differ from the
  // one asked for.
  const QFont label = WidgetOf(*form_->Label1)->font();
  EXPECT_EQ(label.pixelSize(), 11);
  EXPECT_EQ(label.family(), FamilyFor("MS Sans Serif"));
  // Whatever family that resolves to is one the system has.
  EXPECT_FALSE(QFontInfo(label).family().isEmpty());
  EXPECT_EQ(QFontInfo(label).pixelSize(), 11);
  EXPECT_EQ(WidgetOf(*form_->lbStatus)->font().pixelSize(), 11);

  // A family that is not installed gives way to one of the same kind that is, or to the
  // generic family of that kind; one that is installed is used as it is.
  struct TFamilyCase {
    // Requested is the name given to FamilyFor. Kind is the sort of family the fallback should
    // keep to, and the loop consults it for Monospace, where fixed pitch can be measured.
    const char* Requested;
    QFont::StyleHint Kind;
  };
  const TFamilyCase cases[] = {{"MS Sans Serif", QFont::SansSerif},
                               {"Courier New", QFont::Monospace},
                               {"Times New Roman", QFont::Serif},
                               {"No Such Family 42", QFont::SansSerif}};
  const QStringList installed = QFontDatabase::families();
  for (const TFamilyCase& c : cases) {
    const QString family = FamilyFor(c.Requested);
    const bool generic = family == "sans-serif" || family == "serif" || family == "monospace";
    // Three results pass: a generic name, an exact installed name, or a name the system lists only
    // with a foundry suffix. For the last, the filter looks for the family followed by a space and
    // an opening bracket.
    EXPECT_TRUE(generic || installed.contains(family) || !installed.filter(family + " [").isEmpty())
        << c.Requested << " -> " << family.toStdString();
    EXPECT_NE(family, "No Such Family 42");
    if (c.Kind == QFont::Monospace) {
      EXPECT_TRUE(QFontInfo(QFont(family)).fixedPitch()) << family.toStdString();
    }
  }
  // Families that two foundries offer are listed as "Family [foundry]".
  QString installedFamily = installed.value(0);
  // FamilyFor is expected to give back the bare name, so the suffix is cut off before it is used
  // as a request. value(0) yields an empty string when nothing is installed, and the ASSERT below
  // stops the test then.
  if (const qsizetype foundry = installedFamily.indexOf(" ["); foundry >= 0) {
    installedFamily.truncate(foundry);
  }
  ASSERT_FALSE(installedFamily.isEmpty());
  EXPECT_EQ(FamilyFor(installedFamily.toStdString()), installedFamily);
  // A positive height is the cell, which is more than the characters' height.
  TFontData cell;
  cell.Height = 16;
  // A cell of 16 also holds the font's internal leading, so the pixel size must come out smaller.
  // TScale() is the default scale, which keeps scaling out of the comparison.
  EXPECT_LT(FontOf(cell, TScale()).pixelSize(), 16);
  cell.Style = fsBold | fsItalic;
  EXPECT_TRUE(FontOf(cell, TScale()).bold());
  EXPECT_TRUE(FontOf(cell, TScale()).italic());
}

TEST_F(QtBackendForm, ColoursComeFromTheDesktopPalette) {
  const QPalette desktop = QApplication::palette();
  // The form's background takes the desktop's Button colour, not its Window colour, whereas the
  // memo's background uses Base like other entry fields.
  EXPECT_EQ(window_->palette().color(QPalette::Window), desktop.color(QPalette::Button));
  EXPECT_EQ(WidgetOf(*form_->meListenData)->palette().color(QPalette::Base),
            desktop.color(QPalette::Base));
  EXPECT_EQ(WidgetOf(*form_->Label1)->palette().color(QPalette::WindowText),
            desktop.color(QPalette::WindowText));
  EXPECT_EQ(ColorOf(clRed), QColor(255, 0, 0));
  // A TColor holds red in its lowest byte and blue in the third, the reverse of the usual RGB
  // order: 0x00336699 is red 0x99, green 0x66, blue 0x33. clHighlight is a system colour and is
  // looked up in the palette instead.
  EXPECT_EQ(ColorOf(0x00336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(ColorOf(clHighlight), desktop.color(QPalette::Highlight));

  form_->Label1->SetColor(clYellow);
  EXPECT_EQ(WidgetOf(*form_->Label1)->palette().color(QPalette::Window), QColor(255, 255, 0));
  // Without this flag Qt would leave the label's background unpainted, and the new palette colour
  // would not show.
  EXPECT_TRUE(WidgetOf(*form_->Label1)->autoFillBackground());
}

// The form is already on screen here, so each setter has to pass its change on to a live widget;
// nothing is rebuilt or shown again by the test.
TEST_F(QtBackendForm, ChangesAfterShowingReachTheWidgets) {
  form_->btnClose->SetEnabled(false);
  form_->btnClose->SetCaption("Stop");
  form_->Label1->SetVisible(false);
  form_->btnOpen->SetBounds(20, 30, 100, 40);
  EXPECT_FALSE(WidgetOf(*form_->btnClose)->isEnabled());
  EXPECT_EQ(qobject_cast<QPushButton*>(WidgetOf(*form_->btnClose))->text(), "Stop");
  EXPECT_FALSE(WidgetOf(*form_->Label1)->isVisible());
  EXPECT_EQ(WidgetOf(*form_->btnOpen)->geometry(), QRect(20, 30, 100, 40));
  // The box starts on COM2, so index 0 is a real change.
  form_->cbPort->SetItemIndex(0);
  EXPECT_EQ(qobject_cast<QComboBox*>(WidgetOf(*form_->cbPort))->currentText(), "COM1");
}

TEST_F(QtBackendForm, AnAutoSizedLabelCondensesItsTextIntoItsBounds) {
  auto* label = dynamic_cast<TLabelWidget*>(WidgetOf(*form_->Label1));
  ASSERT_NE(label, nullptr);
  // Measures with TextFont(), the font the label draws its text in, and not font(), which stays as
  // it was set. The two differ exactly when the text has been condensed.
  const auto fits = [label] {
    return QFontMetricsF(label->TextFont()).horizontalAdvance(label->text()) <= label->width();
  };
  // The longer caption cannot fit 137 pixels at normal width, so the stretch drops below 100 but
  // no lower than kMinStretch.
  form_->Label1->SetCaption("Opens the configured device, now");
  EXPECT_EQ(label->geometry(), QRect(128, 32, 137, 13)) << "the bounds stay";
  EXPECT_LT(label->TextFont().stretch(), 100);
  EXPECT_GE(label->TextFont().stretch(), TLabelWidget::kMinStretch);
  EXPECT_TRUE(fits());
  // The stretch is worked out anew for each caption. A short text after a long one must return to
  // the font's own stretch and not keep the narrowed one.
  form_->Label1->SetCaption("Opens");
  EXPECT_EQ(label->TextFont().stretch(), label->font().stretch()) << "short text as it is";
  // A label that is not auto-sized cuts its text off, as the classic one does.
  form_->Label1->SetCaption("Opens the configured device, now");
  auto* peer = dynamic_cast<ILabelPeer*>(form_->Label1->Peer());
  ASSERT_NE(peer, nullptr);
  // The setting is made on the peer directly, with the long caption already in place, so the label
  // has to drop the condensing without waiting for another text change.
  peer->SetAutoSize(false);
  EXPECT_EQ(label->TextFont().stretch(), label->font().stretch());
  EXPECT_FALSE(fits());
}

TEST_F(QtBackendForm, AGroupBoxsFrameStartsHalfATitleDown) {
  auto* group = dynamic_cast<TGroupBoxWidget*>(WidgetOf(*form_->GroupBox1));
  ASSERT_NE(group, nullptr);
  // The frame line runs through the middle of the title, with integer division: a font height of
  // 13 puts the top at 6. QRect's bottom() is the last row inside, hence height() - 1 below.
  EXPECT_EQ(group->FrameRect().top(), group->fontMetrics().height() / 2);
  EXPECT_EQ(group->FrameRect().bottom(), group->height() - 1);
  // Children laid out under the title clear it.
  EXPECT_GT(WidgetOf(*form_->btnOpen)->y(), group->fontMetrics().height());
}

// The form's handler appends the sender's name to Clicks, so the vector checks both that each
// click arrived once and that they came in order.
TEST_F(QtBackendForm, AClickReachesOnClick) {
  QTest::mouseClick(WidgetOf(*form_->btnOpen), Qt::LeftButton);
  QTest::mouseClick(WidgetOf(*form_->btnClose), Qt::LeftButton);
  EXPECT_EQ(form_->Clicks, (std::vector<std::string>{"btnOpen", "btnClose"}));
  form_->btnOpen->SetEnabled(false);
  QTest::mouseClick(WidgetOf(*form_->btnOpen), Qt::LeftButton);
  EXPECT_EQ(form_->Clicks.size(), 2u) << "a disabled button takes no click";
}

TEST_F(QtBackendForm, TypingAndPickingReachTheControls) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(*form_->eBytes));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_5);
  // The key event is built by hand so that it carries the text é itself; the line edit inserts an
  // event's text, not its key code.
  QKeyEvent eacute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
  QApplication::sendEvent(edit, &eacute);
  EXPECT_EQ(form_->eBytes->Text(), "205\xC3\xA9");
  // The control's text is UTF-8: 2, 0 and 5 take one byte each and é takes two, so the caret
  // stands at 5 although the line edit counts 4 characters.
  EXPECT_EQ(form_->eBytes->SelStart(), 5) << "bytes, not characters";
  // Shift+Home selects from the caret back to the start, so the start becomes 0 and the length
  // covers all five bytes.
  QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(form_->eBytes->SelStart(), 0);
  EXPECT_EQ(form_->eBytes->SelLength(), 5);

  // The box starts checked, so one click clears it.
  QTest::mouseClick(WidgetOf(*form_->cbFlow), Qt::LeftButton);
  EXPECT_FALSE(form_->cbFlow->Checked());

  form_->lbStatus->Items().Add("first");
  form_->lbStatus->Items().Add("second");
  auto* status = qobject_cast<TListBoxView*>(WidgetOf(*form_->lbStatus));
  // The click goes to the viewport, the child widget that receives a scroll area's mouse events,
  // and ItemRect is used in its coordinates. Row 1 is the second item, as rows count from 0.
  QTest::mouseClick(status->viewport(), Qt::LeftButton, {}, status->ItemRect(1).center());
  EXPECT_EQ(form_->lbStatus->ItemIndex(), 1);
}

TEST_F(QtBackendForm, TabFollowsTheFormsTabChain) {
  // QApplication::focusWidget() reports a widget only while one of the application's windows is
  // active, so the loop below depends on this wait.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  const std::vector<TWinControl*> chain = form_->TabChain();
  ASSERT_FALSE(chain.empty());
  WidgetOf(*chain.front())->setFocus(Qt::TabFocusReason);
  std::vector<std::string> visited;
  // Each pass records the focused control before pressing Tab, so the first entry is the front of
  // the chain and the last Tab leaves the final control unrecorded. A control that is skipped or
  // visited twice makes the lists differ.
  for (size_t i = 0; i < chain.size(); ++i) {
    const QWidget* focused = QApplication::focusWidget();
    // A composite widget's focus sits in a part of it; its peer's widget is an ancestor.
    while (focused != nullptr && QtHandleOf(focused) == nullptr) {
      focused = focused->parentWidget();
    }
    ASSERT_NE(focused, nullptr);
    TWinControl* control = FindControl(QtHandleOf(focused));
    ASSERT_NE(control, nullptr);
    visited.push_back(control->Name());
    // Tab goes to the widget that really has the focus, which may be an inner part, and not to the
    // ancestor found above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  std::vector<std::string> expected;
  for (TWinControl* control : chain) {
    expected.push_back(control->Name());
  }
  EXPECT_EQ(visited, expected);
}

// Handle and widget must convert both ways without loss, for the form as well as for a child
// control.
TEST_F(QtBackendForm, HandlesMapToTheWidgetsAndBack) {
  const HWND handle = form_->btnOpen->Handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(FindControl(handle), form_->btnOpen);
  EXPECT_EQ(QtWidgetOf(handle), WidgetOf(*form_->btnOpen));
  EXPECT_EQ(QtHandleOf(QtWidgetOf(handle)), handle);
  EXPECT_EQ(QtWidgetOf(form_->Handle()), window_);
  // Freeing the form destroys its widgets too, while the local handle keeps its old value. form_
  // is cleared because it would otherwise point at a destroyed form.
  form_->Free();
  form_ = nullptr;
  EXPECT_EQ(QtWidgetOf(handle), nullptr) << "a destroyed peer's handle finds nothing";
}

// The same form at 1.5 times its design size, for checks of rounding.
class QtBackendFormScaled : public QtBackendForm {
 protected:
  QtBackendFormScaled() : QtBackendForm(1.5) {}
};

// Both edges are scaled and rounded, and the size is their difference. GroupBox1 runs from 8 to
// 521, which becomes 12 to 782 (781.5 rounded up), so it is 770 wide. Scaling the width of 513
// alone would give 769.5 and could open gaps between neighbours.
TEST_F(QtBackendFormScaled, TheLayoutScalesByTheFactor) {
  // Edges scale, so neighbours that touch in the design still touch.
  EXPECT_EQ(WidgetOf(*form_->GroupBox1)->geometry(), QRect(12, 12, 770, 146));
  EXPECT_EQ(WidgetOf(*form_->btnOpen)->geometry(), QRect(24, 36, 146, 38));
  // Single lengths round half up as well: 11 * 1.5 = 16.5 gives 17, a row of 13 gives 20, and the
  // picture's height of 1 gives 2.
  EXPECT_EQ(WidgetOf(*form_->Label1)->font().pixelSize(), 17);
  EXPECT_EQ(qobject_cast<TListBoxView*>(WidgetOf(*form_->lbStatus))->RowHeight(), 20);
  auto* image = dynamic_cast<TImageWidget*>(WidgetOf(*form_->Image1));
  EXPECT_EQ(image->PictureRect(), QRect(0, 0, 3, 2));
}

// The window laid out for 96 dpi stays on the screen when a scale factor makes it too large
// for its stored position: moved in as far as needed, its top left corner kept in view.
// (The offscreen screen is 800 x 800.)
TEST(QtBackendFormPlacement, AScaledWindowStaysOnTheScreen) {
  // At 1.25 the window moves left to 800 - 682 = 118 and up to 800 - 643 = 157. At 1.5 its top and
  // bottom edges scale to 264 and 1035, a height of 771, so y is 29, while x stops at 0. At 2.0 it
  // is larger than the screen both ways and sits in the corner.
  const struct {
    double scale;
    QPoint expected;
  } cases[] = {
      {1.0, {238, 176}},   // fits where it is stored
      {1.25, {118, 157}},  // 682 x 643 from (298, 220) would end past 800
      {1.5, {0, 29}},      // 819 wide: wider than the screen
      {2.0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // Each scale gets its own backend, declared before the owner so that the form is gone before
    // the backend is.
    TQtBackend backend(c.scale);
    TComponent owner(nullptr);
    TSampleForm* form = CreateComponent<TSampleForm>(&owner);
    form->Show();
    QWidget* window = WidgetOf(*form);
    ASSERT_TRUE(window != nullptr && QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->pos(), c.expected);
    const QRect screen = window->screen()->availableGeometry();
    // Only the top left corner has to be on the screen, since at the larger scales the whole
    // window cannot be.
    EXPECT_TRUE(screen.contains(window->pos()));
    EXPECT_EQ(form->Left(), 238) << "the stored position stays as it is";
  }
}

}  // namespace
