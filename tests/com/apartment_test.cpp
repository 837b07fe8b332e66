/*
 * Tests how a thread joins and leaves a COM apartment, and the queue of calls that an apartment
 * runs on its owner thread. The ApartmentInit tests join and leave by themselves; the others use a
 * fixture that joins in SetUp and leaves in TearDown. Most of them post calls, drain them and look
 * at local variables the calls have changed. Those variables need no lock, because accepted calls
 * run on the test thread and helper threads are joined before their results are read. A thread
 * left initialised would upset the tests that follow, so each test has to end with the count back
 * at zero.
 */
#include "com/apartment.h"

#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The zero timeout makes this a look at the present state, so false means not readable now,
// without any waiting.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// The test thread is a single-threaded apartment for the length of each test.
class Apartment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CoIsThreadInitialized()) << "an earlier test left the thread initialised";
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    apartment_ = TApartment::Current();
    ASSERT_NE(apartment_, nullptr);
  }
  void TearDown() override {
    // A loop, because a test may have joined a second time, or have left already, in which case it
    // does not run at all.
    while (CoIsThreadInitialized()) {
      CoUninitialize();
    }
  }

  // Posts from a thread of its own, and waits for it.
  void PostFromOtherThread(std::function<void()> call, bool* accepted = nullptr) {
    // The lambda refers to this function's parameters, which is sound only because of the join
    // below. The join also makes *accepted ready to read on return.
    std::thread poster([&] {
      bool ok = apartment_->Post(std::move(call));
      if (accepted != nullptr) {
        *accepted = ok;
      }
    });
    poster.join();
  }

  // Shared ownership keeps the object usable after CoUninitialize, so tests can still ask a closed
  // apartment for its state.
  std::shared_ptr<TApartment> apartment_;
};

TEST(ApartmentInit, CallsAreCountedAndTheModeIsFixed) {
  struct Step {
    const char* name;
    DWORD coinit;
    HRESULT expected;
  };
  // The steps build on each other: two successes and one refusal leave a count of 2, which the
  // CoUninitialize calls below take to 1 and then 0. The extra flag in the second step does not
  // change the threading mode, so that call is a repeat and not a conflict.
  const Step steps[] = {
      {"first joins", COINIT_APARTMENTTHREADED, S_OK},
      {"repeat counts", COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE, S_FALSE},
      {"other mode refused", COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(CoInitializeEx(nullptr, s.coinit), s.expected);
  }
  ASSERT_TRUE(CoIsThreadSingleThreaded());
  auto apartment = TApartment::Current();
  CoUninitialize();
  EXPECT_TRUE(CoIsThreadInitialized()) << "two successful calls need two CoUninitialize";
  EXPECT_TRUE(apartment->IsAlive());
  CoUninitialize();
  EXPECT_FALSE(CoIsThreadInitialized()) << "the refused call did not count";
  EXPECT_FALSE(apartment->IsAlive());
  CoUninitialize();  // one too many is harmless
  EXPECT_FALSE(CoIsThreadInitialized());
}

TEST(ApartmentInit, MultithreadedHasNoQueueAndRefusesTheOtherMode) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_TRUE(CoIsThreadInitialized());
  EXPECT_FALSE(CoIsThreadSingleThreaded());
  EXPECT_EQ(TApartment::Current(), nullptr);
  // The refusal adds nothing to the count, so the single CoUninitialize below is enough.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  EXPECT_FALSE(CoIsThreadInitialized());
}

TEST(ApartmentInit, ReservedMustBeNull) {
  int dummy = 0;
  EXPECT_EQ(CoInitializeEx(&dummy, COINIT_APARTMENTTHREADED), E_INVALIDARG);
  EXPECT_FALSE(CoIsThreadInitialized());
}

TEST(ApartmentInit, UninitialisedThreadHasNoApartment) {
  EXPECT_EQ(TApartment::Current(), nullptr);
  EXPECT_EQ(CoGetApartment(), nullptr);
}

TEST(ApartmentInit, EachThreadHasItsOwn) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  auto mine = TApartment::Current();
  std::shared_ptr<TApartment> theirs;
  bool initialisedThere = false;
  std::thread other([&] {
    // Asked before this thread joins, to show that the main thread's apartment does not carry over
    // to it.
    initialisedThere = CoIsThreadInitialized();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    theirs = TApartment::Current();
    CoUninitialize();
  });
  other.join();
  EXPECT_FALSE(initialisedThere);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  // The handle outlives the other thread, but its apartment was closed by the CoUninitialize
  // there, while this thread's stays open.
  EXPECT_FALSE(theirs->IsAlive());
  EXPECT_TRUE(mine->IsAlive());
  CoUninitialize();
}

