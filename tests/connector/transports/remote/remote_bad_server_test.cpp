// Remote serial ports whose server misbehaves: scripted servers on loopback that never
// answer, refuse, break the protocol, confirm other settings or flood the client. Each ends
// with a clear error within the time-out, or is handled, and nothing spins.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <thread>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "fixtures.h"
#include "link/connection.h"
#include "telnet_bytes.h"
#include "texts/status.h"
#include "transports/remote/telnet.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::ComPortAnswer;
using test::ErrorOf;
using test::TRecordingEvents;
using Clock = std::chrono::steady_clock;

// Agreement to everything the client asks for, as a server's opening.
const std::string kAgree = Bytes({255, 253, 0, 255, 251, 0, 255, 253, 44});
// The client's last request at Open: SET-CONTROL, no handshake.
const std::string kLastRequest = Bytes({255, 250, 44, 5, 1, 255, 240});
// The answers to a 19200 8N1 line without a handshake.
const std::string kConfirm19200 = ComPortAnswer(1, {0, 0, 0x4B, 0}) + ComPortAnswer(2, {8}) +
                                  ComPortAnswer(3, {1}) + ComPortAnswer(4, {1}) +
                                  ComPortAnswer(5, {1});

// A server on loopback that runs a script on the one client it takes, and keeps what the
// client sent.
class TScriptedServer {
 public:
  using TScript = std::function<void(TScriptedServer&)>;

  // The script runs on the server's own thread, so it can wait for bytes while the test's thread
  // sits in Open. Afterwards the server goes on reading for up to 5 seconds, which keeps the
  // connection up and lets Received() count what still comes. If no client connects in time, the
  // script does not run.
  explicit TScriptedServer(TScript script)
      : thread_([this, script = std::move(script)] {
          peer_ = listener_.Accept(5000ms);
          if (peer_.Valid()) {
            script(*this);
            ReadUntilClosed(5s);
          }
        }) {}
  ~TScriptedServer() {
    // The flag has to be set before the join: Send and the reading loops look at it, and a script
    // that floods without end stops only when Send returns false.
    done_ = true;
    // Scripts may hold references to a test's locals. Those must be declared before the server, so
    // that they outlive this join.
    thread_.join();
  }

