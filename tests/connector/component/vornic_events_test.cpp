// Events through the connection point: only on the thread that created the control, none
// lost before StopListen or Close, and none delivered after the control is gone.
#include <gtest/gtest.h>
#include <poll.h>

#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"
#include "texts/error.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::TEventSink;
namespace E = VornicEventId;

// Checks how data, status and error events travel from the port to a sink. Bytes sent through the
// pseudo-terminal are read in the background and grouped into frames, and the resulting events
// wait in the apartment of the thread that created the control until that thread drains it. The
// tests therefore send, drain until a condition holds, and then compare what the sink recorded.
// Members are destroyed in reverse order, so the sink is disconnected while control and sink still
// exist, and the control goes before its apartment and device.
class VornicEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BString device(NarrowToWide(pty_.SlavePath()));
    ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  }
  // Delivers queued events until done holds, and returns whether it came to hold.
  bool Drain(const std::function<bool()>& done) { return apartment_.DrainUntil(done); }

  test::TPty pty_;
  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<TEventSink> sink_ = MakeObject<TEventSink>();
  // Optional so that a test can disconnect the sink early with reset.
  std::optional<test::TAdvise> advise_{std::in_place, control_.Get(), sink_.Get()};
};

TEST_F(VornicEventsTest, DataArrivesOnTheOwningThreadOnly) {
  ASSERT_EQ(control_->put_UseDelimiter(VARIANT_TRUE), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  pty_.Send("one\r\ntwo\r\n");
  // Nothing reaches the sink until the owner drains its apartment.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(sink_->Events.empty());
  ASSERT_TRUE(Drain([&] { return sink_->Data().size() == 2; }));
  // The default delimiter CR LF ends each frame and is left out of the delivered text.
  EXPECT_EQ(sink_->Data(), (std::vector<std::u16string>{u"one", u"two"}));
  for (const TEventSink::TEvent& e : sink_->Events) {
    EXPECT_EQ(e.thread, std::this_thread::get_id());
  }
  // Status events come through the same queue and keep the order of the calls that caused them.
  EXPECT_EQ(sink_->States(), (std::vector<LONG>{stOpened, stListenStarted}));
}

TEST_F(VornicEventsTest, ReceivedBytesIsTheDeliveredFramesCount) {
  ASSERT_EQ(control_->put_NoOfBytes(3), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  std::vector<LONG> seen;
  // Runs inside the delivery of each event, which is when a handler would ask for the count.
  sink_->During = [&](const TEventSink::TEvent& e) {
    if (e.id == E::OnData) {
      LONG n = 0;
      control_->GetReceivedBytes(&n);
      seen.push_back(n);
    }
  };
  // The literal is in two parts because a hex escape takes every hex digit that follows, so
  // "\xa9ab" would be read as one escape.
  pty_.Send(
      "\xc3\xa9"
      "ab");  // three bytes, two characters
  ASSERT_TRUE(Drain([&] { return !seen.empty(); }));
  // The frame holds the bytes C3 A9 61: three bytes but two characters, and the count is in bytes.
  // The final "b" is too short for another frame.
  EXPECT_EQ(seen, std::vector<LONG>{3});
  EXPECT_EQ(sink_->Data(), std::vector<std::u16string>{u"\u00e9a"});
}

TEST_F(VornicEventsTest, DataBeforeStopListenAndCloseIsStillDelivered) {
  // With 100 bytes wanted and no timeout, neither short text can complete a frame by itself, so
  // StopListen and Close have to deliver what is left.
  ASSERT_EQ(control_->put_NoOfBytes(100), S_OK);
  ASSERT_EQ(control_->put_Timeout_Infinite(VARIANT_TRUE), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  pty_.Send("partial");
  LONG available = 0;
  // Waits up to about a second (200 times 5 ms) for all 7 bytes to arrive; stopping earlier could
  // split or miss them.
  for (int i = 0; i < 200 && available < 7; ++i) {
    std::this_thread::sleep_for(5ms);
    control_->GetBytesAvailable(&available);
  }
  ASSERT_EQ(control_->StopListen(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  pty_.Send("tail");
  // Cleared first, because the 7 left from the first round would end the loop at once.
  available = 0;
  for (int i = 0; i < 200 && available < 4; ++i) {
    std::this_thread::sleep_for(5ms);
    control_->GetBytesAvailable(&available);
  }
  // Closes while still listening, so Close has to hand over the rest without a StopListen before
  // it.
  ASSERT_EQ(control_->Close(), S_OK);
  ASSERT_TRUE(Drain([&] {
    // The emptiness check has to come before back(), which is undefined on an empty vector.
    return sink_->Data().size() == 2 && !sink_->States().empty() &&
           sink_->States().back() == stClosed;
  }));
  EXPECT_EQ(sink_->Data(), (std::vector<std::u16string>{u"partial", u"tail"}));
  // OnClose reports a connection that ended by itself, not one the caller closed.
  EXPECT_EQ(sink_->Count(E::OnClose), 0);
}

TEST_F(VornicEventsTest, VanishedDeviceGivesOneErrorStatusAndCloseWhenNotReconnecting) {
  test::SetReconnect(control_.Get(), false);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  // Closing the master side hangs up the slave, which to the control looks like a device being
  // unplugged.
  pty_.CloseMaster();
  ASSERT_TRUE(Drain([&] { return sink_->Count(E::OnClose) == 1; }));
  // Drains a little longer so that a repeated error or close event would show up in the counts.
  apartment_.DrainFor(200ms);
  EXPECT_EQ(sink_->Count(E::OnError), 1);
  EXPECT_EQ(sink_->Count(E::OnClose), 1);
  std::vector<LONG> states = sink_->States();
  // Only the tail is compared, as the states from Open and StartListen come before it.
  EXPECT_EQ(std::vector<LONG>(states.end() - 3, states.end()),
            (std::vector<LONG>{stListenStopped, stDeviceLost, stClosed}));
  VARIANT_BOOL open = VARIANT_TRUE;
  EXPECT_EQ(control_->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_FALSE);

  // Every code the events carried has its specific text.
  LONG error = 0;
  for (const TEventSink::TEvent& e : sink_->Events) {
    if (e.id == E::OnError) {
      error = e.code;
    }
  }
  BSTR text = nullptr;
  ASSERT_EQ(control_->GetErrorText(error, &text), S_OK);
  std::u16string t = test::Text(text);
  EXPECT_NE(t.find(NarrowToWide(pty_.SlavePath())), std::u16string::npos);
  EXPECT_NE(t.find(u"went away"), std::u16string::npos);
  for (LONG code : states) {
    ASSERT_EQ(control_->GetStatusText(code, &text), S_OK);
    EXPECT_EQ(test::Text(text).find(u"Unknown"), std::u16string::npos);
  }
  LONG last = 0;
  control_->GetLastErrorCode(&last);
  EXPECT_EQ(last, error);
  // The control has already closed itself, and closing it again is no error.
  EXPECT_EQ(control_->Close(), S_OK);
}

TEST_F(VornicEventsTest, NothingPostedSurvivesTheControl) {
  ASSERT_EQ(control_->put_NoOfBytes(1), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  pty_.Send("abcdef");
  auto apartment = TApartment::Current();
  // Waits without draining, so that the events stay queued for the release below.
  for (int i = 0; i < 200 && !apartment->HasPending(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(apartment->HasPending());
  advise_.reset();
  control_.Reset();  // the last reference: the control goes with events still queued
  // Draining after the control is gone must drop its queued data instead of calling the sink.
  apartment_.DrainFor(100ms);
  EXPECT_TRUE(sink_->Events.size() <= 2u);  // at most the status raised before the data
  for (const TEventSink::TEvent& e : sink_->Events) {
    EXPECT_NE(e.id, E::OnData);
  }
}

TEST_F(VornicEventsTest, SinkMayReleaseTheControlDuringItsEvent) {
  ASSERT_EQ(control_->put_NoOfBytes(2), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  // Releases the control from within its own call, so the control has to stay alive until the
  // handler returns.
  sink_->During = [&](const TEventSink::TEvent& e) {
    if (e.id == E::OnData) {
      advise_.reset();
      control_.Reset();
    }
  };
  pty_.Send("abcd");
  ASSERT_TRUE(Drain([&] { return !control_; }));
  apartment_.DrainFor(100ms);
  // "cd" was a complete frame too, but it must not be delivered after the release.
  EXPECT_EQ(sink_->Data(), std::vector<std::u16string>{u"ab"});
}

// A handler that runs the loop again (as a modal box does) still gets the events that follow
// from inside it, in order, as they come.
TEST_F(VornicEventsTest, ALoopRunInsideAHandlerDeliversWhatFollows) {
  ASSERT_EQ(control_->put_NoOfBytes(2), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  std::size_t deliveredInside = 0;
  sink_->During = [&](const TEventSink::TEvent& e) {
    // Limited to the first frame, otherwise the events delivered by the inner loop would start
    // further loops.
    if (e.id == E::OnData && e.data == u"ab") {
      pty_.Send("ef");
      apartment_.DrainUntil([&] { return sink_->Data().size() == 3; });
      // One is subtracted for "ab", which the sink records before it calls the handler. That
      // leaves "cd" and "ef", so 2.
      deliveredInside = sink_->Data().size() - 1;
    }
  };
  pty_.Send("abcd");
  ASSERT_TRUE(Drain([&] { return sink_->Data().size() == 3; }));
  EXPECT_EQ(deliveredInside, 2u);
  EXPECT_EQ(sink_->Data(), (std::vector<std::u16string>{u"ab", u"cd", u"ef"}));
}

// A nested loop that sleeps until the apartment's descriptor wakes it (as the toolkit's
// does) is woken for data that arrives while the handler of a batch's last event runs.
TEST_F(VornicEventsTest, ALoopInsideTheLastHandlerIsWokenForNewData) {
  ASSERT_EQ(control_->put_NoOfBytes(2), S_OK);
  ASSERT_EQ(control_->Open(), S_OK);
  ASSERT_EQ(control_->StartListen(), S_OK);
  bool woken = true;
  sink_->During = [&](const TEventSink::TEvent& e) {
    if (e.id != E::OnData || e.data != u"ab") {
      return;
    }
    pty_.Send("cd");
    auto apartment = TApartment::Current();
    while (woken && sink_->Data().size() < 2) {
      pollfd p{apartment->WakeFd(), POLLIN, 0};
      // poll returns 1 when the descriptor is readable and 0 after five seconds without a wake-up,
      // which ends the loop.
      woken = ::poll(&p, 1, 5000) == 1;
      apartment->Drain();
    }
  };
  pty_.Send("ab");
  ASSERT_TRUE(Drain([&] { return sink_->Data().size() == 2; }));
  // The data alone would not prove the wake-up, since the outer drain could still deliver "cd"
  // after a timeout.
  EXPECT_TRUE(woken);
  EXPECT_EQ(sink_->Data(), (std::vector<std::u16string>{u"ab", u"cd"}));
}

TEST_F(VornicEventsTest, OpenWithoutApartmentIsRefused) {
  std::thread other([&] {
    // A thread outside any apartment cannot take events.
    ComPtr<IVornic> direct;
    // An apartment belongs to one thread, so the one held by the fixture does not help here.
    ASSERT_EQ(CoCreateInstance(CLSID_Vornic, nullptr, 1, IID_IVornic, direct.ReceiveVoid()),
              CO_E_NOTINITIALIZED);
  });
  other.join();
}

}  // namespace
}  // namespace connector