// The end of the thread alone has to close the apartment. A handle kept by someone else then
// refuses calls, since no owner is left to run them.
TEST(ApartmentInit, ThreadEndingWithoutUninitialiseClosesItsApartment) {
  std::shared_ptr<TApartment> left;
  std::thread other([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    left = TApartment::Current();
  });
  other.join();
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->IsAlive());
  EXPECT_FALSE(left->Post([] {}));
}

TEST_F(Apartment, SameHandleForEveryAskOnTheThread) {
  EXPECT_EQ(TApartment::Current(), apartment_);
  EXPECT_EQ(CoGetApartment(), apartment_);
  // S_FALSE still counts as a second join; the loop in TearDown undoes both.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(TApartment::Current(), apartment_);
  EXPECT_TRUE(apartment_->IsOwnerThread());
}

TEST_F(Apartment, PostFromAnotherThreadRunsOnlyOnTheOwnerWhenDrained) {
  const std::thread::id owner = std::this_thread::get_id();
  std::thread::id ranOn;
  int runs = 0;
  bool accepted = false;
  PostFromOtherThread(
      [&] {
        ranOn = std::this_thread::get_id();
        ++runs;
      },
      &accepted);
  EXPECT_TRUE(accepted);
  // The poster has been joined by now, so the call is already queued and a zero here means it is
  // waiting, not late.
  EXPECT_EQ(runs, 0) << "nothing runs before the owner drains";
  EXPECT_TRUE(apartment_->HasPending());

  EXPECT_EQ(apartment_->Drain(), S_OK);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, owner);
  EXPECT_FALSE(apartment_->HasPending());
  EXPECT_EQ(apartment_->Drain(), S_FALSE) << "nothing left to run";
  EXPECT_EQ(runs, 1);
}

TEST_F(Apartment, DrainOnAnotherThreadIsRefused) {
  int runs = 0;
  apartment_->Post([&] { ++runs; });
  // Both results start at the opposite of what is expected, so the checks below can pass only if
  // the other thread has set them.
  HRESULT fromOther = S_OK;
  bool ownerThere = true;
  std::thread other([&] {
    fromOther = apartment_->Drain();
    ownerThere = apartment_->IsOwnerThread();
  });
  other.join();
  EXPECT_EQ(fromOther, RPC_E_WRONG_THREAD);
  EXPECT_FALSE(ownerThere);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(apartment_->HasPending());
  // The refused drain took nothing from the queue, so the owner still finds the call.
  apartment_->Drain();
  EXPECT_EQ(runs, 1);
}

TEST_F(Apartment, CallsRunFirstInFirstOut) {
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    apartment_->Post([&order, i] { order.push_back(i); });
  }
  apartment_->Drain();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Apartment, EachPosterKeepsItsOrderAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  // Sized before the threads start, so the outer vector does not move. The posters only queue
  // calls; the push_back itself runs in Drain on this thread.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        apartment_->Post([&seen, t, i] { seen[t].push_back(i); });
      }
    });
  }
  // Draining while they post: calls are taken in batches.
  for (auto& poster : posters) {
    // Drain comes before the join so that it can overlap with posters still at work.
    apartment_->Drain();
    poster.join();
  }
  // The last poster may have gone on posting after the last Drain in the loop; now that all are
  // joined, this one collects the rest.
  apartment_->Drain();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) {
      ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
  }
}

TEST_F(Apartment, ACallThatPostsAgainWaitsForTheNextDrain) {
  int runs = 0;
  // Each run posts the next one, so a Drain that went on until the queue was empty would not
  // return. One run per Drain shows that it stops at the calls that were waiting when it began.
  std::function<void()> again = [&] {
    ++runs;
    apartment_->Post(again);
  };
  apartment_->Post(again);
  EXPECT_EQ(apartment_->Drain(), S_OK);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(apartment_->HasPending());
  EXPECT_EQ(apartment_->Drain(), S_OK);
  EXPECT_EQ(runs, 2);
  CoUninitialize();  // drops the last re-post
  EXPECT_FALSE(apartment_->HasPending());
}

