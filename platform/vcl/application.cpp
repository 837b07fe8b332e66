/*
 * Ties the main thread's apartment, which queues posted calls, to the installed widget backend,
 * and owns the forms while the program runs. Initialize comes first because it obtains the
 * apartment. Run then hands control to the backend's loop, which drains posted calls when the
 * apartment's wake descriptor becomes readable, or waits on that descriptor itself when there is
 * no backend. Exceptions from posted calls end up in HandleException, and Shutdown takes
 * everything down in roughly the reverse order.
 */
#include "vcl/application.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "com/apartment.h"
#include "vcl/dialogs.h"

TApplication* Application = nullptr;

namespace {

// How long the loop runs posted calls before it looks at input, painting and accessibility
// requests again: short enough that a click during a flood of events is answered at once.
constexpr auto kPostedCallSlice = std::chrono::milliseconds(5);

}  // namespace

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TApplication, TComponent>("TApplication");
  return info;
}

TApplication::TApplication() : TComponent(nullptr), title_(program_invocation_short_name) {
  // A throw here leaves the global pointing at the first instance, because the destructor of a
  // half-constructed object does not run.
  if (Application != nullptr) {
    throw EComponentError("An application exists already");
  }
  Application = this;
}

TApplication::~TApplication() {
  Shutdown();
  if (Application == this) {
    Application = nullptr;
  }
}

void TApplication::Initialize() {
  if (apartment_ != nullptr) {
    return;
  }
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    throw EOleSysError(hr);
  }
  coInitialized_ = true;
  apartment_ = TApartment::Current();
  apartment_->SetExceptionHandler([](std::exception_ptr error) { HandleUncaughtException(error); });
  WatchApartment();
}

void TApplication::WatchApartment() {
  IWidgetBackend* backend = WidgetBackend();
  // Initialize, Run and ProcessMessages each call this, so a backend installed late is still
  // picked up; watchedBy_ turns repeated calls into no-ops.
  if (backend == nullptr || backend == watchedBy_ || apartment_ == nullptr) {
    return;
  }
  backend->WatchReadable(apartment_->WakeFd(), [this] { DrainPostsForASlice(); });
  watchedBy_ = backend;
}

void TApplication::FormCreated(TForm* form) {
  if (mainForm_ == nullptr) {
    mainForm_ = form;
  }
}

void TApplication::FormFailed(TForm* form) {
  // The slot is emptied before the delete so that MainForm() never returns a destroyed form; the
  // next form created then becomes the main form.
  if (mainForm_ == form) {
    mainForm_ = nullptr;
  }
  delete form;
}

void TApplication::DrainPosts() {
  if (apartment_ != nullptr) {
    apartment_->Drain();
  }
}

void TApplication::DrainPostsForASlice() {
  if (apartment_ != nullptr) {
    apartment_->Drain(kPostedCallSlice);
  }
}

void TApplication::Run() {
  if (terminated_) {
    return;
  }
  WatchApartment();
  if (mainForm_ != nullptr) {
    mainForm_->Show();
  }
  if (IWidgetBackend* backend = WidgetBackend()) {
    // Show can run code that calls Terminate, so the flag is tested again before entering a loop
    // that may not have seen the Quit.
    if (!terminated_) {
      backend->Run();
    }
    return;
  }
  // Headless: only posted calls can happen, so wait for the apartment's wake descriptor.
  while (!terminated_ && apartment_ != nullptr) {
    DrainPostsForASlice();
    // A call in this slice may have terminated the program; without this test the poll below,
    // which has no timeout, could block forever.
    if (terminated_) {
      break;
    }
    pollfd wake{apartment_->WakeFd(), POLLIN, 0};
    // A signal that interrupts the wait is no error; the loop simply goes round again.
    if (poll(&wake, 1, -1) < 0 && errno != EINTR) {
      throw EOleSysError(HResultFromErrno(errno));
    }
  }
}

void TApplication::ProcessMessages() {
  WatchApartment();
  if (IWidgetBackend* backend = WidgetBackend()) {
    backend->ProcessPendingEvents();
  }
  DrainPosts();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (IWidgetBackend* backend = WidgetBackend()) {
    backend->Quit();
  }
}

void TApplication::HandleException(std::exception_ptr error) {
  if (!error) {
    return;
  }
  TMessageBox box;
  box.Kind = mtError;
  box.Title = title_;
  box.Text = ExceptionMessage(error);
  box.Buttons = {mbOK};
  try {
    // Rethrowing is the way to reach the typed exception behind the pointer; other types leave the
    // box's help context as it was.
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    box.HelpContext = e.HelpContext();
  } catch (...) {
  }
  try {
    Presenter().MessageBox(box);
  } catch (...) {
    // The box itself failed; the message must still reach someone.
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), box.Text.c_str());
  }
}

void TApplication::ShowException(const std::exception& error) {
  HandleException(std::make_exception_ptr(Exception(error.what())));
}

void TApplication::Shutdown() {
  if (shutDown_) {
    return;
  }
  shutDown_ = true;
  // The forms go while the apartment still exists, so their destructors can use it. shutDown_ is
  // already set, so a nested call returns at once.
  DestroyComponents();
  mainForm_ = nullptr;
  if (watchedBy_ != nullptr) {
    // Only the backend that watches, and only while it is still installed.
    if (WidgetBackend() == watchedBy_) {
      watchedBy_->UnwatchReadable(apartment_->WakeFd());
    }
    watchedBy_ = nullptr;
  }
  if (apartment_ != nullptr) {
    // Others may still hold the shared apartment through Apartment(), so the handler is removed
    // rather than left to die with it.
    apartment_->SetExceptionHandler({});
    apartment_.reset();
  }
  if (coInitialized_) {
    coInitialized_ = false;
    CoUninitialize();
  }
}

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    // The pointer must not be null, since rethrowing a null one is undefined; HandleException
    // returns before it gets here in that case.
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

void HandleUncaughtException(std::exception_ptr error) {
  if (Application != nullptr) {
    Application->HandleException(error);
  } else {
    std::fprintf(stderr, "%s\n", ExceptionMessage(error).c_str());
  }
}
