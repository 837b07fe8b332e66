// The control as a program holds it: created on a single-threaded apartment, its events
// advised to a sink that only counts, and an owner loop that waits on the apartment's wake
// descriptor and runs the posted calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "com/apartment.h"
#include "com/comptr.h"
#include "com/connpt.h"
#include "component/vornic.h"

namespace bench {

// Counts what OnData delivered; `onData`, when set, runs for each event.
class TCountingSink final : public TComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override;

  std::size_t units = 0;  // UTF-16 code units of all OnData texts
  std::function<void()> onData;
};

// Joins the calling thread to a single-threaded apartment for the rig's lifetime.
class TApartmentScope {
 public:
  TApartmentScope();
  TApartmentScope(const TApartmentScope&) = delete;
  TApartmentScope& operator=(const TApartmentScope&) = delete;
  ~TApartmentScope();
  const std::shared_ptr<TApartment>& Apartment() const { return apartment_; }

 private:
  std::shared_ptr<TApartment> apartment_;
};

class TControlRig {
 public:
  // A control on the calling thread's apartment (a TApartmentScope must be alive).
  TControlRig();
  TControlRig(const TControlRig&) = delete;
  TControlRig& operator=(const TControlRig&) = delete;
  ~TControlRig();

  connector::TVornic& Control() { return *control_.Get(); }
  TCountingSink& Sink() { return *sink_.Get(); }

  void UseSerial(const std::string& device);
  void UseTcpClient(int port);
  // Frames of noOfBytes, or lines ending in '\n' when `lines`.
  void Frame(long noOfBytes, bool lines);

  // Throws std::runtime_error naming the call when a result is a failure.
  void Check(HRESULT hr, const char* what);

  // Runs the owner loop until `done` holds; false when nothing came for `quiet`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds quiet = std::chrono::seconds(5));

 private:
  std::shared_ptr<TApartment> apartment_;
  ComPtr<connector::TVornic> control_;
  ComPtr<TCountingSink> sink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace bench
