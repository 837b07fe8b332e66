#include "event_sink.h"

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/bstr.h"
#include "com/text.h"
#include "control_error.h"
#include "safearray_texts.h"

namespace cli {

HRESULT TEventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

HRESULT TEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

HRESULT TEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT TEventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                           EXCEPINFO*, UINT*) {
  const UINT args = params != nullptr ? params->cArgs : 0;
  const VARIANT* first = args == 1 ? &params->rgvarg[0] : nullptr;
  switch (member) {
    case VornicEventId::OnData:
      if (first != nullptr && first->vt == VT_BSTR && handlers_.onData) {
        handlers_.onData(WideToNarrow(BstrView(first->bstrVal)));
      }
      return S_OK;
    case VornicEventId::OnStatusChange:
      if (first != nullptr && handlers_.onStatus) {
        handlers_.onStatus(LongsOf(*first));
      }
      return S_OK;
    case VornicEventId::OnError:
      if (first != nullptr && first->vt == VT_I4 && handlers_.onError) {
        handlers_.onError(first->lVal);
      }
      return S_OK;
    case VornicEventId::OnClose:
      if (handlers_.onClose) {
        handlers_.onClose();
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

TAdvise::TAdvise(IUnknown* control, IDispatch* sink) {
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid());
  if (SUCCEEDED(hr)) {
    hr = container->FindConnectionPoint(DIID_IVornicEvents, point_.Receive());
  }
  if (SUCCEEDED(hr)) {
    hr = point_->Advise(sink, &cookie_);
  }
  if (FAILED(hr)) {
    point_ = nullptr;
    throw TControlError(hr, "The control's events cannot be received: " + HResultText(hr));
  }
}

TAdvise::~TAdvise() {
  if (point_) {
    point_->Unadvise(cookie_);
  }
}

}  // namespace cli