TEST_F(Apartment, DrainInsideACallKeepsTheOrder) {
  // A modal dialog inside an event runs the loop again; the calls still run in order.
  std::vector<std::string> order;
  apartment_->Post([&] {
    order.push_back("a");
    apartment_->Post([&] { order.push_back("d"); });
    // The outer Drain has already taken a, b and c. This inner one must first run b and c, which
    // were posted earlier, and then d, before "a-end" is reached.
    apartment_->Drain();
    order.push_back("a-end");
  });
  apartment_->Post([&] { order.push_back("b"); });
  apartment_->Post([&] { order.push_back("c"); });
  apartment_->Drain();
  // A second round would show up in the order below if a call had been left behind or were run
  // twice.
  apartment_->Drain();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "a-end"}));
  EXPECT_FALSE(apartment_->HasPending());
}

TEST_F(Apartment, ASlicedDrainGivesWayAndTheRestKeepsItsPlace) {
  using namespace std::chrono_literals;
  std::vector<std::string> order;
  apartment_->Post([&] {
    order.push_back("slow");
    std::this_thread::sleep_for(3ms);  // longer than the slice
  });
  apartment_->Post([&] { order.push_back("b"); });
  apartment_->Post([&] { order.push_back("c"); });
  // The slice is looked at between calls: the slow one runs to its end, 3 ms against 1 ms, and
  // then b and c are left waiting.
  EXPECT_EQ(apartment_->Drain(1ms), S_OK);
  EXPECT_EQ(order, (std::vector<std::string>{"slow"}));
  EXPECT_TRUE(apartment_->HasPending());
  EXPECT_TRUE(Readable(apartment_->WakeFd())) << "the loop must come back for the rest";
  // Posted while b and c still wait, so it has to end up behind them.
  PostFromOtherThread([&] { order.push_back("later"); });
  // An hour is far more than these calls need, so this drain has a slice but does not reach its
  // end.
  apartment_->Drain(1h);
  EXPECT_EQ(order, (std::vector<std::string>{"slow", "b", "c", "later"}));
  EXPECT_FALSE(apartment_->HasPending());
  EXPECT_FALSE(Readable(apartment_->WakeFd()));
}

TEST_F(Apartment, SliceOverTellsACallThatItsDrainShouldGiveWay) {
  using namespace std::chrono_literals;
  std::vector<bool> seen;
  auto look = [&] { seen.push_back(apartment_->SliceOver()); };
  apartment_->Post(look);
  apartment_->Drain(1h);
  apartment_->Post([&] {
    std::this_thread::sleep_for(2ms);
    look();
    // A drain inside the call has no slice of its own; the outer one's comes back after it.
    apartment_->Post(look);
    apartment_->Drain();
    look();
  });
  apartment_->Drain(1ms);
  apartment_->Post([&] {
    std::this_thread::sleep_for(2ms);
    look();
  });
  apartment_->Drain();
  look();
  // In order: a fresh slice of an hour; 2 ms slept in a slice of 1 ms; the inner drain without a
  // slice; the outer slice again, still over; a drain without a slice, in spite of the sleep; and
  // no drain at all.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, false}));
}

TEST_F(Apartment, PostsAfterUninitialiseAreDropped) {
  auto captured = std::make_shared<int>(0);
  int runs = 0;
  apartment_->Post([&runs, captured] { ++runs; });
  // One owner is this test, the other the copy captured by the waiting call, so the count shows
  // when that call is destroyed.
  EXPECT_EQ(captured.use_count(), 2);
  CoUninitialize();

  EXPECT_FALSE(apartment_->IsAlive());
  EXPECT_EQ(captured.use_count(), 1) << "the waiting call was dropped, its captures freed";
  EXPECT_FALSE(apartment_->Post([&runs, captured] { ++runs; }));
  bool accepted = true;
  PostFromOtherThread([&runs] { ++runs; }, &accepted);
  EXPECT_FALSE(accepted);
  // The call refused two steps above must not keep its captured copy either.
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(apartment_->Drain(), S_FALSE);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(Readable(apartment_->WakeFd()));
}

TEST_F(Apartment, UninitialiseInsideACallDropsTheRest) {
  int later = 0;
  // Closes the apartment while its own Drain is still running; apartment_ keeps the object alive
  // until that Drain has returned.
  apartment_->Post([] { CoUninitialize(); });
  apartment_->Post([&] { ++later; });
  // S_OK because one call did run; the second is dropped although it was queued before the drain
  // began.
  EXPECT_EQ(apartment_->Drain(), S_OK);
  EXPECT_EQ(later, 0);
  EXPECT_FALSE(CoIsThreadInitialized());
  EXPECT_FALSE(apartment_->IsAlive());
}

