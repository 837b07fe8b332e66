// The control's events: what the relay delivers, raised at the control's sinks.
#include "com/bstr.h"
#include "com/safearray.h"
#include "component/vornic.h"

namespace connector {

void TVornic::FireEvent(DISPID event, Variant* argument) {
  // The delivery that calls this holds the control, which a sink may release meanwhile.
  DISPPARAMS params{argument != nullptr ? argument->Get() : nullptr, nullptr,
                    argument != nullptr ? 1U : 0U, 0};
  events_->Fire(event, &params);
}

void TVornic::DeliverData(std::string_view bytes) {
  receivedBytes_ = static_cast<LONG>(bytes.size());
  Variant data;
  data.Get()->vt = VT_BSTR;
  data.Get()->bstrVal = BString::FromNarrow(bytes).Detach();
  FireEvent(VornicEventId::OnData, &data);
}

void TVornic::DeliverStatus(const std::vector<LONG>& codes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(codes.size()));
  if (array == nullptr) {
    return;
  }
  for (LONG i = 0; i < static_cast<LONG>(codes.size()); ++i) {
    SafeArrayPutElement(array, &i, &codes[static_cast<std::size_t>(i)]);
  }
  Variant states;
  states.Get()->vt = VT_ARRAY | VT_I4;
  states.Get()->parray = array;
  FireEvent(VornicEventId::OnStatusChange, &states);
}

void TVornic::DeliverError(HRESULT code, std::string_view text) {
  lastError_ = code;
  errorTexts_[code] = std::string(text);
  Variant hr = Variant::FromInt(code);
  FireEvent(VornicEventId::OnError, &hr);
}

void TVornic::DeliverClose() {
  FireEvent(VornicEventId::OnClose);
}

}  // namespace connector