  int Port() const { return listener_.Port(); }
  // Sends what it can; false once the client is gone or the test is over.
  bool Send(std::string_view bytes) {
    while (!bytes.empty() && !done_) {
      // MSG_DONTWAIT keeps a client that reads nothing from blocking the thread for good: once its
      // buffers are full the loop polls for 50 ms at a time and looks at done_ again. MSG_NOSIGNAL
      // turns a closed client into an error return, where SIGPIPE would end the test process.
      ssize_t n = ::send(peer_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        // One send may take only part of the bytes; the rest goes in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{peer_.Get(), POLLOUT, 0};
        ::poll(&p, 1, 50);
      } else {
        return false;
      }
    }
    // False at the end of the test even if all bytes went out, so that loops on Send's result
    // finish.
    return !done_;
  }
  // Reads until `what` came from the client.
  bool ReadUntil(const std::string& what, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = Clock::now() + timeout;
    // Searches all that has come so far, so text split over two reads is found, and so is text
    // that came before the call. No lock is taken here, because only the server's thread appends
    // to received_ and scripts call this on that same thread.
    while (received_.find(what) == std::string::npos) {
      if (Clock::now() > deadline || !ReadSome(50ms)) {
        return false;
      }
    }
    return true;
  }
  // The server's end of the connection closes.
  void Close() { ::shutdown(peer_.Get(), SHUT_RDWR); }
  std::size_t Received() {
    // The test's thread asks while the server's thread may be appending.
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  // False when the client closed.
  bool ReadSome(std::chrono::milliseconds wait) {
    pollfd p{peer_.Get(), POLLIN, 0};
    // A wait that ends without bytes is no failure: the client is still there, and the result is
    // false only when the test is over.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
      return !done_;
    }
    char buffer[4096];
    ssize_t n = ::recv(peer_.Get(), buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value an error such as a reset; both end the
    // reading.
    if (n <= 0) {
      return false;
    }
    std::lock_guard lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  void ReadUntilClosed(std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && !done_ && ReadSome(50ms)) {
    }
  }

  test::TLoopbackListener listener_;
  TFd peer_;
  std::mutex mutex_;
  std::string received_;
  std::atomic<bool> done_{false};
  // Declared last because the thread starts in the constructor's initialiser list and uses the
  // listener, the peer, the mutex, the text and the flag, which have to exist by then.
  std::thread thread_;
};

// The speed is the one that kConfirm19200 confirms. The other line settings come from
// SerialSettings and must stay 8N1 without a handshake, or those answers would count as a
// mismatch.
TSettings RemoteSettings(int port, LONG timeoutMs) {
  TSettings s = test::SerialSettings("rfc2217://127.0.0.1:" + std::to_string(port));
  s.baud = u"19200";
  s.timeout = timeoutMs;
  return s;
}

TEST(RemoteBadServerTest, EachMisbehaviourEndsOpenWithItsOwnErrorInTime) {
  const LONG timeout = 1000;
  const struct {
    const char* name;
    TScriptedServer::TScript script;
    TErrorKind kind;
    const char* text;
    // Set only where the server sends nothing: its thread belongs to this process, so a flooding
    // script's own work would count in the CPU time.
    bool quiet = false;
  } cases[] = {
      {"a plain TCP server that says nothing", [](TScriptedServer&) {}, TErrorKind::RemoteNoAnswer,
       "may be a plain TCP port", true},
      {"a plain TCP server that talks without end",
       [](TScriptedServer& s) {
         while (s.Send(std::string(64 * 1024, 'x'))) {
         }
       },
       TErrorKind::RemoteNoAnswer, "did not agree to the COM port option"},
      {"a server that floods option requests and reads nothing",
       [](TScriptedServer& s) {
         std::string flood;
         // Starting at 4 leaves out option 0, binary transmission, which is therefore the
         // agreement still lacking when the time runs out. Option 44 lies within the range, so the
         // COM port option itself is offered.
         for (int option = 4; option < 254; ++option) {
           flood += Bytes({255, 251, option, 255, 253, option});
         }
         while (s.Send(flood)) {
         }
       },
       TErrorKind::RemoteNoAnswer, "binary transmission"},
      {"a server that refuses the option",
       [](TScriptedServer& s) {
         // 255 254 44 is DONT for the COM port option.
         s.Send(Bytes({255, 254, 44}));
       },
       TErrorKind::RemoteRefused, "refused the COM port option"},
      {"a server that closes during the handshake",
       [](TScriptedServer& s) {
         s.Send(kAgree);
         s.Close();
       },
       TErrorKind::PeerClosed, "closed"},
      {"an endless subnegotiation",
       [](TScriptedServer& s) {
         // The x's that follow hold no 255, so nothing in them can end the subnegotiation.
         s.Send(kAgree + Bytes({255, 250, 44, 101}));
         while (s.Send(std::string(64 * 1024, 'x'))) {
         }
       },
       TErrorKind::RemoteProtocol, "ran past 256 bytes"},
      {"an answer of the wrong size",
       [](TScriptedServer& s) {
         s.Send(kAgree);
         // Waiting for the last request makes the answer arrive after the whole line has been
         // asked for.
         s.ReadUntil(kLastRequest);
         s.Send(ComPortAnswer(1, {0, 0x4B, 0}));
       },
       TErrorKind::RemoteProtocol, "SET-BAUDRATE carried 3 value bytes instead of 4"},
      {"another speed confirmed",
       [](TScriptedServer& s) {
         s.Send(kAgree);
         s.ReadUntil(kLastRequest);
         s.Send(ComPortAnswer(1, {0, 0, 0x25, 0x80}));
       },
       TErrorKind::RemoteMismatch, "asked for 19200 baud, the server confirmed 9600 baud"},
  };
  for (const auto& c : cases) {
    // A server takes a single client, so each case has its own. It is declared before the
    // connection and destroyed after it, so the client's end is closed by the time the server's
    // thread is joined.
    TScriptedServer server(c.script);
    TRecordingEvents events;
    TConnection connection(events);
    const auto cpuBefore = test::ProcessCpuTime();
    const auto start = Clock::now();
    TConnectorError e = ErrorOf([&] { connection.Open(RemoteSettings(server.Port(), timeout)); });
    const auto took = Clock::now() - start;
    EXPECT_EQ(e.Kind(), c.kind) << c.name << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("rfc2217://127.0.0.1:" + std::to_string(server.Port())),
              std::string::npos)
        << e.what();
    // The slack allows for a loaded machine: with a time-out of 1000 ms Open has to end within
    // 2500 ms.
    EXPECT_LT(took, std::chrono::milliseconds(timeout) + 1500ms) << c.name;
    EXPECT_FALSE(connection.IsOpen()) << c.name;
    if (c.quiet) {
      // Waiting for an answer that never comes costs no CPU.
      EXPECT_LT(test::ProcessCpuTime() - cpuBefore, took / 4) << c.name;
    }
  }
}

