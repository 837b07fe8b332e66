// The connection on a real pty: the test plays the device on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include "fixtures.h"
#include "link/connection.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::ErrorOf;
using test::TPty;
using test::TRecordingEvents;
using Event = TRecordingEvents::TEvent;
using Clock = std::chrono::steady_clock;

// Runs a connection against a pseudo-terminal whose master end the test holds, and checks the
// bytes, the error kinds and the order of recorded events. The path is Open, then either direct
// Read and Write or StartListen with framing, then Close or a loss of the device. Reception runs
// on an I/O thread of the connection, so tests first wait for an event or for buffered bytes and
// only then assert. Cases that need their own options, such as a 16-byte buffer, build a local
// connection and recorder next to the fixture's.
class SerialConnectionTest : public ::testing::Test {
 protected:
  // Takes settings_ as it stands at the call, so a test changes device, reconnect or other fields
  // before calling this.
  void OpenPort() { connection_.Open(settings_); }
  // Waits until the connection holds `n` received bytes.
  bool WaitAvailable(std::size_t n, std::chrono::milliseconds timeout = 10000ms) {
    // Polls BytesAvailable every 2 ms and takes nothing out of the buffer, so a later Read or
    // StartListen still gets the bytes. False means the deadline passed.
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (connection_.BytesAvailable() >= n) {
        return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // The order of the members matters: settings_ is built from the path of pty_, and connection_ is
  // handed events_. Destruction runs backwards, so the connection goes before the recorder and the
  // pty it uses.
  TPty pty_;
  TRecordingEvents events_;
  TSettings settings_ = test::SerialSettings(pty_.SlavePath());
  TConnection connection_{events_};
};

TEST_F(SerialConnectionTest, OpenAndCloseRaiseTheirStatus) {
  EXPECT_FALSE(connection_.IsOpen());
  OpenPort();
  EXPECT_TRUE(connection_.IsOpen());
  EXPECT_EQ(connection_.Subject(), pty_.SlavePath());
  connection_.Close();
  EXPECT_FALSE(connection_.IsOpen());
  EXPECT_EQ(events_.StatusCodes(), (std::vector<LONG>{stOpened, stClosed}));
  connection_.Close();  // while closed: succeeds, raises nothing
  // Counts whole events, not status codes, so that an error or close event from the second Close
  // would show too.
  EXPECT_EQ(events_.Events().size(), 2u);
}

TEST_F(SerialConnectionTest, OpenWhileOpenIsRefused) {
  OpenPort();
  // The refusal must leave the first link as it was, which the next check confirms.
  EXPECT_EQ(ErrorOf([&] { OpenPort(); }).Kind(), TErrorKind::AlreadyOpen);
  EXPECT_TRUE(connection_.IsOpen());
}

TEST_F(SerialConnectionTest, MissingDeviceFailsOpenAndNamesIt) {
  settings_.device = u"/dev/vornic-no-such-port";
  TConnectorError e = ErrorOf([&] { OpenPort(); });
  EXPECT_EQ(e.Kind(), TErrorKind::OpenDevice);
  EXPECT_EQ(e.Errno(), ENOENT);
  EXPECT_NE(std::string(e.what()).find("/dev/vornic-no-such-port"), std::string::npos);
  EXPECT_FALSE(connection_.IsOpen());
  // A failed Open reports only through its exception: neither a status nor an error event is
  // raised.
  EXPECT_TRUE(events_.Events().empty());
}

TEST_F(SerialConnectionTest, MappedComNameIsShownWithItsPath) {
  // The variable leads COM9 to the slave path of the pty. Open then reaches the pty, while Subject
  // shows the name first and the real path in brackets.
  test::TScopedEnv map("VORNIC_DEVICE_COM9", pty_.SlavePath());
  settings_.device = u"COM9";
  OpenPort();
  EXPECT_EQ(connection_.Subject(), "COM9 (" + pty_.SlavePath() + ")");
}

TEST_F(SerialConnectionTest, SecondConnectionToTheSamePortIsRefused) {
  OpenPort();
  TRecordingEvents other;
  TConnection second(other);
  TConnectorError e = ErrorOf([&] { second.Open(settings_); });
  EXPECT_EQ(e.Kind(), TErrorKind::PortInUse);
  EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos);
  // Once the first connection gives the port up, the second can open it, so its refused Open left
  // it usable.
  connection_.Close();
  EXPECT_NO_THROW(second.Open(settings_));
}

TEST_F(SerialConnectionTest, PortHeldByAnotherProcessIsRefused) {
  // The pipe lets the child say that it holds the lock. Without that signal the parent could open
  // the port before the child locked it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the child.
    int fd = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    // LOCK_NB makes flock fail at once where it would otherwise wait. The child reports 1 only if
    // both the open and the lock worked, then stays alive, because the lock lasts as long as its
    // descriptor.
    char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  // Blocks until the child has reported.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  // The error is taken while the child still holds the lock. The child is then killed and reaped,
  // which closes its descriptor, so the lock is gone before the last Open.
  TConnectorError e = ErrorOf([&] { OpenPort(); });
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(e.Kind(), TErrorKind::PortInUse);
  EXPECT_NE(std::string(e.what()).find("another program (or another connection of this one) has"),
            std::string::npos);
  EXPECT_NO_THROW(OpenPort());  // free once the other process is gone
}

TEST_F(SerialConnectionTest, ReadReturnsAsSoonAsCountBytesAreThere) {
  OpenPort();
  std::thread device([&] {
    // The delay makes it likely that Read is already waiting when the bytes come, so it has to be
    // woken by their arrival.
    std::this_thread::sleep_for(50ms);
    pty_.Send("hello world");
  });
  auto start = Clock::now();
  // Asks for 5 of the 11 bytes; the other 6 must stay for the next Read.
  EXPECT_EQ(connection_.Read(5, 5000), "hello");
  // Far below the 5000 ms time-out, so it was the count that ended the Read.
  EXPECT_LT(Clock::now() - start, 2000ms);
  device.join();
  ASSERT_TRUE(WaitAvailable(6));
  EXPECT_EQ(connection_.Read(6, 1000), " world");
}

TEST_F(SerialConnectionTest, ReadReturnsWhatCameWhenTheTimeoutEnds) {
  OpenPort();
  pty_.Send("abc");
  auto start = Clock::now();
  // Only 3 of the 10 bytes come, so Read waits out its 300 ms and returns the part without an
  // error.
  EXPECT_EQ(connection_.Read(10, 300), "abc");
  // The bound is 10 ms under the time-out to allow for timer granularity.
  EXPECT_GE(Clock::now() - start, 290ms);
  start = Clock::now();
  EXPECT_EQ(connection_.Read(10, 100), "");  // nothing came
  EXPECT_GE(Clock::now() - start, 90ms);
}

TEST_F(SerialConnectionTest, ZeroTimeoutReturnsAtOnceWithWhatIsBuffered) {
  OpenPort();
  EXPECT_EQ(connection_.Read(10, 0), "");
  pty_.Send("xyz");
  // A Read with time-out 0 does not wait, so the bytes must be in the buffer before it is called.
  ASSERT_TRUE(WaitAvailable(3));
  auto start = Clock::now();
  EXPECT_EQ(connection_.Read(100, 0), "xyz");
  EXPECT_EQ(connection_.Read(0, 1000), "");  // zero bytes are there at once
  // Less than the 1000 ms given to the zero-byte Read, which shows that it did not wait for its
  // time-out.
  EXPECT_LT(Clock::now() - start, 500ms);
}

TEST_F(SerialConnectionTest, HugeCountDoesNotAllocateUpFront) {
  OpenPort();
  pty_.Send("abc");
  ASSERT_TRUE(WaitAvailable(3));  // the I/O thread's pace is the machine's
  // The count is only an upper limit. Reserving INT_MAX bytes in advance would ask for about 2 GiB
  // to return three.
  EXPECT_EQ(connection_.Read(INT_MAX, 100), "abc");
}

TEST_F(SerialConnectionTest, ReadOfMoreThanTheBufferHoldsReturnsOnceTheCountCame) {
  std::string sent;
  // Gives a to z and then a to n, so a lost or swapped byte changes the string.
  for (int i = 0; i < 40; ++i) {
    sent += static_cast<char>('a' + i % 26);
  }
  const struct {
    const char* name;
    bool beforeTheRead;
  } cases[] = {{"all there before the Read", true}, {"arriving during the Read", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPty pty;
    TRecordingEvents events;
    TConnectionOptions options;
    // With room for 16 bytes, a Read of 40 cannot be served from one filling. It must take bytes
    // out while it waits so that reception can go on, for example as 16, 16 and 8.
    options.bufferCapacity = 16;
    TConnection small(events, options);
    small.Open(test::SerialSettings(pty.SlavePath()));
    std::thread device([&] {
      if (!c.beforeTheRead) {
        std::this_thread::sleep_for(50ms);
      }
      pty.Send(sent);
    });
    if (c.beforeTheRead) {
      // Joined before the ASSERT, because a failed ASSERT leaves the function, and destroying a
      // thread that is still joinable ends the process.
      device.join();
      // The overflow status shows that the buffer is full before Read starts, with the remaining
      // 24 bytes still on their way.
      ASSERT_TRUE(events.WaitForStatus(stRxOverflow));
    }
    auto start = Clock::now();
    EXPECT_EQ(small.Read(40, 30000), sent);
    EXPECT_LT(Clock::now() - start, 15s);  // not the time-out
    // False in the first case, where the thread was joined before the Read.
    if (device.joinable()) {
      device.join();
    }
  }
}

// A full buffer is reported once each time it fills: not again while it stays full, and
// again once a Read made room and it filled anew.
TEST_F(SerialConnectionTest, TheOverflowIsReportedOnceEachTimeTheBufferFills) {
  TPty pty;
  TRecordingEvents events;
  TConnectionOptions options;
  // Matches the 16 characters sent in each round, so one send fills the buffer exactly.
  options.bufferCapacity = 16;
  TConnection small(events, options);
  small.Open(test::SerialSettings(pty.SlavePath()));
  // One status event can carry several codes, so this counts the events that contain the overflow
  // code.
  auto overflowsIn = [](const std::vector<TRecordingEvents::TEvent>& seen) {
    return std::count_if(seen.begin(), seen.end(), [](const TRecordingEvents::TEvent& e) {
      return std::count(e.codes.begin(), e.codes.end(), stRxOverflow) > 0;
    });
  };
  auto overflows = [&] { return overflowsIn(events.Events()); };
  // Each round fills the buffer once and empties it, so after round 2, for example, exactly two
  // reports must exist.
  for (int filling = 1; filling <= 3; ++filling) {
    SCOPED_TRACE(filling);
    pty.Send("0123456789abcdef");
    ASSERT_TRUE(events.WaitFor([&](const auto& seen) { return overflowsIn(seen) == filling; }))
        << testing::PrintToString(events.StatusCodes()) << small.BytesAvailable();
    pty.Send("more");  // waits in the kernel while the buffer is full
    // Leaves time for a wrong second report to show up while the buffer stays full.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(overflows(), filling);
    // Makes room for the 4 waiting bytes. They take only 4 of 16 places, so no new report is due.
    EXPECT_EQ(small.Read(16, 1000), "0123456789abcdef");
    EXPECT_EQ(small.Read(4, 1000), "more");
    EXPECT_EQ(overflows(), filling) << "what came after the room was made did not fill it";
  }
}

TEST_F(SerialConnectionTest, HangUpWhileTheBufferIsFullIsReportedWithoutSpinning) {
  // The same hang-up is reported as a lost link when the connection will try again, and as a lost
  // device when it will not.
  const struct {
    bool reconnect;
    LONG status;
  } cases[] = {{true, stLinkLost}, {false, stDeviceLost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reconnect ? "reconnecting" : "not reconnecting");
    TPty pty;
    TRecordingEvents events;
    TConnectionOptions options;
    options.bufferCapacity = 16;
    TConnection small(events, options);
    TSettings s = test::SerialSettings(pty.SlavePath());
    s.reconnect = c.reconnect;
    small.Open(s);
    // 20 bytes for 16 places: the buffer fills and "ghij" is left over.
    pty.Send("0123456789abcdefghij");
    ASSERT_TRUE(events.WaitForStatus(stRxOverflow));
    // Nobody reads: the connection reads no more, yet the hang-up must come through.
    pty.CloseMaster();
    ASSERT_TRUE(events.WaitForStatus(c.status, 10s));
    EXPECT_EQ(events.Count(Event::Error), 1);
    // A hung-up descriptor stays ready in poll, so a loop that kept polling it would use nearly
    // all of the 300 ms as CPU time. Under 100 ms shows that the thread really waits.
    auto cpu = test::ProcessCpuTime();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(test::ProcessCpuTime() - cpu, 100ms);
    // What was received before stays readable.
    EXPECT_EQ(small.Read(16, 0), "0123456789abcdef");
  }
}

TEST_F(SerialConnectionTest, ReadRefusesBadArgumentsAndStates) {
  EXPECT_EQ(ErrorOf([&] { connection_.Read(1, 10); }).Kind(), TErrorKind::NotOpen);
  OpenPort();
  EXPECT_EQ(ErrorOf([&] { connection_.Read(-1, 10); }).Kind(), TErrorKind::NegativeCount);
  EXPECT_EQ(ErrorOf([&] { connection_.Read(1, -1000); }).Kind(), TErrorKind::NegativeTimeout);
  // While listening, received bytes belong to the frames, so even a Read with good arguments is
  // refused.
  connection_.StartListen(settings_);
  EXPECT_EQ(ErrorOf([&] { connection_.Read(1, 10); }).Kind(), TErrorKind::Listening);
}

TEST_F(SerialConnectionTest, WriteSendsExactlyCountBytes) {
  OpenPort();
  // The count decides, not the length of the text: 5 of 11 bytes go out, and the result is the
  // number sent.
  EXPECT_EQ(connection_.Write(5, 1000, "hello world"), 5);
  // Asks for up to 100 bytes so that any surplus after "hello" would show.
  EXPECT_EQ(pty_.Receive(100, 300ms), "hello");
  EXPECT_EQ(connection_.Write(0, 1000, "ignored"), 0);
  EXPECT_EQ(connection_.Write(0, 1000, ""), 0);
  EXPECT_EQ(pty_.Receive(100, 100ms), "");
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end. The other bytes show that the line changes neither 0xFF nor CR and LF.
  std::string binary("\x00\xff\r\n", 4);
  EXPECT_EQ(connection_.Write(4, 1000, binary), 4);
  EXPECT_EQ(pty_.Receive(4), binary);
}

TEST_F(SerialConnectionTest, WriteRefusesBadArgumentsAndStates) {
  EXPECT_EQ(ErrorOf([&] { connection_.Write(1, 10, "a"); }).Kind(), TErrorKind::NotOpen);
  OpenPort();
  // Four bytes are asked for from a text of three.
  EXPECT_EQ(ErrorOf([&] { connection_.Write(4, 10, "abc"); }).Kind(), TErrorKind::CountBeyondText);
  EXPECT_EQ(ErrorOf([&] { connection_.Write(-1, 10, "abc"); }).Kind(), TErrorKind::NegativeCount);
  EXPECT_EQ(ErrorOf([&] { connection_.Write(1, -1, "abc"); }).Kind(), TErrorKind::NegativeTimeout);
  // None of the refused writes may have put a part of its text on the line.
  EXPECT_EQ(pty_.Receive(10, 100ms), "");
}

TEST_F(SerialConnectionTest, ListeningFramesByDelimiter) {
  settings_.useDelimiter = true;
  // The setting holds the escapes as text, a backslash and a letter each, and the connection
  // frames by the real CR and LF they stand for.
  settings_.delimiter = u"\\r\\n";
  // Keeps the unfinished "thr" waiting, so that only StopListen can deliver it.
  settings_.timeoutInfinite = true;
  OpenPort();
  connection_.StartListen(settings_);
  // The second frame is split over two sends, so "tw" has to be kept and joined with "o".
  pty_.Send("one\r\ntw");
  pty_.Send("o\r\nthr");
  ASSERT_TRUE(events_.WaitForData(2));
  EXPECT_EQ(events_.Frames(), (std::vector<std::string>{"one", "two"}));
  connection_.StopListen();  // what waited is still delivered
  EXPECT_EQ(events_.Frames(), (std::vector<std::string>{"one", "two", "thr"}));
  EXPECT_EQ(events_.StatusCodes(), (std::vector<LONG>{stOpened, stListenStarted, stListenStopped}));
}

TEST_F(SerialConnectionTest, ListeningFramesWithTheDelimiterIncluded) {
  settings_.useDelimiter = true;
  settings_.includeDelimiter = true;
  settings_.delimiter = u";";
  OpenPort();
  connection_.StartListen(settings_);
  pty_.Send("a;b;");
  ASSERT_TRUE(events_.WaitForData(2));
  EXPECT_EQ(events_.Frames(), (std::vector<std::string>{"a;", "b;"}));
}

TEST_F(SerialConnectionTest, ListeningFramesByCountAndQuietTimeout) {
  // Ten bytes in frames of 4 give "abcd" and "efgh" at once. The remaining "ij" is short of a
  // frame and is delivered after 150 ms without new bytes.
  settings_.noOfBytes = 4;
  settings_.timeout = 150;
  OpenPort();
  connection_.StartListen(settings_);
  auto start = Clock::now();
  pty_.Send("abcdefghij");
  ASSERT_TRUE(events_.WaitForData(3));
  EXPECT_GE(Clock::now() - start, 140ms);  // the rest came only after the quiet time
  EXPECT_EQ(events_.Frames(), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

TEST_F(SerialConnectionTest, InfiniteTimeoutHoldsAPartialFrame) {
  settings_.noOfBytes = 4;
  // The infinite setting must win over this value; the 200 ms pause below is four times as long.
  settings_.timeout = 50;
  settings_.timeoutInfinite = true;
  OpenPort();
  connection_.StartListen(settings_);
  pty_.Send("ab");
  // Makes sure the two bytes have arrived, so that the empty frame list means they are held back
  // and not merely late.
  ASSERT_TRUE(WaitAvailable(2));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(events_.Frames().empty());
  pty_.Send("cd");
  ASSERT_TRUE(events_.WaitForData(1));
  EXPECT_EQ(events_.Frames(), std::vector<std::string>{"abcd"});
}

TEST_F(SerialConnectionTest, BytesBeforeListeningAreDeliveredAndAfterItGoToRead) {
  settings_.noOfBytes = 3;
  settings_.timeoutInfinite = true;
  OpenPort();
  pty_.Send("xyz");
  ASSERT_TRUE(WaitAvailable(3));
  connection_.StartListen(settings_);
  // Checked without waiting: the frame already in the buffer is delivered before StartListen
  // returns.
  EXPECT_EQ(events_.Frames(), std::vector<std::string>{"xyz"});
  connection_.StopListen();
  pty_.Send("later");
  EXPECT_EQ(connection_.Read(5, 2000), "later");
}

TEST_F(SerialConnectionTest, CloseDeliversTheWaitingFrameFirst) {
  // Seven bytes never complete a frame of 100, and the infinite time-out does not release them, so
  // they still wait when Close is called.
  settings_.noOfBytes = 100;
  settings_.timeoutInfinite = true;
  OpenPort();
  connection_.StartListen(settings_);
  pty_.Send("partial");
  ASSERT_TRUE(WaitAvailable(7));
  connection_.Close();
  std::vector<Event> events = events_.Events();
  // The four are opened, listening started, the data, and one last status event that carries both
  // the stop and the close.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].kind, Event::Data);
  EXPECT_EQ(events[2].data, "partial");
  EXPECT_EQ(events[3].codes, (std::vector<LONG>{stListenStopped, stClosed}));
  EXPECT_EQ(events_.Count(Event::Close), 0);  // a requested close is no OnClose
}

TEST_F(SerialConnectionTest, StartListenChecksFramingAndStopListenWhileIdleSucceeds) {
  // Here the connection was not even opened yet, and stopping still succeeds.
  EXPECT_NO_THROW(connection_.StopListen());
  EXPECT_EQ(ErrorOf([&] { connection_.StartListen(settings_); }).Kind(), TErrorKind::NotOpen);
  OpenPort();
  settings_.useDelimiter = true;
  settings_.delimiter = u"";
  // The port was opened before the delimiter was emptied, so this refusal comes from the check in
  // StartListen.
  EXPECT_EQ(ErrorOf([&] { connection_.StartListen(settings_); }).Kind(),
            TErrorKind::EmptyDelimiter);
  EXPECT_FALSE(connection_.IsListening());
  EXPECT_NO_THROW(connection_.StopListen());
}

TEST_F(SerialConnectionTest, VanishedDeviceWhileListeningEndsOnceWhenNotReconnecting) {
  settings_.reconnect = false;
  // Declared before the connection that gets its address, so it is destroyed after it.
  test::TScriptedLineIo io;  // passes through, and counts the reads
  TRecordingEvents events;
  TConnectionOptions options;
  options.io = &io;
  TConnection connection(events, options);
  connection.Open(settings_);
  connection.StartListen(settings_);
  pty_.CloseMaster();
  ASSERT_TRUE(events.WaitForClose());
  EXPECT_FALSE(connection.IsOpen());

  std::vector<Event> all = events.Events();
  EXPECT_EQ(events.Count(Event::Error), 1);
  EXPECT_EQ(events.Count(Event::Close), 1);
  // Guards the indexing from the end below, where the last three events must be the error, the
  // combined status and the close, in that order.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[all.size() - 3].kind, Event::Error);
  TErrorKind kind;
  int err;
  // The event carries kind and errno packed into one code, which this takes apart again.
  ASSERT_TRUE(DecodeErrorCode(all[all.size() - 3].code, &kind, &err));
  EXPECT_EQ(kind, TErrorKind::DeviceLost);
  EXPECT_NE(all[all.size() - 3].text.find(pty_.SlavePath()), std::string::npos);
  EXPECT_EQ(all[all.size() - 2].codes,
            (std::vector<LONG>{stListenStopped, stDeviceLost, stClosed}));
  EXPECT_EQ(all.back().kind, Event::Close);

  // The I/O thread has ended: no more reads, no CPU going anywhere.
  int reads = io.Reads();
  auto cpu = test::ProcessCpuTime();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(io.Reads(), reads);
  EXPECT_LT(test::ProcessCpuTime() - cpu, 100ms);
  EXPECT_EQ(events.Events().size(), all.size());

  connection.Close();  // releases the device, raises nothing more
  EXPECT_EQ(events.Events().size(), all.size());
  // The master of the first pty is closed, so reopening needs a new one. It shows that the
  // connection object can be used again after a loss.
  TPty next;
  EXPECT_NO_THROW(connection.Open(test::SerialSettings(next.SlavePath())));
}

TEST_F(SerialConnectionTest, VanishedDeviceMakesReadAndWriteFailClearlyWhenNotReconnecting) {
  settings_.reconnect = false;
  OpenPort();
  pty_.CloseMaster();
  // Once the close event is here the loss has been recorded, so the calls below do not race with
  // its discovery.
  ASSERT_TRUE(events_.WaitForClose());
  EXPECT_FALSE(connection_.IsOpen());
  // The loss is remembered: the error names the lost device, although IsOpen is false and a
  // connection never opened gives NotOpen.
  EXPECT_EQ(ErrorOf([&] { connection_.Read(1, 1000); }).Kind(), TErrorKind::DeviceLost);
  EXPECT_EQ(ErrorOf([&] { connection_.Write(1, 1000, "a"); }).Kind(), TErrorKind::DeviceLost);
  TPty next;
  settings_ = test::SerialSettings(next.SlavePath());
  EXPECT_NO_THROW(OpenPort());  // Open after the loss needs no Close first
  EXPECT_TRUE(connection_.IsOpen());
}

TEST_F(SerialConnectionTest, FullBufferPausesReceptionWithoutLosingBytes) {
  TRecordingEvents events;
  TConnectionOptions options;
  options.bufferCapacity = 16;
  TConnection small(events, options);
  small.Open(settings_);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    sent += static_cast<char>('A' + i % 26);
  }
  pty_.Send(sent);
  ASSERT_TRUE(events.WaitForStatus(stRxOverflow));
  // Gives reception time to go past its limit if it did not stop. Exactly 16 bytes may be held,
  // while the other 24 wait in the pty.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(small.BytesAvailable(), 16u);
  std::string got;
  while (got.size() < sent.size()) {
    std::string part = small.Read(16, 1000);
    // An empty part means that nothing came for a whole second, so the test stops here and does
    // not loop forever.
    ASSERT_FALSE(part.empty());
    got += part;
  }
  EXPECT_EQ(got, sent);
}

TEST_F(SerialConnectionTest, ClearBuffersWhileDataStreamsKeepsTheLink) {
  OpenPort();
  // Atomic because the device thread reads it while the test thread sets it.
  std::atomic<bool> stop{false};
  std::thread device([&] {
    while (!stop) {
      pty_.Send("streaming data ");
    }
  });
  // Clears again and again for 300 ms, so that many clears fall into the middle of arriving data.
  for (auto end = Clock::now() + 300ms; Clock::now() < end;) {
    connection_.ClearBuffers();
  }
  stop = true;
  device.join();
  EXPECT_EQ(events_.Count(Event::Error), 0);
  EXPECT_EQ(events_.StatusCodes(), std::vector<LONG>{stOpened});
  EXPECT_TRUE(connection_.IsOpen());
  // Reads until 100 ms pass with nothing new. Leftovers of the stream would otherwise come before
  // "after".
  while (!connection_.Read(1 << 16, 100).empty()) {
    // what was under way at the last clear
  }
  pty_.Send("after");
  EXPECT_EQ(connection_.Read(5, 10000), "after");
}

TEST_F(SerialConnectionTest, ClearBuffersDiscardsWhatWaits) {
  OpenPort();
  pty_.Send("old");
  ASSERT_TRUE(WaitAvailable(3));
  connection_.ClearBuffers();
  EXPECT_EQ(connection_.BytesAvailable(), 0u);
  pty_.Send("new");
  EXPECT_EQ(connection_.Read(3, 1000), "new");
}

TEST_F(SerialConnectionTest, UnavailableKeyboardGivesOneErrorAndReceptionGoesOn) {
  test::TTempDir dir;
  TRecordingEvents events;
  TConnectionOptions options;
  // Nothing was created in the new directory, so the keyboard device cannot be opened there.
  options.keyboardPath = dir.Path() + "/uinput";
  TConnection connection(events, options);
  settings_.sendKeyStrokes = true;
  settings_.noOfBytes = 2;
  connection.Open(settings_);
  connection.StartListen(settings_);
  pty_.Send("abcd");
  ASSERT_TRUE(events.WaitForData(2));
  // Two frames were due as key strokes, but the failure is reported once and not for each frame.
  EXPECT_EQ(events.Count(Event::Error), 1);
  EXPECT_EQ(events.Frames(), (std::vector<std::string>{"ab", "cd"}));
  std::vector<Event> all = events.Events();
  // Index 2 follows the opened and listening-started events, so the error is expected ahead of
  // both frames.
  EXPECT_NE(all[2].text.find("uinput"), std::string::npos) << all[2].text;
}

TEST_F(SerialConnectionTest, ModemCallsOnALineWithoutModemControlFailClearly) {
  OpenPort();
  EXPECT_EQ(ErrorOf([&] { connection_.ModemStatus(); }).Kind(), TErrorKind::NoModemLines);
  EXPECT_EQ(ErrorOf([&] { connection_.SetDtr(true); }).Kind(), TErrorKind::NoModemLines);
  // A negative length is refused as an argument, while the valid call below succeeds on the same
  // line.
  EXPECT_EQ(ErrorOf([&] { connection_.SendBreak(-1); }).Kind(), TErrorKind::NegativeTimeout);
  EXPECT_NO_THROW(connection_.SendBreak(1));  // a pty takes a break
}

}  // namespace
}  // namespace connector
