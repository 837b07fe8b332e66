// From the connection's threads to the owner's apartment, and there into the events sink.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "com/apartment.h"
#include "com/unknown.h"
#include "link/connection.h"
#include "link/hand_over.h"

namespace connector {

// Where the relay's events end, on the owner thread: the control raises them at its sinks.
class IEventSink {
 public:
  virtual void DeliverData(std::string_view bytes) = 0;
  virtual void DeliverStatus(const std::vector<LONG>& codes) = 0;
  virtual void DeliverError(HRESULT code, std::string_view text) = 0;
  virtual void DeliverClose() = 0;

 protected:
  ~IEventSink() = default;
};

// Hands the connection's events to the owner's apartment through a bounded hand-over: a
// posted call delivers what waits into the sink, in order, until the loop's slice is over,
// and posts itself again while events are left. The posts hold only a weak reference to
// the relay, which it ends when it goes, so nothing posted outlives it; while a delivery
// runs, the object that holds relay and sink is kept (a handler may release it).
class TEventRelay final : public IConnectionEvents {
 public:
  TEventRelay(std::shared_ptr<TApartment> apartment, IEventSink& sink, IUnknown& holder);
  TEventRelay(const TEventRelay&) = delete;
  TEventRelay& operator=(const TEventRelay&) = delete;
  ~TEventRelay();

  void OnData(std::string_view frame) override;
  void OnStatus(std::vector<LONG> codes) override;
  void OnError(const TConnectorError& error) override;
  void OnClose() override;
  bool HasRoom() override;
  void BeginRead() override;
  void EndRead() override;

  // From now on, what is still queued in the apartment finds the relay gone; for a holder
  // that is going.
  void EndDeliveries() { self_.reset(); }

  // What runs on the owner thread once it has taken frames below half the bound.
  void SetRoomCallback(std::function<void()> onRoom) {
    handOver_.SetRoomCallback(std::move(onRoom));
  }

 private:
  // Owner thread: delivers what waits, until the apartment's slice is over.
  void Deliver();
  void DeliverEvent(const THandOver::TEvent& event);
  void EnsurePosted();
  void Post();

  std::shared_ptr<TApartment> apartment_;
  IEventSink& sink_;
  IUnknown& holder_;
  // What the posts reach the relay through; reset when the relay goes.
  std::shared_ptr<TEventRelay*> self_;
  THandOver handOver_;
  bool posted_ = false;  // a delivery posted by the owner thread has not started yet
};

}  // namespace connector
