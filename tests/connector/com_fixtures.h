// Fixtures for the control's tests through its interfaces: an apartment for the test's
// thread, an event sink that records what it gets (and on which thread), and helpers for
// properties through IDispatch.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/comptr.h"
#include "com/connpt.h"
#include "com/object.h"
#include "com/variant.h"
#include "support/scoped_env.h"

namespace connector::test {

using namespace std::chrono_literals;

// The test's thread as a single-threaded apartment, for the control's events.
class TApartmentScope {
 public:
  TApartmentScope();
  ~TApartmentScope();
  // Runs posted calls until `done` holds or the time-out ends; false at the time-out.
  bool DrainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms);
  // Runs what is posted now and what arrives within `quiet`.
  void DrainFor(std::chrono::milliseconds quiet);

 private:
  // Classes come from the entries this build wrote.
  TScopedEnv registry_{"VORNIC_COM_REGISTRY", VORNIC_TEST_REGISTRY_DIR};
};

// Records every event. An event the control does not define fails the test.
class TEventSink final : public TComObject<IDispatch> {
 public:
  struct TEvent {
    DISPID id;
    std::u16string data;       // OnData
    LONG code = 0;             // OnError
    std::vector<LONG> states;  // OnStatusChange
    std::thread::id thread;
  };

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

  std::vector<TEvent> Events;
  int Count(DISPID id) const;
  std::vector<std::u16string> Data() const;
  std::vector<LONG> States() const;
  // Called during each event, after it is recorded.
  std::function<void(const TEvent&)> During;
};

// Connects a sink to the control's event point; disconnects at the end of its scope.
class TAdvise {
 public:
  TAdvise(IUnknown* control, IDispatch* sink);
  ~TAdvise();

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// A new control from the class registry of the build.
ComPtr<IVornic> CreateVornic();
// Turns the control's reconnecting on or off, as a user does in its configuration dialog,
// and reads the switch back from there.
void SetReconnect(IVornic* control, bool on);
bool ReconnectShown(IVornic* control);

// Property access by name through IDispatch.
Variant GetProperty(IDispatch* control, const char16_t* name);
HRESULT PutProperty(IDispatch* control, const char16_t* name, const Variant& value,
                    EXCEPINFO* info = nullptr);
DISPID IdOf(IDispatch* control, const char16_t* name);

std::u16string Text(BSTR text);

}  // namespace connector::test
