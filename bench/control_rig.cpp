/*
 * Sets up a control on the calling thread's apartment and runs its events there until a condition
 * holds. A TApartmentScope comes first; the rig then advises its sink, UseSerial or UseTcpClient
 * picks the line, Frame sets how data is cut, and the caller opens the control. Posted events
 * reach the sink when RunUntil drains the apartment. A failing HRESULT becomes an exception
 * through Check.
 */
#include "control_rig.h"

#include <poll.h>

#include <stdexcept>

#include "com/bstr.h"
#include "com/text.h"

namespace bench {

HRESULT TCountingSink::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT TCountingSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                              EXCEPINFO*, UINT*) {
  if (member == VornicEventId::OnData && params->cArgs == 1) {
    // The length comes from the BSTR itself, so zero characters inside the text are counted too.
    units += SysStringLen(params->rgvarg[0].bstrVal);
    if (onData) {
      onData();
    }
  }
  return S_OK;
}

TApartmentScope::TApartmentScope() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    throw std::runtime_error("CoInitializeEx failed");
  }
  apartment_ = TApartment::Current();
}

TApartmentScope::~TApartmentScope() {
  // Gives up this reference before CoUninitialize leaves the apartment.
  apartment_.reset();
  CoUninitialize();
}

TControlRig::TControlRig()
    : apartment_(TApartment::Current()),
      control_(MakeObject<connector::TVornic>()),
      sink_(MakeObject<TCountingSink>()) {
  if (!apartment_) {
    throw std::runtime_error("the rig needs a single-threaded apartment");
  }
  Check(control_->FindConnectionPoint(DIID_IVornicEvents, point_.Receive()), "FindConnectionPoint");
  Check(point_->Advise(sink_->Identity(), &cookie_), "Advise");
}

TControlRig::~TControlRig() {
  control_->Close();
  point_->Unadvise(cookie_);
  // What the close posted goes before the control does.
  apartment_->Drain();
}

void TControlRig::Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    BString text;
    control_->GetErrorText(hr, text.Receive());
    throw std::runtime_error(std::string(what) + ": " + WideToNarrow(text.View()));
  }
}

void TControlRig::UseSerial(const std::string& device) {
  Check(control_->put_IOType(3), "put_IOType");
  BString name(NarrowToWide(device));
  Check(control_->put_Device(name.Get()), "put_Device");
}

void TControlRig::UseTcpClient(int port) {
  Check(control_->put_IOType(1), "put_IOType");
  BString host(u"127.0.0.1");
  BString service(NarrowToWide(std::to_string(port)));
  Check(control_->put_Host(host.Get()), "put_Host");
  Check(control_->put_Service(service.Get()), "put_Service");
}

void TControlRig::Frame(long noOfBytes, bool lines) {
  Check(control_->put_NoOfBytes(noOfBytes), "put_NoOfBytes");
  Check(control_->put_UseDelimiter(lines ? VARIANT_TRUE : VARIANT_FALSE), "put_UseDelimiter");
  if (lines) {
    // Two characters, a backslash and an n, not a newline character.
    BString delimiter(u"\\n");
    Check(control_->put_Delimiter(delimiter.Get()), "put_Delimiter");
    Check(control_->put_IncludeDelimiter(VARIANT_TRUE), "put_IncludeDelimiter");
  }
}

bool TControlRig::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds quiet) {
  // done is tested before each wait, so a condition that already holds returns at once.
  while (!done()) {
    pollfd wake{apartment_->WakeFd(), POLLIN, 0};
    // quiet limits one silent stretch, not the whole run: with 5 s, wakes every 4 s keep the loop
    // going.
    if (::poll(&wake, 1, static_cast<int>(quiet.count())) == 0) {
      return false;
    }
    apartment_->Drain();
  }
  return true;
}

}  // namespace bench
