// From the connection's threads to the owner's apartment, and from there to the sinks.
#include "com/bstr.h"
#include "com/safearray.h"
#include "component/vornic.h"

namespace connector {

// Without an apartment nothing can be delivered, so nothing is kept either.
void TEventRelay::OnData(std::string_view frame) {
  if (apartment_ && handOver_.PushData(frame)) {
    Post();
  }
}

void TEventRelay::OnStatus(std::vector<LONG> codes) {
  if (apartment_ && handOver_.PushStatus(std::move(codes))) {
    Post();
  }
}

void TEventRelay::OnError(const TConnectorError& error) {
  if (apartment_ && handOver_.PushError(error.Code(), error.what())) {
    Post();
  }
}

void TEventRelay::OnClose() {
  if (apartment_ && handOver_.PushClose()) {
    Post();
  }
}

bool TEventRelay::HasRoom() {
  return !apartment_ || handOver_.HasRoom();
}

void TEventRelay::BeginRead() {
  if (apartment_) {
    handOver_.Hold();
  }
}

void TEventRelay::EndRead() {
  if (apartment_ && handOver_.Release()) {
    Post();
  }
}

void TEventRelay::Post() {
  apartment_->Post([link = link_] {
    // The control may be gone by the time the owner drains its queue.
    if (std::shared_ptr<TLink> alive = link.lock()) {
      alive->control->DeliverPending();
    }
  });
}

void TEventRelay::EnsurePosted() {
  if (!posted_) {
    posted_ = true;
    Post();
  }
}

void TEventRelay::Deliver(TVornic& control) {
  posted_ = false;
  // A sink may release the control during an event; it goes once this call is done.
  ComPtr<IVornic> keep(&control);
  THandOver::TEvent event;
  // The owner takes what waits at once and delivers that much at most, so that a drain
  // without a slice (ProcessMessages) ends however fast events come.
  while (handOver_.Next(&event)) {
    // While an event is being delivered, what follows it is sure to be delivered too, also
    // by a loop run inside a handler (a modal box): what is already taken or waiting by a
    // delivery that stays posted (one with nothing left to do ends at once), what comes
    // later by the post its push makes. The last event of a batch usually has nothing
    // after it, and then no post is needed before its handler runs.
    if (handOver_.HasTaken() || handOver_.Rearm()) {
      EnsurePosted();
    }
    switch (event.kind) {
      case THandOver::TKind::Data:
        control.DeliverData(event.data);
        break;
      case THandOver::TKind::Status:
        control.DeliverStatus(*event.codes);
        break;
      case THandOver::TKind::Error:
        control.DeliverError(event.code, event.text);
        break;
      case THandOver::TKind::Close:
        control.DeliverClose();
        break;
    }
    if (!handOver_.HasTaken() || apartment_->SliceOver()) {
      break;
    }
  }
  if (!handOver_.Idle()) {
    EnsurePosted();
  }
}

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
