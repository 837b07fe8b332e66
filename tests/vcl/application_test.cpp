/*
 * Takes one TApplication through its life on the test's own thread: initialization, form creation,
 * posted calls, the loop and shutdown. ApplicationTest starts without a backend, so its posts run
 * when ProcessMessages or a headless Run drains the apartment's queue. LoopTest installs a
 * recording backend before Initialize, and its loop mixes queued input with posts. In both
 * fixtures an exception that nobody catches ends as a box in the recording presenter, where the
 * tests read it back. State kept in statics and globals is reset by the tests that change it.
 */
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "com/apartment.h"
#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

namespace {

// Members are destroyed in reverse order, so the presenter outlives the application and can still
// take a box while that shuts down. The title is set here because the default error box carries
// it.
struct ApplicationTest : testing::Test {
  TRecordingPresenter presenter;
  TApplication application;
  ApplicationTest() {
    application.SetTitle("vornic-demo");
    application.Initialize();
  }
};

TEST_F(ApplicationTest, InitializeMakesTheThreadAnApartment) {
  EXPECT_EQ(Application, &application);
  EXPECT_TRUE(CoIsThreadSingleThreaded());
  EXPECT_NE(application.Apartment(), nullptr);
  application.Initialize();  // a second call changes nothing
  application.Shutdown();
  EXPECT_FALSE(CoIsThreadInitialized());
  // The fixture's application has been shut down but still exists, and that is enough to refuse a
  // second one.
  EXPECT_THROW(TApplication(), EComponentError);
}

TEST_F(ApplicationTest, HandleExceptionShowsTheDefaultErrorBox) {
  try {
    throw EConvertError("'abc' is not a valid integer value", 12);
  } catch (...) {
    // Without an argument HandleException reports the exception in flight, so this call has to
    // stay inside the catch block.
    application.HandleException();
  }
  application.HandleException(std::make_exception_ptr(std::runtime_error("plain")));
  // An int carries no message to show, which is why the third box falls back to a fixed text.
  application.HandleException(std::make_exception_ptr(42));
  ASSERT_EQ(presenter.Boxes.size(), 3u);
  EXPECT_EQ(presenter.Boxes[0].Kind, mtError);
  EXPECT_EQ(presenter.Boxes[0].Title, "vornic-demo");
  EXPECT_EQ(presenter.Boxes[0].Text, "'abc' is not a valid integer value");
  EXPECT_EQ(presenter.Boxes[0].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(presenter.Boxes[0].HelpContext, 12);
  EXPECT_EQ(presenter.Boxes[1].Text, "plain");
  EXPECT_EQ(presenter.Boxes[2].Text, "Unknown error");
}

TEST_F(ApplicationTest, PostsRunOnTheMainThreadOnlyWhenMessagesAreProcessed) {
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::thread::id ranOn;
  // The init-capture is evaluated here on the main thread, so the new thread starts with the
  // apartment already in hand.
  std::thread poster([&, apartment = application.Apartment()] {
    apartment->Post([&] {
      ranOn = std::this_thread::get_id();
      ++ran;
    });
  });
  // Joining first guarantees that the call is already queued. The zero below then proves that it
  // waits for ProcessMessages, not that the poster was slow.
  poster.join();
  EXPECT_EQ(ran, 0);
  application.ProcessMessages();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ranOn, main);
}

TEST_F(ApplicationTest, APostThatThrowsReachesTheErrorBoxAndTheRestRun) {
  bool after = false;
  // The first post throws while the second is still queued, and a single ProcessMessages has to
  // get through both.
  application.Apartment()->Post([] { throw Exception("from the device thread"); });
  application.Apartment()->Post([&] { after = true; });
  application.ProcessMessages();
  EXPECT_TRUE(after);
  EXPECT_EQ(presenter.Texts(), std::vector<std::string>{"from the device thread"});
}

TEST_F(ApplicationTest, HeadlessRunEndsWhenAPostTerminates) {
  int events = 0;
  // The posts may arrive before Run starts or while it is waiting; both must work. Terminate is
  // queued behind the three increments, so events has reached 3 when the loop ends. A plain int is
  // enough because the increments run on the main thread.
  std::thread device([&, apartment = application.Apartment()] {
    for (int i = 0; i < 3; ++i) {
      apartment->Post([&] { ++events; });
    }
    apartment->Post([] { Application->Terminate(); });
  });
  application.Run();
  device.join();
  EXPECT_EQ(events, 3);
  EXPECT_TRUE(application.Terminated());
}

// Records, from inside the description, whether CreateForm had set its reference yet.
class TProbe : public TComponent {
  VCL_DECLARE_CLASS(TProbe)
  explicit TProbe(TComponent* owner) : TComponent(owner) {}
  void AfterConstruction() override;
};

// A form whose description is a replaceable static pointer, so that a test can make the build
// fail. Its destructor notes whether the thread was still initialized for COM at that moment.
class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TComponent* owner) : TForm(owner) {}
  std::string_view WindowDescription() const override { return Description; }
  static inline const char* Description =
      "object ProbeForm: TForm\n  object P: TProbe\n  end\nend\n";
  static inline bool DestroyedInApartment = false;
  ~TProbeForm() override { DestroyedInApartment = CoIsThreadInitialized(); }
};

