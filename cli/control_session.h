// The control as this program holds it: the thread joined to a single-threaded apartment,
// the control created by its class ID through the class registry as the window creates
// it, its settings put by their property names through IDispatch, and every failure turned
// into the control's own text.
#pragma once

#include <string>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/comptr.h"
#include "device_argument.h"
#include "line_options.h"

namespace cli {

// The calling thread in a single-threaded apartment for its scope.
class TApartmentScope {
 public:
  TApartmentScope();  // throws TControlError
  TApartmentScope(const TApartmentScope&) = delete;
  TApartmentScope& operator=(const TApartmentScope&) = delete;
  ~TApartmentScope();
};

class TControlSession {
 public:
  TControlSession();  // throws TControlError when the control cannot be created
  TControlSession(const TControlSession&) = delete;
  TControlSession& operator=(const TControlSession&) = delete;

  IVornic* Control() const { return control_.Get(); }
  IVornicHeadless* Headless() const { return headless_.Get(); }

  // Puts the device and the settings given; throws TUsageError with the control's text for
  // a value it refuses.
  void Configure(const TDeviceArgument& device, const TLineOptions& line);
  // Turns the control's recording on for its run, to `path` (the dialog's switch).
  void Record(const std::string& path);
  // Throws TControlError with the control's text when `hr` is a failure.
  void Check(HRESULT hr) const;
  // The text of the call that just failed with `hr`.
  std::string FailureText(HRESULT hr) const;

  std::string StatusText(LONG code) const;
  std::string ErrorText(HRESULT code) const;
  // A text property by name, as the control holds it now.
  std::string TextProperty(const char16_t* name) const;

  // Readable while calls are posted to this thread; Drain runs them (the events).
  int WakeFd() const;
  void Drain() const;
  // Runs posted calls until none is left, those they post included.
  void DrainAll() const;

 private:
  void Put(const char16_t* name, const VARIANT& value) const;

  TApartmentScope apartment_;
  ComPtr<IVornic> control_;
  ComPtr<IVornicHeadless> headless_;
};

}  // namespace cli
