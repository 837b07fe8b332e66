// Input that reaches a widget other than by typing or clicking (assistive technology, the
// clipboard, the widget's own API): the control holds exactly what the widget shows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "qstring_printer.h"
#include "qt/memo_view.h"
#include "qt/qt_backend.h"
#include "qt/qt_text.h"
#include "vcl/testing/sample_form.h"
#include "widget_of.h"

namespace {

// Shows the sample form and records the text of eBytes each time its OnChange runs. The handler
// reads the control, not the widget, so changes_ tells what a program would see at that moment.
class InputWithoutTyping : public testing::Test {
 protected:
  InputWithoutTyping() {
    form_ = CreateComponent<TSampleForm>(&owner_);
    form_->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*form_)));
    edit_ = qobject_cast<QLineEdit*>(WidgetOf(*form_->eBytes));
    // The handler is attached after the form is shown, so changes_ holds nothing from loading it.
    form_->eBytes->OnChange = [this](TObject*) { changes_.push_back(form_->eBytes->Text()); };
  }

  static QAccessibleInterface* AccessibleOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
  }

  TQtBackend backend_;
  TComponent owner_{nullptr};
  TSampleForm* form_ = nullptr;
  QLineEdit* edit_ = nullptr;
  std::vector<std::string> changes_;
};

// A text longer than the 32,767 characters a line edit keeps unless told otherwise.
QString LongText() {
  QString text;
  for (int i = 0; i < 5000; ++i) {
    text += QStringLiteral("line %1 \u00e9\u20ac; ").arg(i, 4, 10, QLatin1Char('0'));
  }
  return text;
}

TEST_F(InputWithoutTyping, AnEditHoldsWhatItShows) {
  ASSERT_NE(edit_, nullptr);
  const QString longText = LongText();
  ASSERT_GT(longText.size(), 32767);
  struct TCase {
    const char* Name;
    std::function<void(QLineEdit*)> Apply;
    QString Shown;
  };
  // The cases run in order on one line edit, and each accessible edit starts from the text before
  // it: 17 gains é at position 2, loses its first character to become 7é, and has both remaining
  // characters replaced by $14. Reordering them changes the expected texts.
  const TCase cases[] = {
      {"the widget's setText", [](QLineEdit* e) { e->setText("42"); }, "42"},
      {"accessible value", [](QLineEdit* e) { AccessibleOf(e)->setText(QAccessible::Value, "17"); },
       "17"},
      {"accessible insert",
       [](QLineEdit* e) { AccessibleOf(e)->editableTextInterface()->insertText(2, "\u00e9"); },
       "17\u00e9"},
      {"accessible delete",
       [](QLineEdit* e) { AccessibleOf(e)->editableTextInterface()->deleteText(0, 1); }, "7\u00e9"},
      {"accessible replace",
       [](QLineEdit* e) { AccessibleOf(e)->editableTextInterface()->replaceText(0, 2, "$14"); },
       "$14"},
      {"accessible value, long",
       [&](QLineEdit* e) { AccessibleOf(e)->setText(QAccessible::Value, longText); }, longText},
      {"pasted, long",
       [&](QLineEdit* e) {
         // Emptied first so that the paste has to supply the whole text; the case before it leaves
         // the same long text behind.
         e->setText("");
         QApplication::clipboard()->setText(longText);
         e->setFocus();
         QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
       },
       longText},
  };
  for (const TCase& c : cases) {
    changes_.clear();
    c.Apply(edit_);
    EXPECT_EQ(edit_->text().size(), c.Shown.size()) << c.Name;
    // Long texts are compared inside EXPECT_TRUE so that a failure does not print 70,000
    // characters; the size check above gives the first clue.
    EXPECT_TRUE(edit_->text() == c.Shown) << c.Name;
    EXPECT_TRUE(form_->eBytes->Text() == FromQt(c.Shown)) << c.Name;
    ASSERT_FALSE(changes_.empty()) << c.Name << ": OnChange ran";
    // One action may run OnChange more than once, as the paste case does by clearing first, so
    // only the last recorded text has to match.
    EXPECT_TRUE(changes_.back() == FromQt(c.Shown)) << c.Name;
  }
}

TEST_F(InputWithoutTyping, AControlsTextIsShownAsItIs) {
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"long", FromQt(LongText())},
      {"line breaks", "one\ntwo\r\nthree"},
      {"tab and NUL", std::string("a\tb\0c", 5)},
      {"not UTF-8", "caf\xE9 \xFF"},
  };
  for (const auto& c : cases) {
    form_->eBytes->SetText(c.Text);
    // The shown text is converted back to bytes before comparing. Even bytes that are not UTF-8,
    // such as a lone E9, must survive the trip into the widget and back.
    EXPECT_TRUE(FromQt(edit_->text()) == c.Text) << c.Name;
    EXPECT_TRUE(form_->eBytes->Text() == c.Text) << c.Name;
  }
  // The memo has no limit of its own either, set or appended to.
  auto* memo = qobject_cast<TMemoView*>(WidgetOf(*form_->meListenData));
  ASSERT_NE(memo, nullptr);
  const std::string text = FromQt(LongText());
  form_->meListenData->SetText(text);
  // The caret goes to the end, counted in bytes of the std::string, so SetSelText appends instead
  // of replacing. memo->Length() below counts QString characters, hence the size of LongText() and
  // not of text.
  form_->meListenData->SetSelStart(static_cast<int>(text.size()));
  form_->meListenData->SetSelText(text);
  EXPECT_EQ(memo->Length(), 2 * LongText().size());
  EXPECT_TRUE(FromQt(memo->Text()) == text + text);
}

