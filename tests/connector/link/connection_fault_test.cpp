// Faults and modem lines that a pty cannot produce, fed through the line-I/O seam.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "fixtures.h"
#include "link/connection.h"
#include "link/modem_wake.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::TPty;
using test::TRecordingEvents;
using test::TScriptedLineIo;
using Event = TRecordingEvents::TEvent;

class LineFaultTest : public ::testing::Test {
 protected:
  // Polls a condition the I/O thread brings about; false after a generous time.
  static bool WaitUntil(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
      if (done()) {
        return true;
      }
    }
    return false;
  }

  TConnectionOptions Options() {
    TConnectionOptions o;
    o.io = &io_;
    return o;
  }

  TPty pty_;
  TScriptedLineIo io_;
  TRecordingEvents events_;
  TSettings settings_ = test::SerialSettings(pty_.SlavePath());
};

TEST_F(LineFaultTest, InterruptedAndEmptyReadsAreRetried) {
  io_.ScriptRead({EINTR});
  io_.ScriptRead({EAGAIN});
  io_.ScriptRead({EINTR});
  TConnection connection(events_, Options());
  connection.Open(settings_);
  pty_.Send("a");
  // The three failed reads and the one that took "a", whatever the machine's load.
  ASSERT_TRUE(WaitUntil([&] { return io_.Reads() >= 4 && connection.BytesAvailable() == 1; }));
  pty_.Send("bc");
  EXPECT_EQ(connection.Read(3, 10000), "abc");
  EXPECT_EQ(events_.Count(Event::Error), 0);
  EXPECT_TRUE(connection.IsOpen());
}

TEST_F(LineFaultTest, InputFlushedBetweenPollAndReadIsNoLoss) {
  // ClearBuffers while data streams: the poll saw input, the flush took it, and the read
  // finds nothing. The line did not hang up, so the link is as it was.
  io_.ScriptRead({0, 0, true});
  TConnection connection(events_, Options());
  connection.Open(settings_);
  pty_.Send("gone");
  ASSERT_TRUE(WaitUntil([&] { return io_.Reads() >= 1; }));
  pty_.Send("kept");
  EXPECT_EQ(connection.Read(4, 10000), "kept");
  EXPECT_EQ(events_.Count(Event::Error), 0);
  EXPECT_EQ(events_.StatusCodes(), std::vector<LONG>{stOpened});
  EXPECT_TRUE(connection.IsOpen());
}

TEST_F(LineFaultTest, ReadErrorEndsTheConnectionOnceWithReconnectingOff) {
  io_.ScriptRead({EIO});
  settings_.reconnect = false;
  TConnection connection(events_, Options());
  connection.Open(settings_);
  pty_.Send("x");  // wakes the thread, whose read then fails
  ASSERT_TRUE(events_.WaitForClose());
  EXPECT_EQ(events_.Count(Event::Error), 1);
  EXPECT_EQ(events_.Count(Event::Close), 1);
  std::vector<Event> all = events_.Events();
  TErrorKind kind;
  int err = 0;
  ASSERT_TRUE(DecodeErrorCode(all[1].code, &kind, &err));
  EXPECT_EQ(kind, TErrorKind::DeviceLost);
  EXPECT_EQ(err, EIO);
  int reads = io_.Reads();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(io_.Reads(), reads);
  EXPECT_FALSE(connection.IsOpen());
}

TEST_F(LineFaultTest, ShortWritesAreCompleted) {
  io_.LimitWrites(3);
  TConnection connection(events_, Options());
  connection.Open(settings_);
  EXPECT_EQ(connection.Write(10, 1000, "0123456789"), 10);
  EXPECT_EQ(pty_.Receive(10), "0123456789");
  EXPECT_EQ(io_.WriteSizes(), (std::vector<std::size_t>{3, 3, 3, 1}));
}

TEST_F(LineFaultTest, InterruptedAndFullWritesAreRetried) {
  io_.ScriptWrite({EINTR});
  io_.ScriptWrite({EAGAIN});
  io_.ScriptWrite({0, 2});
  TConnection connection(events_, Options());
  connection.Open(settings_);
  EXPECT_EQ(connection.Write(5, 1000, "hello"), 5);
  EXPECT_EQ(pty_.Receive(5), "hello");
}

TEST_F(LineFaultTest, WriteErrorSaysHowFarItGot) {
  io_.ScriptWrite({0, 2});
  io_.ScriptWrite({EIO});
  TConnection connection(events_, Options());
  connection.Open(settings_);
  try {
    connection.Write(5, 1000, "hello");
    FAIL();
  } catch (const TConnectorError& e) {
    EXPECT_EQ(e.Kind(), TErrorKind::Write);
    EXPECT_EQ(e.Errno(), EIO);
    EXPECT_NE(std::string(e.what()).find("2 of 5 bytes"), std::string::npos) << e.what();
  }
}