// Lives at namespace scope because TProbe::AfterConstruction reads it while the form is being
// built and cannot reach a test's locals.
TProbeForm* ProbeForm = nullptr;
bool ReferenceSetWhileBuilding = false;

void TProbe::AfterConstruction() {
  ReferenceSetWhileBuilding = ProbeForm != nullptr;
}

// The function-local static is built on first use, so the registration below can ask for it during
// static initialization.
const TClassInfo& TProbe::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TProbe, TComponent>("TProbe");
  return info;
}

// Runs as the program starts, before a test can load a description that names TProbe; an
// unregistered class would fail with EReadError.
const bool kProbeRegistered = [] {
  RegisterClass(TProbe::StaticClass());
  return true;
}();

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeTheContentsAreBuilt) {
  ReferenceSetWhileBuilding = false;
  application.CreateForm(ProbeForm);
  EXPECT_TRUE(ReferenceSetWhileBuilding);
  ASSERT_NE(ProbeForm, nullptr);
  EXPECT_EQ(application.MainForm(), ProbeForm);
  EXPECT_NE(ProbeForm->FindComponent("P"), nullptr);
  // Shutting down destroys the forms while the apartment is still there, then leaves it.
  TProbeForm::DestroyedInApartment = false;
  application.Shutdown();
  EXPECT_TRUE(TProbeForm::DestroyedInApartment);
  EXPECT_FALSE(CoIsThreadInitialized());
  // The global outlives the destroyed form and would otherwise leave a dangling pointer for later
  // tests.
  ProbeForm = nullptr;
}

TEST_F(ApplicationTest, AFormThatFailsToBuildIsGoneAndTheErrorPasses) {
  const char* saved = TProbeForm::Description;
  TProbeForm::Description = "object ProbeForm: TForm\n  object P: TNoSuchClass\n  end\nend\n";
  EXPECT_THROW(application.CreateForm(ProbeForm), EReadError);
  // Description is shared by all TProbeForm objects, so the valid text goes back before anything
  // else is checked.
  TProbeForm::Description = saved;
  EXPECT_EQ(ProbeForm, nullptr);
  EXPECT_EQ(application.MainForm(), nullptr);
  EXPECT_EQ(application.ComponentCount(), 0);
}

TEST_F(ApplicationTest, AHandlersExceptionFromUserInputGoesToTheErrorBox) {
  TRecordingBackend backend;
  auto* form = new TForm(&application);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->OnClick = [](TObject*) { throw EOleSysError(E_FAIL); };
  form->Show();
  backend.RecordOf(*button).Events->PeerClick();
  ASSERT_EQ(presenter.Boxes.size(), 1u);
  EXPECT_EQ(presenter.Boxes[0].Kind, mtError);
  EXPECT_EQ(presenter.Boxes[0].Text, HResultText(E_FAIL));
  // The local backend is destroyed before the fixture's application, so the form must release its
  // peers now and not wait for its owner.
  form->Free();
}

TEST_F(ApplicationTest, ReleaseDestroysTheFormFromTheLoop) {
  auto* form = new TForm(&application);  // not the main form: that one was never created
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  // With caFree, Close hides the form at once but leaves the destruction to the queue, so a
  // handler still running on the form does not lose it.
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(form->Visible());
  application.ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(application.ComponentCount(), 0);
}

// The loop of a real backend: input events one at a time, posted calls in between.
struct LoopTest : testing::Test {
  TRecordingPresenter presenter;
  TRecordingBackend backend;  // installed before Initialize, so the loop watches the queue
  TApplication application;
  TForm* MainForm = nullptr;
  LoopTest() { application.Initialize(); }
};

TEST_F(LoopTest, PostsRunBetweenInputEventsAndClosingTheMainFormEndsRun) {
  EXPECT_EQ(backend.WatchCount(), 1);
  std::vector<std::string> order;
  application.CreateForm(MainForm);
  auto* button = new TButton(MainForm);
  button->SetParent(MainForm);
  button->OnClick = [&](TObject*) {
    order.push_back("click");
    application.Apartment()->Post([&] { order.push_back("post"); });
  };
  // The peers do not exist until Run has shown the form, so the records are looked up inside the
  // lambdas, when the input is delivered.
  backend.QueueInput([&] { backend.RecordOf(*button).Events->PeerClick(); });
  backend.QueueInput([&] { order.push_back("second input"); });
  backend.QueueInput([&] { backend.RecordOf(*MainForm).Events->PeerCloseRequested(); });
  application.Run();
  // The second input was queued before the loop began, yet the post made by the click overtakes
  // it: waiting posts run before the next input event is taken.
  EXPECT_EQ(order, (std::vector<std::string>{"click", "post", "second input"}));
  EXPECT_TRUE(application.Terminated());
  EXPECT_TRUE(backend.RecordOf(*MainForm).Visible);  // shown by Run; destroyed at shutdown
  application.Shutdown();
  EXPECT_EQ(backend.WatchCount(), 0);
}

TEST_F(LoopTest, CloseQueryCanKeepTheMainFormOpen) {
  application.CreateForm(MainForm);
  int asked = 0;
  // The first request makes asked 1, and 1 > 1 refuses; the second makes it 2 and lets the form
  // close, which terminates the application.
  MainForm->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  MainForm->Show();
  MainForm->Close();
  EXPECT_FALSE(application.Terminated());
  MainForm->Close();
  EXPECT_TRUE(application.Terminated());
}

}  // namespace
