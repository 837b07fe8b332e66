// Links that drop and come back without a call: a serial port whose name is pointed at a new
// device, a TCP server that starts again on its port, the next peer of a TCP server; the
// events each loss and return raise, and what waiting costs and leaves behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "fixtures.h"
#include "link/connection.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::ErrorOf;
using test::TLoopbackListener;
using test::TPty;
using test::TRecordingEvents;
using Event = TRecordingEvents::TEvent;
using Clock = std::chrono::steady_clock;

// The events as lines, so that a failed comparison reads as a story.
std::string StatusLine(std::vector<LONG> codes) {
  std::string line = "status";
  for (LONG code : codes) {
    line += " " + std::to_string(code);
  }
  return line;
}
std::string ErrorLine(TErrorKind kind) {
  return "error " + std::to_string(static_cast<unsigned>(kind));
}
std::string DataLine(const std::string& data) {
  return "data " + data;
}
std::vector<std::string> Trace(const TRecordingEvents& events) {
  std::vector<std::string> lines;
  for (const Event& e : events.Events()) {
    TErrorKind kind{};
    int err = 0;
    switch (e.kind) {
      case Event::Data:
        lines.push_back(DataLine(e.data));
        break;
      case Event::Status:
        lines.push_back(StatusLine(e.codes));
        break;
      case Event::Error:
        lines.push_back(DecodeErrorCode(e.code, &kind, &err) ? ErrorLine(kind) : e.text);
        break;
      case Event::Close:
        lines.push_back("close");
        break;
    }
  }
  return lines;
}

std::string TextOfTheError(const TRecordingEvents& events) {
  for (const Event& e : events.Events()) {
    if (e.kind == Event::Error) {
      return e.text;
    }
  }
  return {};
}

// A device name the test points at one pty after another, as udev points a by-id link at
// the node of an adapter that was plugged in again.
class TPluggedName {
 public:
  const std::string& Path() const { return link_; }
  // Points the name at the pty's slave, in one step (a rename), as udev does.
  void PlugIn(const TPty& pty) {
    std::string next = link_ + ".next";
    std::filesystem::create_symlink(pty.SlavePath(), next);
    std::filesystem::rename(next, link_);
  }
  // The name goes first, then the device hangs up, as when an adapter is pulled out.
  void Unplug(TPty& pty) {
    std::filesystem::remove(link_);
    pty.CloseMaster();
  }

 private:
  test::TTempDir dir_;
  std::string link_ = dir_.Path() + "/port";
};

