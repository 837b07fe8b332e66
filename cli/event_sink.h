// The sink of the control's events, as any host advises one at the control's connection
// point: each event is handed to a function of the command, on the apartment's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/comptr.h"
#include "com/connpt.h"
#include "com/dispatch.h"
#include "com/object.h"

namespace cli {

struct TEventHandlers {
  std::function<void(const std::string& frame)> onData;  // the frame's bytes
  std::function<void(const std::vector<LONG>& codes)> onStatus;
  std::function<void(HRESULT code)> onError;
  std::function<void()> onClose;
};

class TEventSink final : public TComObject<IDispatch> {
 public:
  explicit TEventSink(TEventHandlers handlers) : handlers_(std::move(handlers)) {}

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

 private:
  TEventHandlers handlers_;
};

// The sink connected to the control's event point for as long as this lives.
class TAdvise {
 public:
  TAdvise(IUnknown* control, IDispatch* sink);  // throws TControlError
  TAdvise(const TAdvise&) = delete;
  TAdvise& operator=(const TAdvise&) = delete;
  ~TAdvise();

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace cli
