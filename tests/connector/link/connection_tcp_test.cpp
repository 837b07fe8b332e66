// The connection over loopback TCP: as a client of a test listener, and as a server that a
// test client connects to.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <thread>

#include "com/text.h"
#include "fixtures.h"
#include "link/connection.h"
#include "texts/status.h"
#include "transports/tcp/tcp.h"
#include "transports/tcp/tcp_transport.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::ErrorOf;
using test::TLoopbackListener;
using test::TRecordingEvents;
using Event = TRecordingEvents::TEvent;
using Clock = std::chrono::steady_clock;

// Exercises the connection over loopback TCP in both roles, checking data, error kinds and the
// order of events. The client cases connect to a listener held by the test; the server cases open
// on port 0, ask the connection for the port it got and then connect to that. When a peer leaves
// with reconnecting off, the connection must deliver what it received, report the loss once and
// end. Further cases stand alone and build their own sockets, for the connect time-out, the socket
// options and IPv6.
class TcpClientTest : public ::testing::Test {
 protected:
  TLoopbackListener listener_;
  TRecordingEvents events_;
  TConnection connection_{events_};
};

TEST_F(TcpClientTest, DataGoesBothWays) {
  connection_.Open(test::ClientSettings(listener_.Port()));
  // Open has already succeeded by now, because the kernel completes the handshake and queues the
  // connection until it is accepted.
  TFd peer = listener_.Accept();
  ASSERT_TRUE(peer.Valid());
  EXPECT_EQ(connection_.Subject(), "127.0.0.1:" + listener_.Service());
  test::SendAll(peer.Get(), "ping");
  EXPECT_EQ(connection_.Read(4, 2000), "ping");
  // Four of the five characters are sent. Asking for up to 10 bytes on the other side would reveal
  // the "!".
  EXPECT_EQ(connection_.Write(4, 1000, "pong!"), 4);
  EXPECT_EQ(test::ReceiveSome(peer.Get(), 10, 300ms), "pong");
}

TEST_F(TcpClientTest, RefusedConnectionSaysNothingListens) {
  // The port is read before the listener closes. Afterwards nothing listens on it, so the kernel
  // refuses the connection at once.
  int port = listener_.Port();
  listener_.Close();
  TConnectorError e = ErrorOf([&] { connection_.Open(test::ClientSettings(port)); });
  EXPECT_EQ(e.Kind(), TErrorKind::Connect);
  EXPECT_EQ(e.Errno(), ECONNREFUSED);
  std::string text = e.what();
  EXPECT_NE(text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_FALSE(connection_.IsOpen());
}

TEST(TcpConnectTimeoutTest, ConnectGivesUpAtTheTimeout) {
  // A listener with backlog 0 that never accepts: once its queue holds one connection,
  // further handshakes go unanswered.
  TLoopbackListener full(0);
  // Holds the descriptors so that the connections stay pending and keep the queue full during the
  // test.
  std::vector<TFd> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(test::StartConnecting(full.Port()));
  }
  // Gives the handshakes of the fillers time to take up the queue before the measured Open.
  std::this_thread::sleep_for(50ms);
  TRecordingEvents events;
  TConnection connection(events);
  TSettings s = test::ClientSettings(full.Port());
  // The general time-out also limits connecting, and the message must name this value.
  s.timeout = 300;
  auto start = Clock::now();
  TConnectorError e = ErrorOf([&] { connection.Open(s); });
  auto took = Clock::now() - start;
  EXPECT_EQ(e.Kind(), TErrorKind::ConnectTimeout) << e.what();
  // 50 ms under the time-out for timer tolerance; the upper bound shows that the 10000 ms default
  // was not used.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3000ms);
  EXPECT_NE(std::string(e.what()).find("300 ms"), std::string::npos) << e.what();
}

