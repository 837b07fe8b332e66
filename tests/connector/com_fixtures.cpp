/*
 * Lets a test act as a COM client of the control: it enters an apartment, creates the control,
 * connects a recording sink and pumps posted calls until the expected events have arrived.
 * TApartmentScope has to exist first and outlive the rest, since the control is created and its
 * events are delivered through the apartment. TEventSink checks the shape of each event before
 * storing it, and its queries read that one list. Most helpers report trouble as test failures and
 * carry on; PutProperty returns its result for the test to judge.
 */
#include "com_fixtures.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>

#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/safearray.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_presenter.h"

namespace connector::test {

// The member that points to the class registry is built before this body runs, so it is in place
// before any class is looked up. The destructor balances this call on the same thread.
TApartmentScope::TApartmentScope() {
  EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

TApartmentScope::~TApartmentScope() {
  CoUninitialize();
}

// Posted calls run before the condition is tested, and the condition before the time, so even a
// time-out of zero gives one full pass.
bool TApartmentScope::DrainUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
  auto apartment = TApartment::Current();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    apartment->Drain();
    if (done()) {
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    // The wait is cut into slices of at most 50 ms, so a condition that changes without waking the
    // apartment is still noticed. The result of the poll does not matter, because the loop drains
    // and tests again either way.
    pollfd p{apartment->WakeFd(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
}

void TApartmentScope::DrainFor(std::chrono::milliseconds quiet) {
  // The condition never holds, so this takes the whole time given; calls that arrive do not extend
  // it.
  DrainUntil([] { return false; }, quiet);
}

HRESULT TEventSink::GetTypeInfoCount(UINT* count) {
  ADD_FAILURE() << "the control asked its sink for type information";
  *count = 0;
  return E_NOTIMPL;
}
HRESULT TEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  ADD_FAILURE() << "the control asked its sink for type information";
  return E_NOTIMPL;
}
HRESULT TEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  ADD_FAILURE() << "the control asked its sink for names";
  return E_NOTIMPL;
}

// Runs on whichever thread the control calls from, and the record keeps that thread's id.
// Mismatches are noted without stopping, so the test goes on to its own checks. An unknown event
// is neither recorded nor passed to During.
HRESULT TEventSink::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                           EXCEPINFO*, UINT*) {
  EXPECT_EQ(flags, DISPATCH_METHOD);
  TEvent e{member, {}, 0, {}, std::this_thread::get_id()};
  switch (member) {
    case VornicEventId::OnData:
      EXPECT_EQ(params->cArgs, 1u);
      EXPECT_EQ(params->rgvarg[0].vt, VT_BSTR);
      // Copies the text, because the argument belongs to the caller and may be freed after the
      // call.
      e.data = std::u16string(BstrView(params->rgvarg[0].bstrVal));
      break;
    case VornicEventId::OnClose:
      EXPECT_EQ(params->cArgs, 0u);
      break;
    case VornicEventId::OnError:
      EXPECT_EQ(params->cArgs, 1u);
      EXPECT_EQ(params->rgvarg[0].vt, VT_I4);
      e.code = params->rgvarg[0].lVal;
      break;
    case VornicEventId::OnStatusChange: {
      EXPECT_EQ(params->cArgs, 1u);
      const VARIANT& v = params->rgvarg[0];
      EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
      EXPECT_EQ(SafeArrayGetDim(v.parray), 1u);
      LONG lo = 0;
      // With an upper bound below the lower one the loop does not run if the bounds cannot be
      // read.
      LONG hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      for (LONG i = lo; i <= hi; ++i) {
        LONG code = 0;
        SafeArrayGetElement(v.parray, &i, &code);
        e.states.push_back(code);
      }
      break;
    }
    default:
      ADD_FAILURE() << "unknown event " << member;
      return DISP_E_MEMBERNOTFOUND;
  }
  Events.push_back(e);
  // During gets the local copy, not the stored element: a handler that pumps further events can
  // make Events grow and move its elements.
  if (During) {
    During(e);
  }
  return S_OK;
}

int TEventSink::Count(DISPID id) const {
  int n = 0;
  for (const TEvent& e : Events) {
    n += e.id == id ? 1 : 0;
  }
  return n;
}

std::vector<std::u16string> TEventSink::Data() const {
  std::vector<std::u16string> data;
  for (const TEvent& e : Events) {
    if (e.id == VornicEventId::OnData) {
      data.push_back(e.data);
    }
  }
  return data;
}

// Joins the codes of all events in order of arrival; events of other types add nothing, and the
// borders between events are lost.
std::vector<LONG> TEventSink::States() const {
  std::vector<LONG> states;
  for (const TEvent& e : Events) {
    states.insert(states.end(), e.states.begin(), e.states.end());
  }
  return states;
}

// The cookie from Advise identifies this connection and is what the destructor needs to end it.
TAdvise::TAdvise(IUnknown* control, IDispatch* sink) {
  ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(DIID_IVornicEvents, point_.Receive()), S_OK);
  EXPECT_EQ(point_->Advise(sink, &cookie_), S_OK);
}

