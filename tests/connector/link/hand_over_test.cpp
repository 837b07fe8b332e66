#include "link/hand_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "texts/status.h"

namespace connector {
namespace {

using TKind = THandOver::TKind;

// What the owner takes, one line per event.
std::vector<std::string> TakeAll(THandOver& handOver) {
  std::vector<std::string> taken;
  THandOver::TEvent e;
  while (handOver.Next(&e)) {
    switch (e.kind) {
      case TKind::Data:
        taken.push_back("data " + std::string(e.data));
        break;
      case TKind::Status:
        taken.push_back("status " + std::to_string(e.codes->size()));
        break;
      case TKind::Error:
        taken.push_back("error " + std::to_string(e.code) + " " + std::string(e.text));
        break;
      case TKind::Close:
        taken.push_back("close");
        break;
    }
  }
  return taken;
}

TEST(HandOverTest, EventsOfEveryKindKeepTheirOrderAndTheOwnerIsToldOnce) {
  THandOver handOver;
  EXPECT_TRUE(handOver.PushData("ab")) << "the first event tells the owner";
  // The events of one read, pushed under one hold, take their places among the others.
  handOver.Hold();
  EXPECT_FALSE(handOver.PushStatus({stListenStarted, stOpened}));
  EXPECT_FALSE(handOver.PushData(""));
  handOver.Release();
  EXPECT_FALSE(handOver.PushError(-5, "gone"));
  const std::vector<std::string> first = TakeAll(handOver);
  // Events that come while the owner is at it join the queue without telling it again.
  EXPECT_FALSE(handOver.PushData("cd"));
  EXPECT_FALSE(handOver.PushClose());
  EXPECT_FALSE(handOver.Idle()) << "two events wait";
  const std::vector<std::string> second = TakeAll(handOver);
  EXPECT_TRUE(handOver.Idle());
  EXPECT_EQ(first, (std::vector<std::string>{"data ab", "status 2", "data ", "error -5 gone"}));
  EXPECT_EQ(second, (std::vector<std::string>{"data cd", "close"}));
  EXPECT_TRUE(handOver.PushData("ef")) << "after Idle the next event tells the owner again";
}

TEST(HandOverTest, UnderAHoldTheOwnerIsToldOnceTheHoldEnds) {
  THandOver handOver;
  handOver.Hold();
  EXPECT_FALSE(handOver.PushData("ab")) << "not while the lock is held";
  EXPECT_FALSE(handOver.PushData("cd"));
  EXPECT_TRUE(handOver.Release()) << "the first push found the owner untold";
  handOver.Hold();
  EXPECT_FALSE(handOver.PushData("ef"));
  EXPECT_FALSE(handOver.Release()) << "told already";
  EXPECT_EQ(TakeAll(handOver), (std::vector<std::string>{"data ab", "data cd", "data ef"}));
}

// The bound holds in bytes and in frames; room is reported once the owner has taken the
// waiting frames below half of it (counted every 64 frames, and whenever it runs out), and
// only after the connection was told there was none.
TEST(HandOverTest, TheBoundStopsAndTheOwnerResumes) {
  const struct {
    const char* name;
    THandOver::TLimits limits;
    std::string frame;
  } cases[] = {
      {"bytes", {100000, 100000}, std::string(100, 'x')},
      {"frames", {1000000, 1000}, "x"},
  };
  constexpr int kFrames = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THandOver handOver(c.limits);
    int taken = 0;
    int resumedAt = -1;
    int resumed = 0;
    handOver.SetRoomCallback([&] {
      ++resumed;
      resumedAt = taken;
    });
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(handOver.HasRoom()) << i;
      handOver.PushData(c.frame);
    }
    EXPECT_FALSE(handOver.HasRoom());
    EXPECT_FALSE(handOver.HasRoom()) << "asking again changes nothing";
    THandOver::TEvent e;
    while (handOver.Next(&e)) {
      ++taken;
    }
    EXPECT_EQ(taken, kFrames);
    EXPECT_EQ(resumed, 1) << "room is reported once";
    EXPECT_GT(resumedAt, kFrames / 2) << "not while half the bound still waits";
    EXPECT_LE(resumedAt, kFrames / 2 + 64);
    EXPECT_TRUE(handOver.HasRoom());
    EXPECT_EQ(handOver.WaitingFrames(), 0u);
    EXPECT_EQ(handOver.WaitingBytes(), 0u);
  }
}

TEST(HandOverTest, AnOwnerThatRunsOutReportsRoomAtOnce) {
  THandOver handOver({1000, 1000});
  int resumed = 0;
  handOver.SetRoomCallback([&] { ++resumed; });
  for (int i = 0; i < 10; ++i) {
    handOver.PushData(std::string(100, 'x'));
  }
  EXPECT_FALSE(handOver.HasRoom());
  THandOver::TEvent e;
  while (handOver.Next(&e)) {
  }
  EXPECT_EQ(resumed, 1) << "fewer than 64 frames, all taken";
}

