// The relay on its own: events raised on another thread reach the sink on the owner thread,
// in order, with the holder kept while they are delivered; nothing queued outlives it.
#include "component/event_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "com_fixtures.h"
#include "texts/error.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;

// The object that holds relay and sink; counts its references.
class THolder final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 0;
};

class TRecordingSink final : public IEventSink {
 public:
  explicit TRecordingSink(const THolder& holder) : holder_(holder) {}
  void DeliverData(std::string_view bytes) override { Got("data " + std::string(bytes)); }
  void DeliverStatus(const std::vector<LONG>& codes) override {
    Got("status " + std::to_string(codes.at(0)));
  }
  void DeliverError(HRESULT code, std::string_view) override {
    Got("error " + std::to_string(code));
  }
  void DeliverClose() override { Got("close"); }

  std::vector<std::string> got;
  std::vector<std::thread::id> threads;
  ULONG fewestRefs = 1000;

 private:
  void Got(std::string event) {
    got.push_back(std::move(event));
    threads.push_back(std::this_thread::get_id());
    fewestRefs = std::min(fewestRefs, holder_.refs);
  }
  const THolder& holder_;
};

class EventRelayTest : public ::testing::Test {
 protected:
  test::TApartmentScope apartment_;
  THolder holder_;
  TRecordingSink sink_{holder_};
};

TEST_F(EventRelayTest, EventsFromAnotherThreadReachTheSinkInOrderOnTheOwnerThread) {
  TEventRelay relay(TApartment::Current(), sink_, holder_);
  const TConnectorError lost(TErrorKind::DeviceLost, 0, "/dev/ttyS0");
  std::thread io([&] {
    relay.BeginRead();
    relay.OnData("ab");
    relay.OnData("cd");
    relay.EndRead();
    relay.OnStatus({stCtsOn});
    relay.OnError(lost);
    relay.OnClose();
  });
  io.join();
  ASSERT_TRUE(apartment_.DrainUntil([&] { return sink_.got.size() == 5; }));
  EXPECT_EQ(sink_.got,
            (std::vector<std::string>{"data ab", "data cd", "status " + std::to_string(stCtsOn),
                                      "error " + std::to_string(lost.Code()), "close"}));
  for (std::thread::id thread : sink_.threads) {
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
  EXPECT_GE(sink_.fewestRefs, 1u) << "the holder is kept while its events are delivered";
  EXPECT_EQ(holder_.refs, 0u) << "and let go afterwards";
}

TEST_F(EventRelayTest, WhatIsQueuedWhenTheRelayGoesIsNeverDelivered) {
  {
    TEventRelay relay(TApartment::Current(), sink_, holder_);
    relay.OnData("gone");
  }
  // A holder that is going ends the deliveries before its relay goes.
  TEventRelay relay(TApartment::Current(), sink_, holder_);
  relay.OnData("going");
  relay.EndDeliveries();
  apartment_.DrainFor(50ms);
  EXPECT_TRUE(sink_.got.empty());
}

}  // namespace
}  // namespace connector
