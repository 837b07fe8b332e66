// Start-up and shut-down of the window around its control: closing sends the control no
// request and releases it; a control that cannot be made fails the window's creation with
// the platform's error; the description is checked the way the build checks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "com/registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "vcl/form_reader.h"
#include "window_fixture.h"

class ShutDownTest : public WindowTest {
 protected:
  // Opens the connection and starts listening, as a user would before closing the window.
  void OpenAndListen(TForm1& form) {
    SetOpen(true);
    Script().Expect("Open", Ok());
    Script().Expect("StartListen", Ok());
    Click(form.btnOpen);
    Click(form.btnStartListen);
  }
};

TEST_F(ShutDownTest, ClosingTheWindowSendsNeitherCloseNorStopListenAndReleasesTheControl) {
  TForm1& form = CreateWindow();
  OpenAndListen(form);
  ASSERT_EQ(Script().Alive, 1);
  // The user closes the window while the loop runs.
  backend.QueueInput([this] { backend.RecordOf(*Form1).Events->PeerCloseRequested(); });
  application.Run();
  EXPECT_TRUE(application.Terminated());
  application.Shutdown();
  Form1 = nullptr;
  EXPECT_EQ(Script().CallLog(), (Log{"Open", "get IsOpen", "StartListen"}));
  EXPECT_EQ(Script().Alive, 0);
  EXPECT_EQ(Script().Advised(), 0);
  ExpectBoxes({});
}

TEST_F(ShutDownTest, DestroyingTheFormReleasesTheControlWithoutARequest) {
  TForm1& form = CreateWindow();
  OpenAndListen(form);
  Script().Calls.clear();
  Script().HostLog.clear();
  delete &form;
  Form1 = nullptr;
  EXPECT_TRUE(Script().Calls.empty());
  EXPECT_EQ(Script().Alive, 0);
  EXPECT_EQ(Script().HostLog, (Log{"DoVerb hide", "OLE Close", "SetClientSite null"}));
}

TEST_F(WindowTest, AControlThatCannotBeMadeFailsTheWindowsCreation) {
  struct Case {
    const char* what;
    std::function<void(TVornicScript&)> script;
    const char* says;  // what the platform says, within the message
  };
  const Case cases[] = {
      {"the class is not registered",
       [](TVornicScript& s) {
         s.CreateResult = REGDB_E_CLASSNOTREG;
         s.CreateError = Report(u"no registration entry for the class", u"");
       },
       "Class not registered: no registration entry for the class"},
      {"no stream persistence", [](TVornicScript& s) { s.HasPersistence = false; },
       "does not support IPersistStreamInit"},
      {"the stored state is refused", [](TVornicScript& s) { s.LoadResult = E_INVALIDARG; },
       "loading the stored state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vornic.reset();
    vornic = std::make_unique<TScriptedVornicClass>();
    c.script(Script());
    try {
      Application->CreateForm(Form1);
      ADD_FAILURE() << "the window was created";
    } catch (const Exception& e) {
      // The reader names the control it was making, then gives the platform's report.
      EXPECT_NE(e.Message().find("Vornic2"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Script().Alive, 0);
    // Nothing was shown.
    for (const auto& record : backend.Records()) {
      EXPECT_FALSE(record->Visible) << record->Name;
    }
    ExpectBoxes({});
  }
}

TEST_F(WindowTest, AControlWhoseServerCannotBeLoadedFailsTheWindowsCreation) {
  // A registration entry of our own, found before the build's, naming a library that is not
  // there.
  vornic->Revoke();
  const TTempDir folder;
  TScopedEnv registry("VORNIC_COM_REGISTRY", folder.Path());
  const std::string library = folder.Path() + "/missing-connector.so";
  folder.Write(ClassRegistrationFileName(CLSID_Vornic), "InprocServer=" + library + "\n");
  try {
    Application->CreateForm(Form1);
    ADD_FAILURE() << "the window was created";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Vornic2"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(HResultText(CO_E_DLLNOTFOUND)), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("missing-connector.so"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(Script().Created, 0);
}

// ---- the build-time check of the description

TEST(WindowDescription, TheShippedDescriptionPassesTheDesignModeCheckWithoutAControl) {
  RegisterVornicDemo();
  EXPECT_NO_THROW(CheckWindowDescription(kVornicDemoDescription, {"VornicDemo.vform", true}));
}

TEST(WindowDescription, MisspeltNamesAreRefusedWithTheirLine) {
  RegisterVornicDemo();
  struct Case {
    const char* from;
    const char* to;
    const char* says;
  };
  const Case cases[] = {
      {"OnClick = btnOpenClick", "OnClick = btnOpenClik", "btnOpenClik"},
      {"OnData = VornicOnData", "OnData = VornicOnDate", "VornicOnDate"},
      {"OnData = VornicOnData", "OnDat = VornicOnData", "OnDat"},
      // A handler of the wrong signature for the event.
      {"OnError = VornicAsyncError", "OnError = VornicOnData", "VornicOnData"},
      {"OnClick = btnReadClick", "OnClick = VornicAsyncError", "VornicAsyncError"},
      {"object lbStatus: TListBox", "object lbStatus: TListBx", "TListBx"},
      {"Caption = 'Start Listen'", "Captoin = 'Start Listen'", "Captoin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text(kVornicDemoDescription);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    text.replace(at, std::strlen(c.from), c.to);
    try {
      CheckWindowDescription(text, {"VornicDemo.vform", true});
      ADD_FAILURE() << "the description passed";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("VornicDemo.vform:" + std::to_string(line) + ":"),
                std::string::npos)
          << e.Message();
    }
  }
}