TEST(RemoteBadServerTest, AFloodOfRequestsAfterTheHandshakeLeavesTheDataWholeAndGetsFewAnswers) {
  std::string data;
  std::string stream;
  for (int round = 0; round < 2000; ++round) {
    // Options 50 to 199, clear of 0 and 44, which the session needs. Each comes up 13 or 14 times
    // in the 2000 rounds, so a client that answers repeats is found out.
    const int option = 50 + round % 150;
    std::string chunk = "chunk " + std::to_string(round) + "\xff;";
    data += chunk;
    // WILL, DO and a no-operation command stand before each chunk. The chunk's own 0xff is doubled
    // by EscapeIac and has to come out single, as it is in `data`.
    stream += Bytes({255, 251, option, 255, 253, option, 255, 241}) + telnet::EscapeIac(chunk);
  }
  TScriptedServer server([&](TScriptedServer& s) {
    s.Send(kAgree);
    s.ReadUntil(kLastRequest);
    s.Send(kConfirm19200 + stream);
  });
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(RemoteSettings(server.Port(), 3000));
  std::string got;
  const auto deadline = Clock::now() + 10s;
  while (got.size() < data.size() && Clock::now() < deadline) {
    // A read may return less than it asks for, so the loop asks for the remainder until all is
    // there or the deadline passes.
    got += connection.Read(static_cast<LONG>(data.size() - got.size()), 500);
  }
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the whole text.
  EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes";
  // Gives refusals still on their way time to reach the server before they are counted.
  std::this_thread::sleep_for(100ms);
  // The limit below comes to 200 + 900 = 1100 bytes. Answering every repeat would take 2000 * 2 *
  // 3 = 12000.
  const std::size_t requests = server.Received();
  // The greeting and the line's requests, and one refusal per option each way.
  EXPECT_LT(requests, 200u + 150u * 2 * 3) << requests;
  EXPECT_TRUE(connection.IsOpen());
}

TEST(RemoteBadServerTest, DataSentDuringTheHandshakeAreThereAfterOpen) {
  // ser2net forwards what the device sends as soon as a client connects, before it has
  // answered the line's requests; nothing more comes after it here.
  TScriptedServer server([](TScriptedServer& s) {
    s.Send(kAgree + "early\xff\xff" + ComPortAnswer(7, {0x10}));
    s.ReadUntil(kLastRequest);
    s.Send("bird" + kConfirm19200);
  });
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(RemoteSettings(server.Port(), 3000));
  // Five letters, one 0xff and four letters make the ten bytes asked for. The literal is split
  // because the b of "bird" would otherwise be read as a further digit of the hex escape.
  EXPECT_EQ(connection.Read(10, 2000),
            "early\xff"
            "bird");
  // 0x10 is CTS, told before Open was done. As the first state it is where the line starts, so
  // Open's own status stands alone in the list below.
  EXPECT_EQ(connection.ModemStatus() & VornicModemLine::CTS, VornicModemLine::CTS);
  EXPECT_EQ(events.StatusCodes(), std::vector<LONG>{stOpened});  // the starting lines
}