bool Exclusive(const TPty& pty) {
  int exclusive = 0;
  return ::ioctl(pty.Slave(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

TEST(SerialReconnectTest, APortThatComesBackUnderItsMappedNameIsListenedToAgain) {
  TPluggedName name;
  TPty first;
  name.PlugIn(first);
  test::TScopedEnv map("VORNIC_DEVICE_COM9", name.Path());
  TSettings s = test::SerialSettings("COM9");
  s.useDelimiter = true;
  s.delimiter = u"\\n";
  s.timeoutInfinite = true;
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(s);
  connection.StartListen(s);
  first.Send("one\n");
  ASSERT_TRUE(events.WaitForData(1));

  name.Unplug(first);
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_TRUE(connection.IsListening());
  std::string text = TextOfTheError(events);
  EXPECT_NE(text.find("COM9"), std::string::npos) << text;
  EXPECT_NE(text.find("waits for the device to come back"), std::string::npos) << text;

  TPty second;
  name.PlugIn(second);
  ASSERT_TRUE(events.WaitForStatus(stLinkBack));
  second.Send("two\n");
  ASSERT_TRUE(events.WaitForData(2));
  EXPECT_EQ(Trace(events),
            (std::vector<std::string>{StatusLine({stOpened}), StatusLine({stListenStarted}),
                                      DataLine("one"), ErrorLine(TErrorKind::DeviceLostWaiting),
                                      StatusLine({stLinkLost}), StatusLine({stLinkBack}),
                                      DataLine("two")}));
  // The new device is the connection's own, as the first was, and what is written goes to it.
  EXPECT_TRUE(Exclusive(second));
  EXPECT_EQ(connection.Write(3, 1000, "ack"), 3);
  EXPECT_EQ(second.Receive(3), "ack");
  connection.Close();
  EXPECT_FALSE(Exclusive(second));
}

TEST(SerialReconnectTest, CallsWhileWaitingFailAtOnceAndTheLinesComeBackAsTheyWereSet) {
  TPluggedName name;
  TPty first;
  name.PlugIn(first);
  test::TScriptedLineIo io;  // a line with modem control
  io.EnableModemLines(0);
  TConnectionOptions options;
  options.io = &io;
  TRecordingEvents events;
  TConnection connection(events, options);
  connection.Open(test::SerialSettings(name.Path()));
  connection.SetDtr(true);
  connection.SetRts(true);

  // A Read that waits for data ends when the link goes, long before its time-out.
  std::thread unplug([&] {
    std::this_thread::sleep_for(100ms);
    name.Unplug(first);
  });
  auto start = Clock::now();
  EXPECT_EQ(ErrorOf([&] { connection.Read(10, 20000); }).Kind(), TErrorKind::LinkDown);
  EXPECT_LT(Clock::now() - start, 10s);
  unplug.join();
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));

  const struct {
    const char* call;
    std::function<void()> run;
  } calls[] = {
      {"Read", [&] { connection.Read(1, 20000); }},
      {"Write", [&] { connection.Write(1, 20000, "x"); }},
      {"ModemStatus", [&] { connection.ModemStatus(); }},
      {"SetDtr", [&] { connection.SetDtr(false); }},
      {"SendBreak", [&] { connection.SendBreak(10); }},
  };
  for (const auto& c : calls) {
    start = Clock::now();
    TConnectorError e = ErrorOf(c.run);
    EXPECT_EQ(e.Kind(), TErrorKind::LinkDown) << c.call << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("is down"), std::string::npos) << e.what();
    EXPECT_LT(Clock::now() - start, 10s) << c.call;
  }
  EXPECT_TRUE(connection.IsOpen());

  io.EnableModemLines(0);  // the device that comes back starts with its lines low
  TPty second;
  name.PlugIn(second);
  ASSERT_TRUE(events.WaitForStatus(stLinkBack));
  EXPECT_EQ(io.OutputLines(), TIOCM_DTR | TIOCM_RTS);
  second.Send("new");
  EXPECT_EQ(connection.Read(3, 5000), "new");
  EXPECT_EQ(connection.Write(2, 5000, "ok"), 2);
  EXPECT_EQ(second.Receive(2), "ok");
  EXPECT_EQ(events.Count(Event::Error), 1);
}

TEST(SerialReconnectTest, APtyNamedByItsNodeIsNotOpenedAgainWhenItsNumberGoesToAnother) {
  auto first = std::make_unique<TPty>();
  const std::string path = first->SlavePath();
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(test::SerialSettings(path));
  first->CloseMaster();
  first->CloseSlave();
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));
  // Nothing promises that it comes back by itself: a pty does not.
  const std::string text = TextOfTheError(events);
  EXPECT_NE(text.find("does not come back"), std::string::npos) << text;
  EXPECT_EQ(text.find("by itself"), std::string::npos) << text;
  TConnectorError e = ErrorOf([&] { connection.Write(3, 1000, "abc"); });
  EXPECT_EQ(e.Kind(), TErrorKind::PtyGone) << e.what();
  EXPECT_EQ(std::string(e.what()).find("by itself"), std::string::npos) << e.what();

  // Another program's pty gets the number.
  std::vector<std::unique_ptr<TPty>> others;
  TPty* same = nullptr;
  while (same == nullptr && others.size() < 64) {
    others.push_back(std::make_unique<TPty>());
    if (others.back()->SlavePath() == path) {
      same = others.back().get();
    }
  }
  if (same == nullptr) {
    GTEST_SKIP() << "another test took " << path;
  }
  std::this_thread::sleep_for(2500ms);  // past the attempts that a folder's silence allows
  EXPECT_FALSE(Exclusive(*same));
  // Its own reader gets what its device sends.
  same->Send("not yours");
  pollfd p{same->Slave(), POLLIN, 0};
  char got[16] = {};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(::read(same->Slave(), got, sizeof got))),
            "not yours");
  EXPECT_EQ(events.StatusCodes().back(), stLinkLost);
  EXPECT_TRUE(connection.IsOpen());
}

// The texts a write gets when the line goes under it, for each way the connection goes on.
struct TWriteCase {
  const char* name;
  bool byLink;  // a pty behind a link that may be made again, or the pty's own node
  bool reconnect;
  TErrorKind kind;
  const char* says;
  const char* never;
};
const TWriteCase kWriteCases[] = {
    {"reconnecting", true, true, TErrorKind::WriteLostWaiting, "waits for it to come back",
     "open it again"},
    {"not reconnecting", true, false, TErrorKind::Write, "open it again", "waits"},
    {"a pty that cannot come back", false, true, TErrorKind::PtyGone, "does not come back",
     "by itself"},
};

