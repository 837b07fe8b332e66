// TApplication: the program's apartment, its forms and its message loop. One instance at a
// time, reachable as Application while it lives; the program's main holds it:
//
//   int main() {
//     TApplication application;
//     Application->Initialize();
//     Application->CreateForm(Form1);
//     Application->Run();
//   }  // forms destroyed, then the apartment left
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "vcl/forms.h"

class TApartment;

class TApplication : public TComponent {
  VCL_DECLARE_CLASS(TApplication)

  // Becomes Application; throws EComponentError while another instance lives.
  TApplication();
  // Shutdown, then Application is null again.
  ~TApplication() override;

  // Makes the calling (main) thread a single-threaded apartment and lets the message loop
  // run its posted calls; a posted call's exception goes to HandleException.
  void Initialize();
  bool Initialized() const { return apartment_ != nullptr; }
  std::shared_ptr<TApartment> Apartment() const { return apartment_; }

  // Creates a form owned by the application and sets `reference` to it before its
  // description is read, so that code run while the form is built already finds it. The
  // first form created is the main form. If building fails, the form is destroyed,
  // `reference` is null again and the exception passes on.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    FormCreated(form);
    try {
      form->AfterConstruction();
    } catch (...) {
      reference = nullptr;
      FormFailed(form);
      throw;
    }
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until Terminate (closing the main form
  // terminates). Headless, it runs posted calls until one of them terminates. The loop runs
  // posted calls in slices of a few milliseconds, in order, with input, painting and
  // accessibility requests handled between them.
  void Run();
  // Handles waiting input and runs all the posted calls that are waiting, then returns.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The default error box for the exception being handled (or `error`): a modal box with
  // its message; the loop goes on.
  void HandleException(std::exception_ptr error = std::current_exception());
  void ShowException(const std::exception& error);

  // The title of the default error box; the program's file name until set.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Destroys the forms (newest first), then leaves the apartment. Runs once; the destructor
  // runs it too.
  void Shutdown();

 private:
  void FormCreated(TForm* form);
  void FormFailed(TForm* form);
  void DrainPosts();
  void DrainPostsForASlice();
  // Lets the installed backend's loop run the apartment's posted calls.
  void WatchApartment();

  std::string title_;
  TForm* mainForm_ = nullptr;
  std::shared_ptr<TApartment> apartment_;
  bool coInitialized_ = false;
  IWidgetBackend* watchedBy_ = nullptr;
  bool terminated_ = false;
  bool shutDown_ = false;
};

extern TApplication* Application;

// What the layers use for an exception nobody caught: Application->HandleException, or a
// line on stderr when there is no application.
void HandleUncaughtException(std::exception_ptr error);
// The text an error box shows for an exception: Message() of an Exception, what() of any
// other standard exception, "Unknown error" otherwise.
std::string ExceptionMessage(std::exception_ptr error);