TEST_F(InputWithoutTyping, AControlsLongTextIsTypedOnto) {
  const std::string text = FromQt(LongText());
  form_->eBytes->SetText(text);
  EXPECT_EQ(edit_->text().size(), LongText().size());
  edit_->setFocus();
  QTest::keyClick(edit_, Qt::Key_End);
  QTest::keyClick(edit_, Qt::Key_5);
  EXPECT_EQ(form_->eBytes->Text().size(), text.size() + 1);
  EXPECT_TRUE(form_->eBytes->Text() == text + "5");
  // A limit of the control's own still holds for what is typed.
  form_->eBytes->SetMaxLength(4);
  form_->eBytes->SetText("1234");
  QTest::keyClick(edit_, Qt::Key_End);
  QTest::keyClick(edit_, Qt::Key_5);
  EXPECT_EQ(form_->eBytes->Text(), "1234");
  EXPECT_EQ(edit_->text(), "1234");
}

TEST_F(InputWithoutTyping, ACheckBoxHoldsTheStateItShows) {
  auto* flow = qobject_cast<QCheckBox*>(WidgetOf(*form_->cbFlow));
  ASSERT_NE(flow, nullptr);
  int clicks = 0;
  // Counts runs of OnClick, which follows a change of state here even when no mouse or key caused
  // it.
  form_->cbFlow->OnClick = [&](TObject*) { ++clicks; };
  struct TCase {
    const char* Name;
    std::function<void()> Apply;
  };
  const TCase cases[] = {
      {"accessible toggle",
       [&] {
         AccessibleOf(flow)->actionInterface()->doAction(
             QAccessibleActionInterface::toggleAction());
       }},
      {"the widget's setChecked", [&] { flow->setChecked(!flow->isChecked()); }},
      {"the widget's toggle", [&] { flow->toggle(); }},
  };
  for (const TCase& c : cases) {
    const bool before = flow->isChecked();
    const int clicksBefore = clicks;
    c.Apply();
    // Stops the test if the action did not flip the box, since the two checks after it would then
    // say nothing about passing a change on.
    ASSERT_NE(flow->isChecked(), before) << c.Name;
    EXPECT_EQ(form_->cbFlow->Checked(), flow->isChecked()) << c.Name;
    EXPECT_EQ(clicks, clicksBefore + 1) << c.Name << ": OnClick ran once";
  }
  // The control's own change reaches the widget and runs OnClick once, not again as an echo.
  const int clicksBefore = clicks;
  form_->cbFlow->SetChecked(!form_->cbFlow->Checked());
  EXPECT_EQ(flow->isChecked(), form_->cbFlow->Checked());
  EXPECT_EQ(clicks, clicksBefore + 1);
}

TEST_F(InputWithoutTyping, AnEditableComboBoxHoldsTheTextItShows) {
  // The style has to change first: Qt gives a combo box a line edit only while it is editable, and
  // lineEdit() is null otherwise.
  form_->cbPort->SetStyle(csDropDown);
  auto* port = qobject_cast<QComboBox*>(WidgetOf(*form_->cbPort));
  ASSERT_NE(port, nullptr);
  ASSERT_NE(port->lineEdit(), nullptr);
  QAccessibleInterface* editor = AccessibleOf(port->lineEdit());
  editor->setText(QAccessible::Value, "/dev/ttyUSB7");
  EXPECT_EQ(port->currentText(), "/dev/ttyUSB7");
  EXPECT_EQ(form_->cbPort->Text(), "/dev/ttyUSB7");
  // A text that matches no item leaves the control without a selection, which is index -1.
  EXPECT_EQ(form_->cbPort->ItemIndex(), -1);
  editor->setText(QAccessible::Value, "COM1");
  EXPECT_EQ(form_->cbPort->Text(), "COM1");
  EXPECT_EQ(form_->cbPort->ItemIndex(), 0) << "a text that is an item selects it";
  // 40,005 characters, past a line edit's default limit, so the editor inside the combo box must
  // have that limit raised too.
  const QString longPath = "/dev/" + QString(40000, u'p');
  editor->setText(QAccessible::Value, longPath);
  EXPECT_EQ(port->currentText().size(), longPath.size());
  EXPECT_EQ(form_->cbPort->Text(), FromQt(longPath));
  // The control's own text is shown and not echoed back as input.
  form_->cbPort->SetText("COM2");
  EXPECT_EQ(port->currentText(), "COM2");
  EXPECT_EQ(form_->cbPort->ItemIndex(), 1);
}

}  // namespace
