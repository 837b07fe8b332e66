// From the connection's threads to the owner's apartment, and from there to the sinks.
#include "com/bstr.h"
#include "com/safearray.h"
#include "vornic.h"

namespace connector {

// Each event is packed into a closure that owns its data and is queued on the apartment; without
// an apartment it is dropped. The closure runs its delivery only if the weak link can still be
// locked. The matching Deliver method then builds the argument, if there is one, and hands it to
// FireEvent.
void TEventRelay::Post(std::function<void(TVornic&)> deliver) {
  if (!apartment_) {
    return;
  }
  apartment_->Post([link = link_, deliver = std::move(deliver)] {
    // The control may be gone by the time the owner drains its queue.
    if (std::shared_ptr<TLink> alive = link.lock()) {
      deliver(*alive->control);
    }
  });
}

void TEventRelay::OnData(std::string bytes) {
  Post([bytes = std::move(bytes)](TVornic& c) { c.DeliverData(bytes); });
}

void TEventRelay::OnStatus(std::vector<LONG> codes) {
  Post([codes = std::move(codes)](TVornic& c) { c.DeliverStatus(codes); });
}

void TEventRelay::OnError(const TConnectorError& error) {
  // Code and text are copied out because the exception may be gone when the closure runs.
  Post([code = error.Code(), text = std::string(error.what())](TVornic& c) {
    c.DeliverError(code, text);
  });
}

void TEventRelay::OnClose() {
  Post([](TVornic& c) { c.DeliverClose(); });
}

void TVornic::FireEvent(DISPID event, Variant* argument) {
  // A sink may release the control during its event.
  ComPtr<IVornic> keep(this);
  DISPPARAMS params{argument != nullptr ? argument->Get() : nullptr, nullptr,
                    argument != nullptr ? 1U : 0U, 0};
  events_->Fire(event, &params);
}

void TVornic::DeliverData(std::string_view bytes) {
  // The size of this delivery, not a running total: 100 bytes followed by 5 leave 5 here.
  receivedBytes_ = static_cast<LONG>(bytes.size());
  Variant data;
  data.Get()->vt = VT_BSTR;
  // Detach gives up the string, so the temporary BString does not free what the variant now points
  // to.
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

void TVornic::DeliverError(HRESULT code, const std::string& text) {
  // Code and text are stored before the event fires, since the sink receives only the code. A
  // repeated code replaces its earlier text.
  lastError_ = code;
  errorTexts_[code] = text;
  Variant hr = Variant::FromInt(code);
  FireEvent(VornicEventId::OnError, &hr);
}

void TVornic::DeliverClose() {
  FireEvent(VornicEventId::OnClose);
}

}  // namespace connector
