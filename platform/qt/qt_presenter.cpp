/*
 * Turns a message box request into a QMessageBox, runs it until an answer ends it, and translates
 * the clicked button back into a modal result. The buttons are made from the requested set, and a
 * map from each button to its kind carries the answer back, so neither captions nor Qt's roles
 * decide the result. Modal forms are passed straight on to RunModalForm.
 */
#include "qt/qt_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "qt/qt_text.h"
#include "vcl/forms.h"

namespace {

QMessageBox::Icon IconOf(TMsgDlgType kind) {
  switch (kind) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      return QMessageBox::NoIcon;
  }
  // Reached only by a value outside the cases above.
  return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole RoleOf(TMsgDlgBtn button) {
  switch (button) {
    case mbOK:
    case mbAll:
    case mbYesToAll:
      return QMessageBox::AcceptRole;
    case mbCancel:
    case mbAbort:
    case mbClose:
      return QMessageBox::RejectRole;
    case mbYes:
      return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll:
      return QMessageBox::NoRole;
    case mbRetry:
    case mbIgnore:
    case mbHelp:
      return QMessageBox::ActionRole;
  }
  return QMessageBox::ActionRole;
}

}  // namespace

const char* ButtonName(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return "mbYes";
    case mbNo:
      return "mbNo";
    case mbOK:
      return "mbOK";
    case mbCancel:
      return "mbCancel";
    case mbAbort:
      return "mbAbort";
    case mbRetry:
      return "mbRetry";
    case mbIgnore:
      return "mbIgnore";
    case mbAll:
      return "mbAll";
    case mbNoToAll:
      return "mbNoToAll";
    case mbYesToAll:
      return "mbYesToAll";
    case mbHelp:
      return "mbHelp";
    case mbClose:
      return "mbClose";
  }
  return "";
}

TModalResult TQtPresenter::MessageBox(const TMessageBox& box) {
  QMessageBox dialog(QApplication::activeWindow());
  dialog.setObjectName(QLatin1String(kMessageBoxName));
  dialog.setWindowTitle(ToQt(box.Title));
  dialog.setIcon(IconOf(box.Kind));
  // Qt would otherwise guess the format, and a text with something like tags in it could be shown
  // as rich text.
  dialog.setTextFormat(Qt::PlainText);
  dialog.setText(ToQt(box.Text));

  // An empty set still gets an OK button, so the box can be answered.
  const TMsgDlgButtons buttons = box.Buttons.Empty() ? TMsgDlgButtons{mbOK} : box.Buttons;
  std::map<const QAbstractButton*, TMsgDlgBtn> kinds;
  QPushButton* first = nullptr;
  QPushButton* escape = nullptr;
  int count = 0;
  TMsgDlgBtn only = mbOK;
  // Goes by the enum's order, so the default button is the lowest kind in the set, however the
  // caller listed them.
  for (int b = mbYes; b <= mbClose; ++b) {
    const auto kind = static_cast<TMsgDlgBtn>(b);
    if (!buttons.Contains(kind)) {
      continue;
    }
    QPushButton* button = dialog.addButton(QString::fromUtf8(ButtonCaption(kind)), RoleOf(kind));
    button->setObjectName(QLatin1String(ButtonName(kind)));
    kinds[button] = kind;
    first = first != nullptr ? first : button;
    // Cancel takes the escape key even from a No or Close found earlier; those two take it only
    // while nobody has it. Yes, No and Cancel together give it to Cancel, Yes and No give it to
    // No.
    if (kind == mbCancel || (escape == nullptr && (kind == mbNo || kind == mbClose))) {
      escape = button;
    }
    // Help doesn't end the box, so it isn't counted as an answer: OK with Help has a count of 1,
    // and closing the box then means OK.
    if (kind != mbHelp) {
      ++count;
      only = kind;
    }
  }
  dialog.setDefaultButton(first);
  if (escape != nullptr) {
    dialog.setEscapeButton(escape);
  } else if (count == 1) {
    dialog.setEscapeButton(first);
  }
  for (;;) {
    dialog.exec();
    const QAbstractButton* clicked = dialog.clickedButton();
    auto it = kinds.find(clicked);
    if (it == kinds.end()) {
      // Closed without a button: Cancel, or the only button there is.
      return count == 1 ? ModalResultOf(only) : mrCancel;
    }
    // Help asks for help and leaves the box up.
    if (it->second != mbHelp) {
      return ModalResultOf(it->second);
    }
  }
}

TModalResult TQtPresenter::ShowModal(TForm& form) {
  return RunModalForm(form);
}