TAdvise::~TAdvise() {
  if (point_) {
    point_->Unadvise(cookie_);
  }
}

ComPtr<IVornic> CreateVornic() {
  ComPtr<IVornic> control;
  HRESULT hr = CoCreateInstance(CLSID_Vornic, nullptr, CLSCTX_INPROC_SERVER, IID_IVornic,
                                control.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HResultText(hr);
  return control;
}

namespace {

// Shows the configuration dialog and hands its reconnect switch to `use`; OK when `ok`.
void WithReconnectSwitch(IVornic* control, bool ok, const std::function<void(TCheckBox&)>& use) {
  TRecordingPresenter presenter;
  // Stands in for the user: the switch is handled while the dialog is up, and only then is it
  // closed with OK or Cancel.
  presenter.OnShowModal = [&](TForm& form) {
    auto* box = dynamic_cast<TCheckBox*>(form.FindComponent("cbxReconnect"));
    EXPECT_NE(box, nullptr);
    if (box != nullptr) {
      use(*box);
    }
    return ok ? mrOk : mrCancel;
  };
  EXPECT_EQ(control->Configure(), S_OK);
  EXPECT_EQ(presenter.ModalForms, std::vector<std::string>{"VornicConfigDialog"});
}

}  // namespace

void SetReconnect(IVornic* control, bool on) {
  WithReconnectSwitch(control, true, [on](TCheckBox& box) { box.SetChecked(on); });
}

// Closes the dialog with Cancel, since this only reads the switch.
bool ReconnectShown(IVornic* control) {
  bool shown = false;
  WithReconnectSwitch(control, false, [&](TCheckBox& box) { shown = box.Checked(); });
  return shown;
}

DISPID IdOf(IDispatch* control, const char16_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  return id;
}

Variant GetProperty(IDispatch* control, const char16_t* name) {
  Variant result;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(control->Invoke(IdOf(control, name), IID_NULL, LOCALE_USER_DEFAULT,
                            DISPATCH_PROPERTYGET, &none, result.Receive(), nullptr, nullptr),
            S_OK);
  return result;
}

HRESULT PutProperty(IDispatch* control, const char16_t* name, const Variant& value,
                    EXCEPINFO* info) {
  // A shallow copy: `value` keeps owning any string or array, so `arg` must not be cleared here.
  VARIANT arg = *value.Get();
  // IDispatch expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  return control->Invoke(IdOf(control, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                         &params, nullptr, info, nullptr);
}

// Takes over the string and frees it, so the caller must not use or free it afterwards.
std::u16string Text(BSTR text) {
  std::u16string t(BstrView(text));
  SysFreeString(text);
  return t;
}

}  // namespace connector::test