TEST(WriteWhileTheLineGoesTest, AWriteWaitingForRoomWhenTheDeviceGoesSaysWhatComesNext) {
  for (const TWriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    TPluggedName name;
    TPty pty;  // whose master reads nothing: the line fills up
    name.PlugIn(pty);
    TRecordingEvents events;
    TConnection connection(events);
    TSettings s = test::SerialSettings(c.byLink ? name.Path() : pty.SlavePath());
    s.reconnect = c.reconnect;
    connection.Open(s);
    std::thread unplug([&] {
      std::this_thread::sleep_for(200ms);
      pty.CloseMaster();
    });
    const std::string big(1 << 20, 'x');
    TConnectorError e =
        ErrorOf([&] { connection.Write(static_cast<LONG>(big.size()), 10000, big); });
    unplug.join();
    EXPECT_EQ(e.Kind(), c.kind) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find(c.never), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(" of 1048576 bytes"), std::string::npos) << e.what();
  }
}

TEST(WriteWhileTheLineGoesTest, BytesTheLineTookAfterItWasGoneAreNoWrite) {
  // The kernel took the bytes, and the line hung up before anybody read them: what the line
  // reports decides, and the write failed.
  for (const TWriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    TPluggedName name;
    TPty pty;
    name.PlugIn(pty);
    test::TScriptedLineIo io;
    io.ScriptWrite({0, 0, false, [&] { pty.CloseMaster(); }});
    TConnectionOptions options;
    options.io = &io;
    TRecordingEvents events;
    TConnection connection(events, options);
    TSettings s = test::SerialSettings(c.byLink ? name.Path() : pty.SlavePath());
    s.reconnect = c.reconnect;
    connection.Open(s);
    TConnectorError e = ErrorOf([&] { connection.Write(3, 1000, "abc"); });
    EXPECT_EQ(e.Kind(), c.kind) << e.what();
    EXPECT_NE(std::string(e.what()).find("0 of 3 bytes"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    // A write once the line is gone fails too, with what the connection's state says.
    EXPECT_THROW(connection.Write(3, 1000, "abc"), TConnectorError);
  }
}

TEST(TcpReconnectTest, AServerTakesTheNextPeerAfterTheFirstLeft) {
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(test::ServerSettings(0));
  const int port = connection.ServerPort();
  TFd first = test::ConnectLoopback(port);
  ASSERT_TRUE(events.WaitForStatus(stPeerConnected));
  EXPECT_FALSE(test::ConnectLoopback(port).Valid());  // one peer at a time, as always
  test::SendAll(first.Get(), "from one");
  EXPECT_EQ(connection.Read(8, 5000), "from one");

  first.Reset();
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(ErrorOf([&] { connection.Write(1, 1000, "x"); }).Kind(), TErrorKind::LinkDown);

  TFd second = test::ConnectLoopback(port);
  ASSERT_TRUE(second.Valid());
  ASSERT_TRUE(events.WaitForStatus(stLinkBack));
  EXPECT_FALSE(test::ConnectLoopback(port).Valid());
  EXPECT_EQ(connection.Write(3, 1000, "hi!"), 3);
  EXPECT_EQ(test::ReceiveSome(second.Get(), 3), "hi!");
  test::SendAll(second.Get(), "from two");
  EXPECT_EQ(connection.Read(8, 5000), "from two");
  EXPECT_EQ(Trace(events),
            (std::vector<std::string>{StatusLine({stOpened, stWaitingForPeer}),
                                      StatusLine({stPeerConnected}),
                                      ErrorLine(TErrorKind::PeerClosedWaiting),
                                      StatusLine({stLinkLost}), StatusLine({stLinkBack})}));
}

TEST(TcpReconnectTest, AServerTakesEachOfManyShortLivedPeersAtOnceAndInOrder) {
  // Peers that come, say one line and leave at once, one after the other: a peer that
  // leaves quickly is no fault of the server's, so nothing holds the next one back.
  constexpr int kPeers = 200;
  TRecordingEvents events;
  TConnection connection(events);
  TSettings s = test::ServerSettings(0);
  s.useDelimiter = true;
  s.delimiter = u"\\n";
  s.timeoutInfinite = true;
  connection.Open(s);
  connection.StartListen(s);
  const int port = connection.ServerPort();
  const auto start = Clock::now();
  const auto deadline = start + 30s;
  // Each peer says its line, ends its sending and waits for the server to let go of it. One
  // that came while the last one was still there is refused, as always (a connect that
  // fails, or one the kernel completed just before listening paused, which it then resets),
  // and tries again.
  auto serve = [&](const std::string& line) {
    TFd peer = test::ConnectLoopback(port);
    if (!peer.Valid()) {
      return false;
    }
    test::SendAll(peer.Get(), line);
    ::shutdown(peer.Get(), SHUT_WR);
    pollfd p{peer.Get(), POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, 10000) == 1 && ::recv(peer.Get(), &byte, 1, 0) == 0;
  };
  int served = 0;
  for (; served < kPeers && Clock::now() < deadline; ++served) {
    while (!serve("peer " + std::to_string(served) + "\n") && Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ASSERT_EQ(served, kPeers);
  auto lost = [](const std::vector<Event>& all) {
    int n = 0;
    for (const Event& e : all) {
      n += e.kind == Event::Status && e.codes == std::vector<LONG>{stLinkLost};
    }
    return n;
  };
  ASSERT_TRUE(events.WaitFor([&](const std::vector<Event>& all) { return lost(all) == kPeers; },
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::max<Clock::duration>(deadline - Clock::now(), 1s))))
      << lost(events.Events()) << " of " << kPeers << " peers served in "
      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
      << " ms";
  // Generous: each peer takes a few milliseconds.
  EXPECT_LT(Clock::now() - start, 20s);
  std::vector<std::string> expected{StatusLine({stOpened, stWaitingForPeer}),
                                    StatusLine({stListenStarted})};
  for (int i = 0; i < kPeers; ++i) {
    expected.push_back(StatusLine({i == 0 ? stPeerConnected : stLinkBack}));
    expected.push_back(DataLine("peer " + std::to_string(i)));
    expected.push_back(ErrorLine(TErrorKind::PeerClosedWaiting));
    expected.push_back(StatusLine({stLinkLost}));
  }
  EXPECT_EQ(Trace(events), expected);
}

TEST(TcpReconnectTest, AClientConnectsAgainWhenItsServerStartsAgainOnTheSamePort) {
  auto server = std::make_unique<TLoopbackListener>();
  const int port = server->Port();
  TRecordingEvents events;
  TConnection connection(events);
  TSettings s = test::ClientSettings(port);
  s.noOfBytes = 6;
  connection.Open(s);
  connection.StartListen(s);
  TFd peer = server->Accept();
  ASSERT_TRUE(peer.Valid());
  test::SendAll(peer.Get(), "first!");
  ASSERT_TRUE(events.WaitForData(1));

  peer.Reset();
  server.reset();
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));
  // Attempts meet a closed port for a while; none of them is an event.
  std::this_thread::sleep_for(400ms);
  server = std::make_unique<TLoopbackListener>(4, port);
  peer = server->Accept(10s);
  ASSERT_TRUE(peer.Valid());
  ASSERT_TRUE(events.WaitForStatus(stLinkBack));
  test::SendAll(peer.Get(), "again!");
  ASSERT_TRUE(events.WaitForData(2));
  EXPECT_EQ(connection.Write(2, 1000, "ok"), 2);
  EXPECT_EQ(test::ReceiveSome(peer.Get(), 2), "ok");
  EXPECT_EQ(Trace(events),
            (std::vector<std::string>{StatusLine({stOpened}), StatusLine({stListenStarted}),
                                      DataLine("first!"), ErrorLine(TErrorKind::PeerClosedWaiting),
                                      StatusLine({stLinkLost}), StatusLine({stLinkBack}),
                                      DataLine("again!")}));
}

TEST(TcpReconnectTest, AServerThatHangsUpAtOnceIsTriedLessAndLessOften) {
  TLoopbackListener server;
  std::atomic<bool> stop{false};
  std::thread rude([&] {
    while (!stop) {
      server.Accept(50ms);  // and closed at once
    }
  });
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(test::ClientSettings(server.Port()));
  auto losses = [](const std::vector<Event>& all) {
    std::vector<Clock::time_point> at;
    for (const Event& e : all) {
      if (e.kind == Event::Status && e.codes == std::vector<LONG>{stLinkLost}) {
        at.push_back(e.at);
      }
    }
    return at;
  };
  bool four =
      events.WaitFor([&](const std::vector<Event>& all) { return losses(all).size() >= 4; }, 20s);
  stop = true;
  rude.join();
  ASSERT_TRUE(four);
  // A link that fails again right after it came back waits twice as long each time.
  std::vector<Clock::time_point> at = losses(events.Events());
  EXPECT_GE(at[1] - at[0], 250ms);
  EXPECT_GE(at[2] - at[1], 500ms);
  EXPECT_GE(at[3] - at[2], 1000ms);
  connection.Close();
  EXPECT_EQ(events.Count(Event::Error), static_cast<int>(losses(events.Events()).size()));
}

// How a lost port's name comes back, and what the connection must notice it by.
struct TReturnCase {
  const char* name;
  // Opens the first pty under the name and gives the settings.
  std::function<TSettings(const TPty& first)> open;
  // Takes the name away (or, for the first case, already points it at `second`) and lets the
  // first pty hang up.
  std::function<void(TPty& first, const TPty& second)> lose;
  // Brings the name back to `second`; nothing for a name that never went.
  std::function<void(const TPty& second)> bringBack;
};

TEST(ReconnectWaitTest, ANameThatComesBackIsTakenAtOnceHoweverItComesBack) {
  test::TTempDir dir;
  const std::string folder = dir.Path() + "/by-id";
  const std::string elsewhere = dir.Path() + "/elsewhere";
  const std::string nodes = dir.Path() + "/nodes";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(nodes);
  const std::string link = folder + "/port";
  const std::string node = nodes + "/ttyTEST";
  auto point = [](const std::string& from, const std::string& at) {
    std::filesystem::remove(from);
    std::filesystem::create_symlink(at, from);
  };
  // Made elsewhere and renamed into place, in one step, as udev and editors do.
  auto renameInto = [&](const std::string& target, const std::string& into) {
    const std::string made = elsewhere + "/made";
    point(made, target);
    std::filesystem::rename(made, into);
  };
  test::TScopedEnv config("XDG_CONFIG_HOME", dir.Path());
  std::filesystem::create_directories(dir.Path() + "/vornic");
  const std::string map = dir.Path() + "/vornic/devices";
  auto writeMap = [&](const std::string& target) {
    const std::string made = elsewhere + "/devices";
    std::ofstream(made) << "COM7=" << target << "\n";
    std::filesystem::rename(made, map);
  };
  // The name always leads to the pty through a link in a folder of the test's own, so that
  // the ptys other programs make meanwhile in /dev/pts wake nothing.
  const TReturnCase cases[] = {
      {"the name leads to the new device before the loss is seen",
       [&](const TPty& first) {
         point(node, first.SlavePath());
         point(link, node);
         return test::SerialSettings(link);
       },
       [&](TPty& first, const TPty& second) {
         // Up long enough that the loss is no quick one, which would hold the attempt off.
         std::this_thread::sleep_for(1100ms);
         renameInto(second.SlavePath(), node);
         first.CloseMaster();
       },
       nullptr},
      {"a link renamed into place",
       [&](const TPty& first) {
         point(node, first.SlavePath());
         point(link, node);
         return test::SerialSettings(link);
       },
       [&](TPty& first, const TPty&) {
         std::filesystem::remove(link);
         first.CloseMaster();
       },
       [&](const TPty& second) {
         point(node, second.SlavePath());
         renameInto(node, link);
       }},
      {"a node made again in the folder the link points into",
       [&](const TPty& first) {
         point(node, first.SlavePath());
         point(link, node);
         return test::SerialSettings(link);
       },
       [&](TPty& first, const TPty&) {
         std::filesystem::remove(node);
         first.CloseMaster();
       },
       [&](const TPty& second) { point(node, second.SlavePath()); }},
      {"a COM name whose mapping file is written again",
       [&](const TPty& first) {
         point(node, first.SlavePath());
         writeMap(node);
         return test::SerialSettings("COM7");
       },
       [&](TPty& first, const TPty&) {
         writeMap(dir.Path() + "/nothing/here");
         std::filesystem::remove(node);
         first.CloseMaster();
       },
       [&](const TPty& second) {
         point(nodes + "/ttyOTHER", second.SlavePath());
         writeMap(nodes + "/ttyOTHER");
       }},
  };
  for (const TReturnCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPty first;
    TPty second;
    TRecordingEvents events;
    TConnection connection(events);
    connection.Open(c.open(first));
    c.lose(first, second);
    auto back = Clock::now();
    ASSERT_TRUE(events.WaitForStatus(stLinkLost));
    if (c.bringBack) {
      // Past the first attempt, which a link lost soon after it came up makes 0.25 s after
      // the loss: only the folder's events (or the timer every 2 s) wake the wait now.
      std::this_thread::sleep_for(500ms);
      back = Clock::now();
      c.bringBack(second);
    }
    ASSERT_TRUE(events.WaitForStatus(stLinkBack, 5s));
    Clock::time_point at{};
    for (const Event& e : events.Events()) {
      if (e.kind == Event::Status && e.codes == std::vector<LONG>{stLinkBack}) {
        at = e.at;
      }
    }
    // Generous: it takes a few milliseconds; the timer would take up to 2 s.
    EXPECT_LT(at - back, 1s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(at - back).count() << " ms";
    second.Send("ok");
    EXPECT_EQ(connection.Read(2, 2000), "ok");
  }
}

TEST(ReconnectWaitTest, WaitingCostsNoCpuWhileTheWatchedFoldersAreBusy) {
  TPluggedName name;
  TPty pty;
  name.PlugIn(pty);
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(test::SerialSettings(name.Path()));
  name.Unplug(pty);
  ASSERT_TRUE(events.WaitForStatus(stLinkLost));
  std::this_thread::sleep_for(100ms);
  // Other names come and go where the port's name would appear: each wakes the wait once.
  const std::string folder = std::filesystem::path(name.Path()).parent_path().string();
  auto cpu = test::ProcessCpuTime();
  for (int i = 0; i < 10; ++i) {
    std::ofstream(folder + "/other" + std::to_string(i)) << "x";
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_LT(test::ProcessCpuTime() - cpu, 200ms);
  EXPECT_EQ(events.StatusCodes().back(), stLinkLost);
  EXPECT_EQ(events.Count(Event::Error), 1);
}

// A link of each kind, brought up and then cut while the connection is open.
struct TCutCase {
  const char* name;
  std::function<TSettings()> open;
  std::function<void()> cut;
};

TEST(ReconnectWaitTest, WaitingCostsNoCpuAndCloseEndsItAtOnceLeavingNothing) {
  TPluggedName name;
  std::unique_ptr<TPty> pty;
  std::unique_ptr<TLoopbackListener> server;
  TFd peer;
  std::vector<TFd> fillers;
  TRecordingEvents events;
  TConnection connection(events);
  const TCutCase cases[] = {
      {"serial port",
       [&] {
         pty = std::make_unique<TPty>();
         name.PlugIn(*pty);
         return test::SerialSettings(name.Path());
       },
       [&] { name.Unplug(*pty); }},
      {"TCP client in a connect attempt",
       [&] {
         // A server whose queue is full: the attempts after the loss go unanswered.
         server = std::make_unique<TLoopbackListener>(0);
         TSettings s = test::ClientSettings(server->Port());
         s.timeout = 20000;
         return s;
       },
       [&] {
         peer = server->Accept();
         for (int i = 0; i < 3; ++i) {
           fillers.push_back(test::StartConnecting(server->Port()));
         }
         peer.Reset();
       }},
      {"TCP server", [&] { return test::ServerSettings(0); },
       [&] {
         peer = test::ConnectLoopback(connection.ServerPort());
         ASSERT_TRUE(events.WaitForStatus(stPeerConnected));
         peer.Reset();
       }},
  };
  // A sanitizer's runtime may start a thread of its own along with the first one: that
  // comes before the counting.
  std::thread([] {}).join();
  for (const TCutCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    TSettings settings = c.open();
    const int threads = test::ThreadCount();
    const std::set<std::string> before = test::OpenDescriptors();
    connection.Open(settings);
    c.cut();
    ASSERT_TRUE(events.WaitForStatus(stLinkLost));
    std::this_thread::sleep_for(100ms);  // past the first attempts

    auto cpu = test::ProcessCpuTime();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(test::ProcessCpuTime() - cpu, 100ms);
    EXPECT_EQ(events.Count(Event::Error), 1);
    EXPECT_EQ(events.StatusCodes().back(), stLinkLost);

    auto start = Clock::now();
    connection.Close();
    EXPECT_LT(Clock::now() - start, 500ms);
    fillers.clear();
    EXPECT_EQ(events.StatusCodes().back(), stClosed);
    EXPECT_EQ(test::ThreadCount(), threads);
    std::set<std::string> after = test::OpenDescriptors();
    for (const std::string& fd : after) {
      EXPECT_TRUE(before.count(fd) != 0) << "left open: " << fd;
    }
    server.reset();
  }
}

}  // namespace
}  // namespace connector
