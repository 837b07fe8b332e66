// The demo window as the program builds it, from its compiled-in description, hosting the
// scripted connector; headless with the recording backend (so clicks come from the peers
// and an uncaught error reaches the default error box, as with a user) and the recording
// presenter for every box.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VornicDemo/VornicDemo.h"
#include "scripted_vornic.h"
#include "vcl/application.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

// One box as a test expects it: the kind decides the title.
struct TExpectedBox {
  TMsgDlgType Kind;
  std::string Text;
};

inline TExpectedBox Warning(std::string text) {
  return {mtWarning, std::move(text)};
}
inline TExpectedBox Information(std::string text) {
  return {mtInformation, std::move(text)};
}
// The application's default error box.
inline TExpectedBox ErrorBox(std::string text) {
  return {mtError, std::move(text)};
}

class WindowTest : public testing::Test {
 protected:
  using Log = std::vector<std::string>;

  WindowTest() {
    application.Initialize();
    vornic = std::make_unique<TScriptedVornicClass>();
  }
  ~WindowTest() override {
    application.Shutdown();
    Form1 = nullptr;
    vornic.reset();
  }

  // Creates Form1 as the program does and shows it; forgets the host's set-up calls.
  TForm1& CreateWindow() {
    Application->CreateForm(Form1);
    Form1->Show();
    EXPECT_TRUE(Script().Calls.empty()) << "building the window asked the control something";
    Script().HostLog.clear();
    return *Form1;
  }

  // The user clicks the button.
  void Click(TButton* button) { backend.RecordOf(*button).Events->PeerClick(); }

  TVornicScript& Script() { return vornic->Script(); }
  void SetOpen(bool open) { Script().SetProperty(VornicDispId::IsOpen, Variant::FromBool(open)); }

  // Every box shown since the last call, each with its title, one OK button and help
  // context 0 (the default error box: the application's title and its help context).
  void ExpectBoxes(const std::vector<TExpectedBox>& expected) {
    ASSERT_EQ(presenter.Texts().size(), expected.size()) << Shown();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const TMessageBox& box = presenter.Boxes[i];
      EXPECT_EQ(box.Kind, expected[i].Kind) << box.Text;
      EXPECT_EQ(box.Text, expected[i].Text);
      const std::string title = expected[i].Kind == mtWarning       ? "Warning"
                                : expected[i].Kind == mtInformation ? "Information"
                                                                    : application.Title();
      EXPECT_EQ(box.Title, title) << box.Text;
      EXPECT_EQ(box.Buttons, (TMsgDlgButtons{mbOK})) << box.Text;
      EXPECT_EQ(box.HelpContext, 0) << box.Text;
    }
    presenter.Clear();
  }

  std::string Shown() const {
    std::string shown;
    for (const std::string& text : presenter.Texts()) {
      shown += "[" + text + "] ";
    }
    return "boxes shown: " + shown;
  }

  TRecordingBackend backend;
  TRecordingPresenter presenter;
  TApplication application;
  std::unique_ptr<TScriptedVornicClass> vornic;
};
