// A presenter for tests: it records every box and modal form instead of showing it, and
// answers from a script. Constructing one installs it (SetPresenter); destroying it puts
// back the presenter that was there before.
//
//   TRecordingPresenter presenter;
//   presenter.BoxAnswers.push_back(mrNo);             // the next box answers No
//   presenter.OnShowModal = [](TForm& form) {          // a modal form: edit it, choose OK
//     form.FindComponent("eHost")->...;
//     return mrOk;
//   };
//   ... code under test ...
//   ASSERT_EQ(presenter.Boxes.size(), 1u);
//   EXPECT_EQ(presenter.Boxes[0].Title, "Warning");
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "vcl/presenter.h"

class TRecordingPresenter final : public IPresenter {
 public:
  TRecordingPresenter();
  ~TRecordingPresenter();
  TRecordingPresenter(const TRecordingPresenter&) = delete;
  TRecordingPresenter& operator=(const TRecordingPresenter&) = delete;

  // Every box, in the order shown.
  std::vector<TMessageBox> Boxes;
  // The names of the forms shown modally, in order.
  std::vector<std::string> ModalForms;

  // Results for the coming boxes, oldest first. With none left, a box is answered with
  // the result of its first button (mbYes, mbNo, mbOK... in that order).
  std::deque<TModalResult> BoxAnswers;
  // Called for each box after it is recorded, before BoxAnswers: a result other than
  // mrNone answers the box. For checking the state at the moment a box is up.
  std::function<TModalResult(const TMessageBox&)> OnMessageBox;
  // Called for each modal form; it may change the form's controls or click its buttons.
  // Its result is the form's; mrNone takes the form's ModalResult, and mrCancel if that is
  // not set either. Without a callback the form is cancelled.
  std::function<TModalResult(TForm&)> OnShowModal;

  TModalResult MessageBox(const TMessageBox& box) override;
  TModalResult ShowModal(TForm& form) override;

  // The texts of all boxes, for compact assertions.
  std::vector<std::string> Texts() const;
  void Clear();

 private:
  IPresenter* previous_;
};
