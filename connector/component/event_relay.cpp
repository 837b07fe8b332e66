#include "component/event_relay.h"

#include "com/comptr.h"

namespace connector {

TEventRelay::TEventRelay(std::shared_ptr<TApartment> apartment, IEventSink& sink, IUnknown& holder)
    : apartment_(std::move(apartment)),
      sink_(sink),
      holder_(holder),
      self_(std::make_shared<TEventRelay*>(this)) {}

TEventRelay::~TEventRelay() {
  EndDeliveries();
}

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
  apartment_->Post([self = std::weak_ptr<TEventRelay*>(self_)] {
    if (const std::shared_ptr<TEventRelay*> alive = self.lock()) {
      (*alive)->Deliver();
    }
  });
}

void TEventRelay::EnsurePosted() {
  if (!posted_) {
    posted_ = true;
    Post();
  }
}

void TEventRelay::Deliver() {
  posted_ = false;
  // A handler may release the holder, and with it this relay; it goes once this call is
  // done.
  ComPtr<IUnknown> keep(&holder_);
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
    DeliverEvent(event);
    if (!handOver_.HasTaken() || apartment_->SliceOver()) {
      break;
    }
  }
  if (!handOver_.Idle()) {
    EnsurePosted();
  }
}

void TEventRelay::DeliverEvent(const THandOver::TEvent& event) {
  switch (event.kind) {
    case THandOver::TKind::Data:
      sink_.DeliverData(event.data);
      break;
    case THandOver::TKind::Status:
      sink_.DeliverStatus(*event.codes);
      break;
    case THandOver::TKind::Error:
      sink_.DeliverError(event.code, event.text);
      break;
    case THandOver::TKind::Close:
      sink_.DeliverClose();
      break;
  }
}

}  // namespace connector
