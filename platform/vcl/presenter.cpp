/*
 * Decides who answers modal requests and maps message box buttons to their results and captions.
 * Presenter() looks again on each call: an installed presenter wins, then the backend's, then a
 * headless fallback, so a change takes effect at the next request. The installed pointer is only
 * borrowed, so it must be replaced or set to null before its presenter is destroyed.
 */
#include "vcl/presenter.h"

#include <cstdio>

#include "vcl/peer.h"

namespace {

// Without a display nothing may wait for a person: the box goes to stderr and is answered
// with its first button.
class THeadlessPresenter final : public IPresenter {
 public:
  TModalResult MessageBox(const TMessageBox& box) override {
    std::fprintf(stderr, "[%s] %s\n", box.Title.c_str(), box.Text.c_str());
    // The scan follows the enum's order, not the order the caller listed: {mbCancel, mbOK} is
    // answered with mrOk. Help is passed over because it does not dismiss a box.
    for (int b = mbYes; b <= mbClose; ++b) {
      if (box.Buttons.Contains(static_cast<TMsgDlgBtn>(b)) && b != mbHelp) {
        return ModalResultOf(static_cast<TMsgDlgBtn>(b));
      }
    }
    // Reached when the set is empty or holds only mbHelp.
    return mrOk;
  }
  TModalResult ShowModal(TForm&) override { return mrCancel; }
};

IPresenter* g_presenter = nullptr;

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
    case mbClose:
      return mrClose;
  }
  // Only a value outside the enum gets here.
  return mrNone;
}

const char* ButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return "&Yes";
    case mbNo:
      return "&No";
    case mbOK:
      return "OK";
    case mbCancel:
      return "Cancel";
    case mbAbort:
      return "&Abort";
    case mbRetry:
      return "&Retry";
    case mbIgnore:
      return "&Ignore";
    case mbAll:
      return "&All";
    case mbNoToAll:
      return "N&o to All";
    case mbYesToAll:
      return "Yes to &All";
    case mbHelp:
      return "&Help";
    case mbClose:
      return "&Close";
  }
  return "";
}

const char* MsgDlgTitle(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      return "";
  }
  return "";
}

void SetPresenter(IPresenter* presenter) {
  g_presenter = presenter;
}

IPresenter& Presenter() {
  if (g_presenter != nullptr) {
    return *g_presenter;
  }
  if (IWidgetBackend* backend = WidgetBackend()) {
    return backend->Presenter();
  }
  // Built on first use and kept until the program exits, so the returned reference does not
  // dangle.
  static THeadlessPresenter headless;
  return headless;
}
