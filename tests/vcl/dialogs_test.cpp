/*
 * Checks message boxes and modal forms with a presenter or backend standing in for the user.
 * MessageDlg and ShowMessage hand a TMessageBox to the current TRecordingPresenter, which stores
 * it and returns an answer. ShowModal gets its result from the presenter's callback, or with a
 * backend from a modal loop fed with queued input; in both cases a button's modal result can
 * decide the outcome.
 */
#include "vcl/dialogs.h"

#include <gtest/gtest.h>

#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

namespace {

TEST(MessageDlg, WarningAndInformationBoxes) {
  TRecordingPresenter presenter;
  EXPECT_EQ(MessageDlg("Open connection first !", mtWarning, {mbOK}, 0), mrOk);
  EXPECT_EQ(MessageDlg("20 Bytes received: abc", mtInformation, {mbOK}, 0), mrOk);
  ASSERT_EQ(presenter.Boxes.size(), 2u);
  const TMessageBox& warning = presenter.Boxes[0];
  EXPECT_EQ(warning.Kind, mtWarning);
  EXPECT_EQ(warning.Title, "Warning");
  EXPECT_EQ(warning.Text, "Open connection first !");
  EXPECT_EQ(warning.Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(warning.HelpContext, 0);
  const TMessageBox& information = presenter.Boxes[1];
  EXPECT_EQ(information.Kind, mtInformation);
  EXPECT_EQ(information.Title, "Information");
  EXPECT_EQ(information.Buttons, TMsgDlgButtons{mbOK});
}

TEST(MessageDlg, AnswersComeFromTheScript) {
  TRecordingPresenter presenter;
  // One scripted answer serves the first box; with the list used up, the second gets the result of
  // its first button.
  presenter.BoxAnswers = {mrNo};
  EXPECT_EQ(MessageDlg("Save?", mtConfirmation, {mbYes, mbNo}, 5), mrNo);
  EXPECT_EQ(MessageDlg("Again?", mtConfirmation, {mbNo, mbCancel}, 0), mrNo);  // first button
  // From here the callback picks the answer from the box's text.
  presenter.OnMessageBox = [](const TMessageBox& box) {
    return box.Text == "Retry?" ? mrRetry : mrNone;
  };
  EXPECT_EQ(MessageDlg("Retry?", mtError, {mbAbort, mbRetry}, 0), mrRetry);
  EXPECT_EQ(presenter.Boxes[0].Title, "Confirm");
  EXPECT_EQ(presenter.Boxes[0].HelpContext, 5);
  EXPECT_EQ(presenter.Boxes[2].Title, "Error");
  EXPECT_EQ(presenter.Texts(), (std::vector<std::string>{"Save?", "Again?", "Retry?"}));
}

TEST(MessageDlg, PresentersNestAndRestore) {
  TRecordingPresenter outer;
  {
    // The newest presenter takes the boxes while it exists, and its destructor puts the outer one
    // back. The outer therefore records one box, not two.
    TRecordingPresenter inner;
    ShowMessage("inner");
    EXPECT_EQ(inner.Boxes.size(), 1u);
  }
  ShowMessage("outer");
  ASSERT_EQ(outer.Boxes.size(), 1u);
  EXPECT_EQ(outer.Boxes[0].Kind, mtCustom);
  EXPECT_EQ(outer.Boxes[0].Text, "outer");
}

TEST(MessageDlg, ButtonsAndTitles) {
  EXPECT_STREQ(ButtonCaption(mbOK), "OK");
  EXPECT_EQ(ModalResultOf(mbCancel), mrCancel);
  // The help button has no modal result of its own.
  EXPECT_EQ(ModalResultOf(mbHelp), mrNone);
  EXPECT_STREQ(MsgDlgTitle(mtInformation), "Information");
  EXPECT_TRUE((TMsgDlgButtons{mbYes, mbNo}).Contains(mbNo));
  EXPECT_FALSE((TMsgDlgButtons{mbYes, mbNo}).Contains(mbOK));
}

// A dialog with an edit and OK/Cancel buttons, as the control's configuration dialog is.
struct TDialog {
  TForm* form;
  TEdit* edit;
  TButton* ok;
  explicit TDialog(TComponent* owner) {
    form = new TForm(owner);
    form->SetName("ConfigDialog");
    edit = new TEdit(form);
    edit->SetParent(form);
    ok = new TButton(form);
    ok->SetParent(form);
    // A click on this button is what sets the form's result to mrOk; no handler is involved.
    ok->SetModalResult(mrOk);
  }
};

TEST(ShowModal, TheScriptEditsTheFormAndChoosesTheResult) {
  TRecordingPresenter presenter;
  TComponent owner(nullptr);
  TDialog dialog(&owner);
  presenter.OnShowModal = [&](TForm& form) {
    EXPECT_TRUE(form.IsModal());
    dialog.edit->SetText("COM3");
    dialog.ok->Click();
    // Returning mrNone leaves the result already set by the click; the call below then reports
    // mrOk.
    return mrNone;  // the button's result stands
  };
  EXPECT_EQ(dialog.form->ShowModal(), mrOk);
  EXPECT_EQ(dialog.edit->Text(), "COM3");
  EXPECT_FALSE(dialog.form->Visible());
  EXPECT_FALSE(dialog.form->IsModal());
  EXPECT_EQ(presenter.ModalForms, std::vector<std::string>{"ConfigDialog"});
  presenter.OnShowModal = nullptr;
  // Without a script the answer is mrCancel, which also shows that mrOk from the previous run is
  // not carried over.
  EXPECT_EQ(dialog.form->ShowModal(), mrCancel);
}

TEST(ShowModal, ABackendRunsItsModalLoopUntilTheResultIsSet) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TDialog dialog(&owner);
  // Called with the form already visible. It just queues the input; the modal loop then delivers
  // the typing and the click, and ends when the click sets the result.
  backend.OnRunModal = [&](TPeerRecord& form) {
    EXPECT_TRUE(form.Visible);
    backend.QueueInput([&] { backend.RecordOf(*dialog.edit).Events->PeerTextEdited("typed"); });
    backend.QueueInput([&] { backend.RecordOf(*dialog.ok).Events->PeerClick(); });
  };
  EXPECT_EQ(dialog.form->ShowModal(), mrOk);
  EXPECT_EQ(dialog.edit->Text(), "typed");
  EXPECT_FALSE(backend.RecordOf(*dialog.form).Visible);
  // Closing the window cancels.
  backend.OnRunModal = [&](TPeerRecord& form) {
    // This lambda runs after the callback has returned, but form refers to the backend's record,
    // which is still there.
    backend.QueueInput([&form] { form.Events->PeerCloseRequested(); });
  };
  EXPECT_EQ(dialog.form->ShowModal(), mrCancel);
}

}  // namespace
