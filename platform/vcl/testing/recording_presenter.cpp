/*
 * Plays the user's part in tests: boxes and modal forms are logged, then answered at once from
 * callbacks, a queue or a fallback. Instances nest through t_installed and previous_, each
 * remembering the one it replaced. They must therefore be destroyed in reverse order of
 * construction, on the thread that made them.
 */
#include "vcl/testing/recording_presenter.h"

#include "vcl/forms.h"

namespace {
// The presenter installed before, so that nesting fixtures restore each other.
thread_local IPresenter* t_installed = nullptr;
}  // namespace

TRecordingPresenter::TRecordingPresenter() : previous_(t_installed) {
  t_installed = this;
  SetPresenter(this);
}

TRecordingPresenter::~TRecordingPresenter() {
  t_installed = previous_;
  SetPresenter(previous_);
}

TModalResult TRecordingPresenter::MessageBox(const TMessageBox& box) {
  Boxes.push_back(box);
  if (OnMessageBox) {
    const TModalResult scripted = OnMessageBox(box);
    if (scripted != mrNone) {
      return scripted;
    }
  }
  if (!BoxAnswers.empty()) {
    const TModalResult answer = BoxAnswers.front();
    BoxAnswers.pop_front();
    return answer;
  }
  // The lowest button value wins: a box with mbOK and mbNo answers No. mbHelp is passed over, so a
  // box offering nothing else gets mrOk.
  for (int b = mbYes; b <= mbClose; ++b) {
    const auto button = static_cast<TMsgDlgBtn>(b);
    if (button != mbHelp && box.Buttons.Contains(button)) {
      return ModalResultOf(button);
    }
  }
  return mrOk;
}

TModalResult TRecordingPresenter::ShowModal(TForm& form) {
  ModalForms.push_back(form.Name());
  TModalResult result = OnShowModal ? OnShowModal(form) : mrCancel;
  if (result == mrNone) {
    result = form.ModalResult() != mrNone ? form.ModalResult() : mrCancel;
  }
  return result;
}

std::vector<std::string> TRecordingPresenter::Texts() const {
  std::vector<std::string> texts;
  for (const TMessageBox& box : Boxes) {
    texts.push_back(box.Text);
  }
  return texts;
}

void TRecordingPresenter::Clear() {
  // Empties the logs alone; queued BoxAnswers and both callbacks stay in force.
  Boxes.clear();
  ModalForms.clear();
}