TEST_F(Apartment, EmptyCallIsRefused) {
  // Running an empty std::function throws bad_function_call, so it is turned away when posted and
  // not when drained.
  EXPECT_FALSE(apartment_->Post(std::function<void()>()));
  EXPECT_FALSE(apartment_->HasPending());
}

TEST_F(Apartment, WakeDescriptorIsReadableExactlyWhileCallsWait) {
  const int fd = apartment_->WakeFd();
  ASSERT_GE(fd, 0);
  // Close-on-exec keeps the descriptor out of programs started by this process, and O_NONBLOCK
  // keeps a read from blocking when nothing has been signalled.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);

  EXPECT_FALSE(Readable(fd));
  PostFromOtherThread([] {});
  EXPECT_TRUE(Readable(fd));
  PostFromOtherThread([] {});
  EXPECT_TRUE(Readable(fd));
  // Two posts, one drain: the descriptor shows whether calls are waiting, so it needs no separate
  // clearing for each post.
  apartment_->Drain();
  EXPECT_FALSE(Readable(fd));

  // Starts as true, so the check below fails unless the call really ran and found the descriptor
  // quiet.
  bool readableDuringCall = true;
  apartment_->Post([&] {
    readableDuringCall = Readable(fd);
    apartment_->Post([] {});
  });
  apartment_->Drain();
  EXPECT_FALSE(readableDuringCall) << "taken calls no longer count as waiting";
  EXPECT_TRUE(Readable(fd)) << "the call's own post waits for the next drain";
  apartment_->Drain();
  EXPECT_FALSE(Readable(fd));
}

TEST_F(Apartment, WakeDescriptorWakesAPollingLoop) {
  const int fd = apartment_->WakeFd();
  int runs = 0;
  std::thread poster([&] { apartment_->Post([&] { ++runs; }); });
  pollfd p{fd, POLLIN, 0};
  // The order of the post and this poll does not matter, as a call posted earlier leaves the
  // descriptor readable. The ten seconds only bound the wait if no wake comes.
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  poster.join();
  apartment_->Drain();
  EXPECT_EQ(runs, 1);
}

TEST_F(Apartment, ThrowingCallDoesNotLoseTheRestAndGoesToStderrByDefault) {
  std::vector<int> order;
  apartment_->Post([&] { order.push_back(1); });
  apartment_->Post([] { throw std::runtime_error("device vanished"); });
  // An int is not a std::exception and has no what(), so this covers the "unknown exception" text
  // expected below.
  apartment_->Post([] { throw 42; });
  apartment_->Post([&] { order.push_back(2); });
  ::testing::internal::CaptureStderr();
  // The result tells that calls were run, not that they succeeded: two of these four throw.
  EXPECT_EQ(apartment_->Drain(), S_OK);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(printed.find("device vanished"), std::string::npos) << printed;
  EXPECT_NE(printed.find("unknown exception"), std::string::npos) << printed;
}

TEST_F(Apartment, ThrowingCallGoesToTheOwnersHandler) {
  std::vector<std::string> handled;
  apartment_->SetExceptionHandler([&](std::exception_ptr error) {
    try {
      // An exception_ptr cannot be looked into directly; rethrowing it is the way to get at the
      // type and the text.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      handled.push_back(e.what());
    }
  });
  int after = 0;
  apartment_->Post([] { throw std::runtime_error("first"); });
  apartment_->Post([] { throw std::logic_error("second"); });
  apartment_->Post([&] { ++after; });
  apartment_->Drain();
  EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(after, 1);

  // A failing handler is reported and the loop still goes on.
  apartment_->SetExceptionHandler([](std::exception_ptr) { throw std::runtime_error("handler"); });
  apartment_->Post([] { throw std::runtime_error("third"); });
  apartment_->Post([&] { ++after; });
  ::testing::internal::CaptureStderr();
  apartment_->Drain();
  std::string printed = ::testing::internal::GetCapturedStderr();
  // Up from 1: the call queued behind the failing one ran even though the handler threw as well.
  EXPECT_EQ(after, 2);
  EXPECT_NE(printed.find("handler"), std::string::npos) << printed;

  // An empty handler brings back the default.
  apartment_->SetExceptionHandler(nullptr);
  apartment_->Post([] { throw std::runtime_error("fourth"); });
  ::testing::internal::CaptureStderr();
  apartment_->Drain();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("fourth"), std::string::npos) << printed;
}

}  // namespace