// A producer on its own thread keeps to the bound whatever the owner does, and the owner
// gets every frame in order.
TEST(HandOverTest, AProducerThreadKeepsToTheBoundAndNothingIsLost) {
  const THandOver::TLimits limits{4096, 64};
  THandOver handOver(limits);
  std::atomic<bool> room{true};
  handOver.SetRoomCallback([&] { room = true; });
  constexpr int kFrames = 20000;
  std::atomic<std::size_t> mostWaiting{0};
  std::thread producer([&] {
    for (int i = 0; i < kFrames; ++i) {
      while (!handOver.HasRoom()) {
        room = false;
        // As the I/O thread does: it reads nothing until told there is room.
        while (!room && !handOver.HasRoom()) {
          std::this_thread::yield();
        }
      }
      handOver.PushData(std::to_string(i) + ";");
      mostWaiting = std::max<std::size_t>(mostWaiting, handOver.WaitingBytes());
    }
    handOver.PushClose();
  });
  std::string received;
  bool closed = false;
  THandOver::TEvent e;
  while (!closed) {
    while (handOver.Next(&e)) {
      if (e.kind == TKind::Close) {
        closed = true;
      } else {
        received += e.data;
      }
    }
    handOver.Idle();
    std::this_thread::yield();
  }
  producer.join();
  std::string expected;
  for (int i = 0; i < kFrames; ++i) {
    expected += std::to_string(i) + ";";
  }
  EXPECT_EQ(received, expected);
  // The bound, plus the one frame pushed after the last look.
  EXPECT_LE(mostWaiting.load(), limits.bytes + 6);
}

// A line's changes cannot be held back at their source: with the owner stalled, a flood of
// them keeps to the status bound in memory. The owner then sees, after the events pushed
// below the bound one by one, one event with every line's state as it is now and how many
// changes it stands for; nothing else is merged, and the order holds.
TEST(HandOverTest, LineChangesBeyondTheStatusBoundAreMergedNotQueued) {
  THandOver::TLimits limits;
  limits.statuses = 100;
  THandOver handOver(limits);
  const std::size_t idle = handOver.CapacityBytes();
  constexpr int kChanges = 1'000'000;
  for (int i = 0; i < kChanges; ++i) {
    handOver.PushStatus({i % 2 == 0 ? stCtsOn : stCtsOff});
    if (i % 1000 == 0) {
      handOver.PushStatus({stDsrOn, stRingOff});
    }
  }
  handOver.PushStatus({stLinkLost});
  handOver.PushStatus({stDcdOn});
  handOver.PushStatus({stDcdOff});
  // A million events one by one would take tens of megabytes.
  EXPECT_LT(handOver.CapacityBytes() - idle, 64u * 1024);

  std::vector<std::vector<LONG>> codes;
  std::vector<std::size_t> changes;
  THandOver::TEvent e;
  while (handOver.Next(&e)) {
    ASSERT_EQ(e.kind, TKind::Status);
    codes.push_back(*e.codes);
    changes.push_back(e.changes);
  }
  // The hundredth event, the last below the bound, takes every line change after it.
  ASSERT_EQ(codes.size(), 100u + 1 + 1);
  EXPECT_EQ(codes[0], std::vector<LONG>{stCtsOn});
  EXPECT_EQ(codes[1], (std::vector<LONG>{stDsrOn, stRingOff}));
  EXPECT_EQ(codes[2], std::vector<LONG>{stCtsOff});
  EXPECT_EQ(std::count(changes.begin(), changes.begin() + 99, 1u), 99) << "below the bound";
  EXPECT_EQ(changes[99], kChanges + kChanges / 1000 - 99) << "every push is counted";
  EXPECT_EQ(codes[99], (std::vector<LONG>{stCtsOff, stDsrOn, stRingOff}))
      << "the lines' states after the last change";
  EXPECT_EQ(codes[100], std::vector<LONG>{stLinkLost}) << "another status is never merged";
  EXPECT_EQ(codes[101], std::vector<LONG>{stDcdOff}) << "changes after it merge among themselves";
  EXPECT_EQ(changes[100], 1u);
  EXPECT_EQ(changes[101], 2u);
}

// Below the bound every change is its own event, as the owner that keeps up sees them.
TEST(HandOverTest, LineChangesBelowTheStatusBoundAreEachDelivered) {
  THandOver handOver;
  std::size_t events = 0;
  THandOver::TEvent e;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 1000; ++i) {
      handOver.PushStatus({i % 2 == 0 ? stCtsOn : stCtsOff});
    }
    while (handOver.Next(&e)) {
      EXPECT_EQ(e.changes, 1u);
      ++events;
    }
    handOver.Idle();
  }
  EXPECT_EQ(events, 50'000u);
}

// Once the owner has caught up, what a flood needed goes back.
TEST(HandOverTest, TheMemoryOfAFloodGoesBackOnceTheOwnerCatchesUp) {
  THandOver handOver({64 << 20, 1 << 20});
  const std::string frame(1000, 'x');
  for (int i = 0; i < 16 * 1024; ++i) {
    handOver.PushData(frame);
    if (i % 16 == 0) {
      handOver.PushStatus({stRxOverflow});
    }
  }
  EXPECT_GT(handOver.CapacityBytes(), 8u << 20);
  THandOver::TEvent e;
  while (handOver.Next(&e)) {
  }
  EXPECT_TRUE(handOver.Idle());
  EXPECT_LT(handOver.CapacityBytes(), 1u << 20);
}

}  // namespace
}  // namespace connector