TEST_F(LineFaultTest, ModemLineChangesRaiseStatus) {
  io_.EnableModemLines(TIOCM_DSR);
  TConnection connection(events_, Options());
  connection.Open(settings_);
  io_.SetInputLines(TIOCM_DSR | TIOCM_CTS | TIOCM_CD);
  ASSERT_TRUE(events_.WaitForStatus(stDcdOn));
  io_.SetInputLines(TIOCM_CD | TIOCM_RNG);
  ASSERT_TRUE(events_.WaitForStatus(stRingOn));
  std::vector<Event> all = events_.Events();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].codes, (std::vector<LONG>{stCtsOn, stDcdOn}));
  EXPECT_EQ(all[2].codes, (std::vector<LONG>{stCtsOff, stDsrOff, stRingOn}));
  EXPECT_EQ(connection.ModemStatus(), VornicModemLine::DCD | VornicModemLine::RI);
  connection.Close();  // the watcher is woken and joined
  EXPECT_EQ(events_.StatusCodes().back(), stClosed);
}

TEST_F(LineFaultTest, ALineChangeWhileThePortOpensIsReportedAfterOpened) {
  for (int round = 0; round < 20; ++round) {
    TScriptedLineIo io;
    io.EnableModemLines(0);
    // CTS rises right after the open read the lines (the port's probe, then the state the
    // watcher starts from).
    io.SetInputLinesAfterReads(2, TIOCM_CTS);
    TConnectionOptions options;
    options.io = &io;
    TRecordingEvents events;
    TConnection connection(events, options);
    connection.Open(settings_);
    ASSERT_TRUE(events.WaitForStatus(stCtsOn, 2000ms)) << "round " << round;
    EXPECT_EQ(events.StatusCodes(), (std::vector<LONG>{stOpened, stCtsOn}));
  }
}

TEST_F(LineFaultTest, AChangeJustBeforeTheWaitBeginsIsReportedWhereTheDriverCountsChanges) {
  struct TCase {
    const char* name;
    int initial;
    std::vector<int> beforeTheWait;  // states the lines go through just before it begins
    int whileWaiting;
    std::vector<LONG> codes;  // in one report: CTS, DSR, RI, DCD
  };
  const TCase cases[] = {
      {"CTS rises just before the wait and falls during it",
       0,
       {TIOCM_CTS},
       0,
       {stCtsOn, stCtsOff}},
      {"a ring comes and goes before the wait, then DCD rises",
       0,
       {TIOCM_RNG, 0},
       TIOCM_CD,
       {stRingOn, stRingOff, stDcdOn}},
      {"DSR falls before the wait, then CTS rises", TIOCM_DSR, {0}, TIOCM_CTS, {stCtsOn, stDsrOff}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedLineIo io;
    io.EnableModemLines(c.initial);
    io.EnableLineCounts();
    io.SetInputLinesBeforeNextWait(c.beforeTheWait);
    TConnectionOptions options;
    options.io = &io;
    TRecordingEvents events;
    TConnection connection(events, options);
    connection.Open(settings_);
    ASSERT_TRUE(WaitUntil([&] { return io.Waits() >= 1; }));
    io.SetInputLines(c.whileWaiting);
    events.WaitForStatus(c.codes.back(), 2000ms);
    std::vector<LONG> expected{stOpened};
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
    EXPECT_EQ(events.StatusCodes(), expected);
  }
}

TEST_F(LineFaultTest, OutputLinesFollowTheCalls) {
  io_.EnableModemLines(0);
  settings_.dtrDefault = true;
  TConnection connection(events_, Options());
  connection.Open(settings_);
  EXPECT_EQ(io_.OutputLines(), TIOCM_DTR);
  connection.SetRts(true);
  connection.SetDtr(false);
  EXPECT_EQ(io_.OutputLines(), TIOCM_RTS);
  EXPECT_EQ(connection.ModemStatus(), VornicModemLine::RTS);
  EXPECT_NO_THROW(connection.SendBreak(5));
}

TEST_F(LineFaultTest, FailingModemWaitStopsWatchingQuietly) {
  io_.EnableModemLines(0);
  TConnection connection(events_, Options());
  connection.Open(settings_);
  io_.FailModemWait(EIO);
  std::this_thread::sleep_for(50ms);
  io_.SetInputLines(TIOCM_CTS);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_.StatusCodes(), std::vector<LONG>{stOpened});
  EXPECT_EQ(events_.Count(Event::Error), 0);
  EXPECT_TRUE(connection.IsOpen());
  connection.Close();
}

TEST(SystemModemWaitTest, TheWakeSignalInterruptsABlockedCall) {
  // TIOCMIWAIT cannot be had on a pty; a blocking read stands in for it: the signal the
  // seam sends must end it with EINTR rather than restart it.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<int> result{0};
  std::atomic<int> err{0};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    UnblockModemWakeSignal();
    char c;
    result = static_cast<int>(::read(fds[0], &c, 1));
    err = errno;
    done = true;
  });
  ASSERT_TRUE(ModemWakeSignalReady());
  for (int i = 0; i < 400 && !done; ++i) {
    SystemLineIo().InterruptWait(waiter.native_handle());
    std::this_thread::sleep_for(5ms);
  }
  if (!done) {
    (void)!::write(fds[1], "x", 1);  // do not leave the thread hanging
  }
  waiter.join();
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, EINTR);
}

TEST(SystemModemWaitTest, PtyWithoutModemLinesRaisesNoLineStatus) {
  // A pty has no modem lines: no watcher, no status for lines, no error.
  TPty pty;
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(test::SerialSettings(pty.SlavePath()));
  connection.Close();
  EXPECT_EQ(events.StatusCodes(), (std::vector<LONG>{stOpened, stClosed}));
}

}  // namespace
}  // namespace connector