TEST(RemoteBadServerTest, AProtocolFaultAfterOpenIsALossThatSaysWhatHappened) {
  // The text keeps the server's fault and says what comes next, and only that: waiting for
  // the port to come back, or (reconnecting off) how to connect again.
  const struct {
    bool reconnect;
    const char* next;
    // A word from the other case's advice, which must not appear.
    const char* never;
  } cases[] = {
      {true, "waits for the device to come back", "closed"},
      {false, "press Close, then Open", "waits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reconnect ? "reconnecting" : "not reconnecting");
    TScriptedServer server([](TScriptedServer& s) {
      s.Send(kAgree);
      s.ReadUntil(kLastRequest);
      s.Send(kConfirm19200 + "ok");
      // The client writes "go" only after Open has returned and "ok" was read, so the fault meets
      // an open connection and cannot turn into a failed Open.
      s.ReadUntil("go");
      s.Send(Bytes({255, 250, 44, 107, 255, 241}));  // a command inside a subnegotiation
    });
    TRecordingEvents events;
    TConnection connection(events);
    TSettings settings = RemoteSettings(server.Port(), 3000);
    settings.reconnect = c.reconnect;
    connection.Open(settings);
    EXPECT_EQ(connection.Read(2, 2000), "ok");
    connection.Write(2, 1000, "go");
    // The same fault gives a different status: a lost link while the connection waits to come
    // back, a lost device when it ends.
    ASSERT_TRUE(events.WaitForStatus(c.reconnect ? stLinkLost : stDeviceLost));
    ASSERT_EQ(events.Count(TRecordingEvents::TEvent::Error), 1);
    std::string text;
    for (const TRecordingEvents::TEvent& e : events.Events()) {
      if (e.kind == TRecordingEvents::TEvent::Error) {
        text = e.text;
      }
    }
    EXPECT_NE(text.find("broke the Telnet protocol: a subnegotiation of option 44 was cut short"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.next), std::string::npos) << text;
    EXPECT_EQ(text.find(c.never), std::string::npos) << text;
    // With reconnecting on, the connection still counts as open while it waits.
    EXPECT_EQ(connection.IsOpen(), c.reconnect);
  }
}

// A subnegotiation of `option` whose payload is `size` bytes long.
std::string Subnegotiation(int option, std::size_t size) {
  // `size` counts the leading byte 100 as well and must be at least 1, as size - 1 would wrap
  // around at 0. 100 is the answer to command 0, which is not among the answers of a fixed size,
  // so its length alone decides whether it is accepted.
  std::string out;
  telnet::AppendSubnegotiation(&out, static_cast<std::uint8_t>(option),
                               Bytes({100}) + std::string(size - 1, 's'));
  return out;
}

// A server that sets the port up, waits for the client's "go" and then sends `bytes` in one
// piece.
TScriptedServer::TScript AfterOpen(std::string bytes) {
  // The script runs later on the server's thread, so it owns its bytes.
  return [bytes = std::move(bytes)](TScriptedServer& s) {
    s.Send(kAgree);
    s.ReadUntil(kLastRequest);
    s.Send(kConfirm19200);
    s.ReadUntil("go");
    s.Send(bytes);
  };
}

TEST(RemoteBadServerTest, WhatCameBeforeAProtocolFaultIsDeliveredAndNothingAfterIt) {
  std::string data;
  // Each line carries its own offset, so a missing or repeated piece shows in the comparison.
  while (data.size() < 2000) {
    data += "line " + std::to_string(data.size()) + "\n";
  }
  // 257 bytes, the smallest payload that has to be refused.
  const std::size_t over = telnet::kMaxSubnegotiation + 1;
  const struct {
    const char* name;
    std::string fault;
    const char* text;
  } cases[] = {
      {"a subnegotiation one byte over the bound", Subnegotiation(44, over),
       "a subnegotiation of option 44 ran past 256 bytes"},
      {"another option's subnegotiation one byte over the bound", Subnegotiation(24, over),
       "a subnegotiation of option 24 ran past 256 bytes"},
      {"NOTIFY-MODEMSTATE with two value bytes", ComPortAnswer(7, {0x10, 0x10}),
       "NOTIFY-MODEMSTATE carried 2 value bytes instead of 1"},
      {"NOTIFY-MODEMSTATE without a value", ComPortAnswer(7, {}),
       "NOTIFY-MODEMSTATE carried 0 value bytes instead of 1"},
      {"SET-BAUDRATE with five value bytes", ComPortAnswer(1, {0, 0, 0, 0x4B, 0}),
       "SET-BAUDRATE carried 5 value bytes instead of 4"},
      {"a command inside a subnegotiation", Bytes({255, 250, 44, 107, 255, 241}),
       "a subnegotiation of option 44 was cut short"},
      {"the COM port option withdrawn", Bytes({255, 254, 44}), "withdrew"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedServer server(AfterOpen(data + c.fault + "after the fault"));
    TRecordingEvents events;
    TConnection connection(events);
    TSettings settings = RemoteSettings(server.Port(), 3000);
    // Without reconnecting, the fault closes the connection, which is what WaitForClose below
    // needs.
    settings.reconnect = false;
    connection.Open(settings);
    connection.Write(2, 1000, "go");
    ASSERT_TRUE(events.WaitForClose());
    // Data received before the fault can still be read after the close. Asking for twice its size
    // with no waiting time would also bring up any of the text sent behind the fault.
    EXPECT_EQ(connection.Read(static_cast<LONG>(data.size()) * 2, 0), data);
    ASSERT_EQ(events.Count(TRecordingEvents::TEvent::Error), 1);
    for (const TRecordingEvents::TEvent& e : events.Events()) {
      if (e.kind == TRecordingEvents::TEvent::Error) {
        EXPECT_NE(e.text.find(c.text), std::string::npos) << e.text;
      }
    }
  }
}

TEST(RemoteBadServerTest, ASubnegotiationUpToTheBoundIsTakenWithTheDataAroundIt) {
  const std::string before = "before|";
  const std::string after = "|after";
  for (int option : {44, 24}) {
    SCOPED_TRACE(option);
    TScriptedServer server(
        AfterOpen(before + Subnegotiation(option, telnet::kMaxSubnegotiation) + after));
    TRecordingEvents events;
    TConnection connection(events);
    connection.Open(RemoteSettings(server.Port(), 3000));
    connection.Write(2, 1000, "go");
    std::string got;
    const auto deadline = Clock::now() + 5s;
    while (got.size() < before.size() + after.size() && Clock::now() < deadline) {
      got += connection.Read(static_cast<LONG>(before.size() + after.size() - got.size()), 500);
    }
    // The two parts must join without a gap or a stray byte: the subnegotiation between them is no
    // data.
    EXPECT_EQ(got, before + after);
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(events.Count(TRecordingEvents::TEvent::Error), 0);
  }
}

TEST(RemoteBadServerTest, AnAnswerWithTooManyOrTooFewValueBytesIsRefused) {
  // Every answer of a fixed size, whether the client reads its value or not.
  const struct {
    int command;
    const char* name;
    std::vector<int> value;
  } answers[] = {
      {1, "SET-BAUDRATE", {0, 0, 0x4B, 0}},
      {2, "SET-DATASIZE", {8}},
      {3, "SET-PARITY", {1}},
      {4, "SET-STOPSIZE", {1}},
      {5, "SET-CONTROL", {1}},
      {6, "NOTIFY-LINESTATE", {0}},
      {7, "NOTIFY-MODEMSTATE", {0x10}},
      {8, "FLOWCONTROL-SUSPEND", {}},
      {9, "FLOWCONTROL-RESUME", {}},
      {10, "SET-LINESTATE-MASK", {0}},
      {11, "SET-MODEMSTATE-MASK", {0xFF}},
      {12, "PURGE-DATA", {1}},
  };
  auto answer = [](int command, const std::vector<int>& value) {
    // A server's answer carries the client's command number plus 100, so SET-BAUDRATE is answered
    // with 101.
    std::string payload = Bytes({command + 100});
    for (int v : value) {
      payload.push_back(static_cast<char>(v));
    }
    std::string out;
    telnet::AppendSubnegotiation(&out, telnet::kOptionComPort, payload);
    return out;
  };
  std::string rightSizes;
  for (const auto& a : answers) {
    rightSizes += answer(a.command, a.value);
    // Starts as a copy of the right value, which then gets one byte too many. Where there is a
    // byte to take away, a second one is added that is one short: SET-BAUDRATE is tried with 5 and
    // 3 bytes, FLOWCONTROL-SUSPEND only with 1.
    std::vector<std::vector<int>> wrong{a.value};
    wrong.back().push_back(0);
    if (!a.value.empty()) {
      wrong.emplace_back(a.value.begin(), a.value.end() - 1);
    }
    for (const std::vector<int>& value : wrong) {
      const std::string bad = answer(a.command, value);
      TScriptedServer server([&](TScriptedServer& s) {
        s.Send(kAgree);
        s.ReadUntil(kLastRequest);
        // The bad answer goes ahead of the confirmations, so it arrives while Open still waits for
        // them. If it were let through, the line would be confirmed and no error would come.
        s.Send(bad + kConfirm19200);
      });
      TRecordingEvents events;
      TConnection connection(events);
      TConnectorError e = ErrorOf([&] { connection.Open(RemoteSettings(server.Port(), 1000)); });
      const std::string text = std::string("its ") + a.name + " carried " +
                               std::to_string(value.size()) + " value bytes instead of " +
                               std::to_string(a.value.size());
      EXPECT_EQ(e.Kind(), TErrorKind::RemoteProtocol) << a.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
  // The same answers of the right size are taken as they are.
  TScriptedServer server([&](TScriptedServer& s) {
    s.Send(kAgree);
    s.ReadUntil(kLastRequest);
    // The line's five confirmations are among these answers, so they come twice, and the repeat
    // must not count as a fault.
    s.Send(rightSizes + kConfirm19200);
  });
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(RemoteSettings(server.Port(), 3000));
  EXPECT_TRUE(connection.IsOpen());
}

TEST(RemoteBadServerTest, LineChangesDuringAndRightAfterTheHandshakeAreAllReported) {
  // The first state the server tells is where CTS starts; each one after it is a change,
  // from the one in the handshake to a burst that follows the last confirmation at once.
  // The burst raises CTS, DSR, RI and DCD one after the other and drops them all at once,
  // over and over.
  constexpr int kCycles = 5000;
  // Each state adds one bit to the one before: CTS, DSR, RI, then DCD. The final 0x00 clears all
  // four.
  const int states[] = {0x10, 0x30, 0x70, 0xF0, 0x00};
  std::string burst;
  for (int i = 0; i < kCycles; ++i) {
    for (int state : states) {
      burst += ComPortAnswer(7, {state});
    }
  }
  TScriptedServer server([&](TScriptedServer& s) {
    // The first 0x00 gives no status. 0x10 and the 0 after it give stCtsOn and stCtsOff, which
    // have to follow stOpened even though they came before Open was done.
    s.Send(kAgree + ComPortAnswer(7, {0x00}) + ComPortAnswer(7, {0x10}) + ComPortAnswer(7, {0}));
    s.ReadUntil(kLastRequest);
    s.Send(kConfirm19200 + burst);
  });
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(RemoteSettings(server.Port(), 3000));
  std::vector<LONG> expected{stOpened, stCtsOn, stCtsOff};
  for (int i = 0; i < kCycles; ++i) {
    // Five notifications make eight codes: one for each rising line, and four from the single
    // 0x00, in the order CTS, DSR, RI, DCD. With the three at the start that is 5000 * 8 + 3 =
    // 40003.
    expected.insert(expected.end(),
                    {stCtsOn, stDsrOn, stRingOn, stDcdOn, stCtsOff, stDsrOff, stRingOff, stDcdOff});
  }
  events.WaitFor(
      [&](const std::vector<TRecordingEvents::TEvent>& all) {
        // One event can carry several codes, so the codes are counted and not the events.
        std::size_t codes = 0;
        for (const TRecordingEvents::TEvent& e : all) {
          codes += e.codes.size();
        }
        return codes >= expected.size();
      },
      10000ms);
  // The result of the wait is not looked at: if codes are missing after 10 seconds, the comparison
  // below fails and prints how many came.
  const std::vector<LONG> got = events.StatusCodes();
  EXPECT_TRUE(got == expected) << got.size() << " status codes of " << expected.size();
  // The last cycle ended in 0x00, so none of the four lines may still be on.
  EXPECT_EQ(connection.ModemStatus() & (VornicModemLine::CTS | VornicModemLine::DSR |
                                        VornicModemLine::RI | VornicModemLine::DCD),
            0);
}

}  // namespace
}  // namespace connector