// A positive finite time-out is used as it is, so 250 gives 250. Infinite and 0 both give 10000,
// so that Open cannot wait without end; infinite wins even though 250 is still set.
TEST_F(TcpClientTest, ConnectTimeoutFollowsTimeout) {
  TSettings s;
  s.timeout = 250;
  EXPECT_EQ(ConnectTimeoutMs(s), 250);
  s.timeoutInfinite = true;
  EXPECT_EQ(ConnectTimeoutMs(s), 10000);
  s.timeoutInfinite = false;
  s.timeout = 0;
  EXPECT_EQ(ConnectTimeoutMs(s), 10000);
}

TEST_F(TcpClientTest, HostAndServiceAreCheckedAtOpen) {
  const struct {
    std::u16string host;
    std::u16string service;
    TErrorKind kind;
  } cases[] = {
      {u"", u"5000", TErrorKind::BadHost},
      {u"127.0.0.1", u"", TErrorKind::BadService},
      {u"127.0.0.1", u"0", TErrorKind::BadService},
      {u"127.0.0.1", u"70000", TErrorKind::BadService},  // the resolver would take it
      {u"no-such-host.invalid", u"5000", TErrorKind::Resolve},
      {u"127.0.0.1", u"no-such-service", TErrorKind::Resolve},
  };
  // One connection object goes through every case, so each refused Open must leave it fit for the
  // next.
  for (const auto& c : cases) {
    // The port is only a filler, replaced by the service of the case.
    TSettings s = test::ClientSettings(1);
    s.host = c.host;
    s.service = c.service;
    TConnectorError e = ErrorOf([&] { connection_.Open(s); });
    EXPECT_EQ(e.Kind(), c.kind) << e.what();
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

TEST_F(TcpClientTest, PeerCloseWhileListeningEndsOnceWhenNotReconnecting) {
  TSettings s = test::ClientSettings(listener_.Port());
  s.reconnect = false;
  // The 10 bytes sent are far from a frame of 100 and the time-out is infinite, so only the end of
  // the connection can release them.
  s.noOfBytes = 100;
  s.timeoutInfinite = true;
  connection_.Open(s);
  connection_.StartListen(s);
  TFd peer = listener_.Accept();
  test::SendAll(peer.Get(), "last words");
  peer.Reset();
  ASSERT_TRUE(events_.WaitForClose());
  std::vector<Event> all = events_.Events();
  // Opened, listening started, data, error, one combined status and close. The order matters,
  // since the data must come before the news of the loss.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[2].data, "last words");  // received before the close: still delivered
  EXPECT_EQ(all[3].kind, Event::Error);
  EXPECT_NE(all[3].text.find("closed the connection"), std::string::npos) << all[3].text;
  EXPECT_EQ(all[4].codes, (std::vector<LONG>{stListenStopped, stPeerDisconnected, stClosed}));
  EXPECT_EQ(all[5].kind, Event::Close);
  EXPECT_FALSE(connection_.IsOpen());
  // Leaves time for a second report of the same loss to show up.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_.Events().size(), all.size());
}

TEST_F(TcpClientTest, ReadAfterPeerCloseStillGivesWhatArrivedWhenNotReconnecting) {
  TSettings s = test::ClientSettings(listener_.Port());
  s.reconnect = false;
  connection_.Open(s);
  TFd peer = listener_.Accept();
  test::SendAll(peer.Get(), "OK\r\n");
  peer.Reset();
  ASSERT_TRUE(events_.WaitForClose());
  // The buffer outlives the peer: the 4 bytes come back although 100 were asked for. Only the next
  // Read, with nothing left, reports the closed connection.
  EXPECT_EQ(connection_.Read(100, 1000), "OK\r\n");
  EXPECT_EQ(ErrorOf([&] { connection_.Read(100, 1000); }).Kind(), TErrorKind::PeerClosed);
}

TEST_F(TcpClientTest, ModemCallsNeedASerialLine) {
  connection_.Open(test::ClientSettings(listener_.Port()));
  // The kind differs from that of a serial line without modem control, which gives NoModemLines.
  EXPECT_EQ(ErrorOf([&] { connection_.ModemStatus(); }).Kind(), TErrorKind::NotSerial);
  EXPECT_EQ(ErrorOf([&] { connection_.SetRts(true); }).Kind(), TErrorKind::NotSerial);
  EXPECT_EQ(ErrorOf([&] { connection_.SendBreak(10); }).Kind(), TErrorKind::NotSerial);
}

TEST_F(TcpClientTest, WriteToAClosedPeerFailsWithoutSignal) {
  TSettings s = test::ClientSettings(listener_.Port());
  s.reconnect = false;  // a new connection to the listener would take the writes
  connection_.Open(s);
  TFd peer = listener_.Accept();
  ::shutdown(peer.Get(), SHUT_RDWR);
  peer.Reset();
  // Either the I/O thread saw the close first, or the write meets the reset: an error
  // both ways, and no SIGPIPE ends the test.
  std::string big(1 << 20, 'x');
  // A write may still succeed before the close is noticed, so up to 20 are tried, and the first
  // error ends the loop.
  bool failed = false;
  for (int i = 0; i < 20 && !failed; ++i) {
    try {
      connection_.Write(static_cast<LONG>(big.size()), 200, big);
    } catch (const TConnectorError& e) {
      failed = true;
      EXPECT_TRUE(e.Kind() == TErrorKind::Write || e.Kind() == TErrorKind::PeerClosed) << e.what();
    }
  }
  EXPECT_TRUE(failed);
}

// The server fixture asks for port 0, which lets the kernel choose a free one, so tests do not
// collide on a fixed number. OpenServer then notes the real port in port_ for the test clients.
class TcpServerTest : public ::testing::Test {
 protected:
  void OpenServer() {
    connection_.Open(settings_);
    port_ = connection_.ServerPort();
    ASSERT_GT(port_, 0);
  }

  TRecordingEvents events_;
  TConnection connection_{events_};
  TSettings settings_ = test::ServerSettings(0);
  int port_ = 0;
};

TEST_F(TcpServerTest, ListensOnLoopbackAndTakesOnePeer) {
  OpenServer();
  EXPECT_EQ(connection_.Subject(), "127.0.0.1:" + std::to_string(port_));
  EXPECT_EQ(events_.StatusCodes(), (std::vector<LONG>{stOpened, stWaitingForPeer}));
  EXPECT_TRUE(connection_.IsOpen());
  // An open server without a peer has nobody to send to, so Write is refused although IsOpen is
  // true.
  EXPECT_EQ(ErrorOf([&] { connection_.Write(1, 100, "x"); }).Kind(), TErrorKind::NoPeer);

  TFd peer = test::ConnectLoopback(port_);
  ASSERT_TRUE(peer.Valid());
  // The client's connect can finish in the kernel before the connection has accepted it, so the
  // test waits for the status.
  ASSERT_TRUE(events_.WaitForStatus(stPeerConnected));
  test::SendAll(peer.Get(), "hello");
  EXPECT_EQ(connection_.Read(5, 2000), "hello");
  EXPECT_EQ(connection_.Write(3, 1000, "bye"), 3);
  EXPECT_EQ(test::ReceiveSome(peer.Get(), 3), "bye");

  // One peer only: the next one is refused.
  EXPECT_FALSE(test::ConnectLoopback(port_).Valid());
}

TEST_F(TcpServerTest, PeerLeavingEndsTheConnectionWhenNotReconnecting) {
  settings_.reconnect = false;
  OpenServer();
  TFd peer = test::ConnectLoopback(port_);
  ASSERT_TRUE(events_.WaitForStatus(stPeerConnected));
  peer.Reset();
  ASSERT_TRUE(events_.WaitForClose());
  EXPECT_EQ(events_.Count(Event::Error), 1);
  std::vector<LONG> codes = events_.StatusCodes();
  // Compares only the last two codes; those for opening, waiting and the arrival of the peer come
  // before them.
  EXPECT_EQ(std::vector<LONG>(codes.end() - 2, codes.end()),
            (std::vector<LONG>{stPeerDisconnected, stClosed}));
  EXPECT_FALSE(connection_.IsOpen());
}

TEST_F(TcpServerTest, ExplicitHostIsBound) {
  settings_.host = u"127.0.0.1";
  OpenServer();
  TFd peer = test::ConnectLoopback(port_);
  EXPECT_TRUE(peer.Valid());
}

TEST_F(TcpServerTest, BusyPortIsRefusedWithTheReason) {
  // Holds its port for the whole test, so binding the same number has to fail.
  TLoopbackListener taken;
  settings_.service = NarrowToWide(taken.Service());
  TConnectorError e = ErrorOf([&] { connection_.Open(settings_); });
  EXPECT_EQ(e.Kind(), TErrorKind::Bind);
  EXPECT_EQ(e.Errno(), EADDRINUSE);
  EXPECT_NE(std::string(e.what()).find("already in use"), std::string::npos) << e.what();
}

TEST_F(TcpServerTest, CloseBeforeAnyPeerReleasesThePort) {
  OpenServer();
  connection_.Close();
  EXPECT_FALSE(test::ConnectLoopback(port_).Valid());
  // Names the number just released, where 0 would let the kernel pick another port and prove
  // nothing.
  settings_.service = NarrowToWide(std::to_string(port_));
  EXPECT_NO_THROW(connection_.Open(settings_));  // the port can be taken again at once
}

TEST(TcpSocketTest, EverySocketIsNonBlockingNotInheritedAndSendsAtOnce) {
  TFd listener = ListenTcp("", "0", "server");
  const int port = LocalPort(listener.Get());
  TFd client =
      ConnectTcp(ResolveTcp("127.0.0.1", std::to_string(port), false, "client"), 5000, "client");
  TFd peer;
  // The listener does not block, so AcceptPeer can return an invalid descriptor until the
  // connection is ready. The loop tries up to 1000 times, 1 ms apart.
  for (int i = 0; i < 1000 && !peer.Valid(); ++i) {
    peer = AcceptPeer(listener.Get(), "server");
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(peer.Valid());
  const struct {
    const char* name;
    int fd;
    // False for the listener, which carries no data, so TCP_NODELAY is checked on the other two
    // only.
    bool sends;
  } sockets[] = {{"listener", listener.Get(), false},
                 {"client", client.Get(), true},
                 {"peer", peer.Get(), true}};
  for (const auto& s : sockets) {
    // With close-on-exec set, a program started by this process does not inherit the socket.
    EXPECT_NE(::fcntl(s.fd, F_GETFD) & FD_CLOEXEC, 0) << s.name;
    EXPECT_NE(::fcntl(s.fd, F_GETFL) & O_NONBLOCK, 0) << s.name;
    if (s.sends) {
      int noDelay = 0;
      socklen_t len = sizeof noDelay;
      ASSERT_EQ(::getsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
      EXPECT_NE(noDelay, 0) << s.name;
    }
  }
}

TEST(TcpIpv6Test, ClientAndServerOnIpv6Loopback) {
  TRecordingEvents serverEvents;
  TConnection server(serverEvents);
  TSettings s = test::ServerSettings(0);
  s.host = u"::1";
  // Only the server's Open is inside the try: a machine without ::1 skips the test, while a later
  // error still fails it.
  try {
    server.Open(s);
  } catch (const TConnectorError& e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  // The brackets separate the colons of the address from the one before the port.
  EXPECT_EQ(server.Subject(), "[::1]:" + std::to_string(server.ServerPort()));
  TRecordingEvents clientEvents;
  TConnection client(clientEvents);
  TSettings c;
  c.ioType = 1;
  // The client gives the address in brackets and the server gave it bare; both forms must be
  // accepted.
  c.host = u"[::1]";
  c.service = NarrowToWide(std::to_string(server.ServerPort()));
  client.Open(c);
  ASSERT_TRUE(serverEvents.WaitForStatus(stPeerConnected));
  EXPECT_EQ(client.Write(2, 1000, "v6"), 2);
  EXPECT_EQ(server.Read(2, 2000), "v6");
}

}  // namespace
}  // namespace connector
