/*
 * Creates the Vornic control on a thread joined to an apartment, configures it, and turns its
 * failing HRESULTs into exceptions that carry text. Settings go by name through IDispatch in Put
 * and come back as text through TextProperty, while the headless interface takes the reconnect and
 * capture settings directly. A caller configures the session before opening the control, then
 * drains the apartment to run posted calls. Error text must be taken right after the failing call,
 * since later calls may replace the thread's error information.
 */
#include "control_session.h"

#include <optional>

#include "com/apartment.h"
#include "com/bstr.h"
#include "com/classfactory.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "com/variant.h"
#include "control_error.h"
#include "control_missing.h"
#include "usage_error.h"

namespace cli {

namespace {

// What the failing call left as the thread's error information, else `fallback`.
std::string TakeErrorText(const std::string& fallback) {
  std::optional<TErrorDetails> details = TakeErrorDetails();
  if (details && !details->description.empty()) {
    return WideToNarrow(details->description);
  }
  return fallback;
}

Variant Text(const std::string& text) {
  return Variant::FromText(NarrowToWide(text));
}

}  // namespace

// A thread that has already joined the same kind of apartment gets S_FALSE, which counts as
// success and still needs its CoUninitialize. When this throws, the destructor does not run, so a
// failed join is not undone.
TApartmentScope::TApartmentScope() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    throw TControlError(hr, "This thread cannot join an apartment: " + HResultText(hr));
  }
}

TApartmentScope::~TApartmentScope() {
  // TControlSession declares its apartment before its interface pointers, so they are destroyed
  // first and this runs last. Reordering those members would leave the apartment while the control
  // is still held.
  CoUninitialize();
}

TControlSession::TControlSession() {
  HRESULT hr = CoCreateInstance(CLSID_Vornic, nullptr, CLSCTX_INPROC_SERVER, IID_IVornic,
                                control_.ReceiveVoid());
  if (FAILED(hr)) {
    // What is wrong in a user's words when it is not installed, then the technical text.
    const std::string words = ControlMissingText(hr);
    const std::string detail =
        TakeErrorText("The Vornic connector control cannot be created: " + HResultText(hr));
    throw TControlError(hr, words.empty() ? detail : words + "\n" + detail);
  }
  // The second interface is required: a control that can be created but does not offer it is
  // refused here, so headless_ is set in every constructed session.
  hr = control_.As(headless_);
  if (FAILED(hr)) {
    throw TControlError(
        hr, "The Vornic connector control is too old for this program: " + HResultText(hr));
  }
}

// Tests with FAILED, so success codes other than S_OK, such as S_FALSE, pass.
void TControlSession::Check(HRESULT hr) const {
  if (FAILED(hr)) {
    throw TControlError(hr, FailureText(hr));
  }
}

std::string TControlSession::FailureText(HRESULT hr) const {
  // The thread's error information first: the calls that give the fallback may replace it.
  std::string text = TakeErrorText({});
  return text.empty() ? ErrorText(hr) : text;
}

std::string TControlSession::ErrorText(HRESULT code) const {
  BString text;
  // When the control cannot supply a text, the generic text for the HRESULT stands in, so a
  // failure here is not itself reported.
  if (FAILED(control_->GetErrorText(code, text.Receive()))) {
    return HResultText(code);
  }
  return WideToNarrow(text.View());
}

std::string TControlSession::StatusText(LONG code) const {
  BString text;
  if (FAILED(control_->GetStatusText(code, text.Receive()))) {
    // An unknown code still gives a printable line: 7 becomes "status 7".
    return "status " + std::to_string(code);
  }
  return WideToNarrow(text.View());
}

// Sets one property by name. A name the control does not know throws TControlError, while a
// refused value throws TUsageError, which RunCommand answers with the usage line and kExitUsage.
void TControlSession::Put(const char16_t* name, const VARIANT& value) const {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    throw TControlError(hr, "The control has no property " + WideToNarrow(name));
  }
  // A shallow copy, because DISPPARAMS needs a non-const pointer; the caller's Variant still owns
  // any string in it and must outlive the call.
  VARIANT arg = value;
  // IDispatch expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  EXCEPINFO info{};
  hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                        &info, nullptr);
  if (FAILED(hr)) {
    // A setting of a fresh, closed control is refused for its value alone.
    std::string text = info.bstrDescription != nullptr
                           ? WideToNarrow(BstrView(info.bstrDescription))
                           : ErrorText(hr);
    // Frees the strings in `info`, so the description has to be copied into `text` first.
    ClearExcepInfo(&info);
    throw TUsageError(text);
  }
}

std::string TControlSession::TextProperty(const char16_t* name) const {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  Check(control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  Check(control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                         result.Receive(), nullptr, nullptr));
  Variant text;
  // Converts whatever type the property has to a string, so a numeric property can be read here
  // too; a value that cannot be converted throws through Check.
  Check(VariantChangeType(text.Receive(), result.Get(), 0, VT_BSTR));
  return WideToNarrow(BstrView(text.Get()->bstrVal));
}

// Puts only the options that were given; the others keep the value the control already has. The
// temporary Variants live until the end of each statement, which covers the call to Put.
void TControlSession::Configure(const TDeviceArgument& device, const TLineOptions& line) {
  Put(u"IOType", *Variant::FromInt(device.ioType).Get());
  if (device.ioType == ioSerial) {
    Put(u"Device", *Text(device.device).Get());
  } else {
    Put(u"Host", *Text(device.host).Get());
    Put(u"Service", *Text(device.service).Get());
  }
  const std::pair<const char16_t*, const std::optional<std::string>*> texts[] = {
      {u"Baud", &line.baud},
      {u"Data", &line.data},
      {u"Parity", &line.parity},
      {u"Stop", &line.stop},
  };
  for (const auto& [name, value] : texts) {
    if (*value) {
      Put(name, *Text(**value).Get());
    }
  }
  if (line.delimiter) {
    Put(u"Delimiter", *Text(*line.delimiter).Get());
    Put(u"UseDelimiter", *Variant::FromBool(true).Get());
  }
  // Comes after the delimiter, so with both options given UseDelimiter ends up false and the byte
  // count decides.
  if (line.bytesPerEvent) {
    Put(u"NoOfBytes", *Variant::FromInt(static_cast<LONG>(*line.bytesPerEvent)).Get());
    Put(u"UseDelimiter", *Variant::FromBool(false).Get());
  }
  if (line.quietMs) {
    Put(u"Timeout", *Variant::FromInt(static_cast<LONG>(*line.quietMs)).Get());
  }
  if (line.noReconnect) {
    Check(headless_->put_Reconnect(VARIANT_FALSE));
  }
}

void TControlSession::Record(const std::string& path) {
  BString text(NarrowToWide(path));
  Check(headless_->put_CapturePath(text.Get()));
}

int TControlSession::WakeFd() const {
  return TApartment::Current()->WakeFd();
}

void TControlSession::Drain() const {
  TApartment::Current()->Drain();
}

void TControlSession::DrainAll() const {
  // Holding the shared_ptr keeps the apartment alive while the calls it runs do their work.
  const std::shared_ptr<TApartment> apartment = TApartment::Current();
  // Repeats for as long as Drain returns S_OK, so calls posted by the ones just run are picked up
  // by a later pass.
  while (apartment->Drain() == S_OK) {
  }
}

}  // namespace cli
