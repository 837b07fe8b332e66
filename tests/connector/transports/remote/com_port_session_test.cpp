/*
 * Drives a TComPortSession with hand-built Telnet bytes and no socket: each test feeds server
 * bytes and checks the request string, the data and line states gathered in TReceived, or the
 * TConnectorError that Feed throws. TAgreed takes a session through greeting and agreement and
 * keeps its requests, so that most tests start where the answers are compared. In the byte lists
 * 255 opens a command, 250 and 240 enclose a subnegotiation, and 44 is the COM port option.
 */
#include "transports/remote/com_port_session.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "fixtures.h"
#include "telnet_bytes.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::Bytes;
using test::ComPortAnswer;
using test::ErrorOf;

// What ser2net sends as soon as a client connects.
const std::string kServerOpening = Bytes(
    {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44});

// DTR and RTS differ on purpose, so that mixing them up shows in the requests. Fields not set here
// keep their defaults, which the tests expect to mean one stop bit and no handshake.
TLineSettings Line19200E7() {
  TLineSettings line;
  line.baud = 19200;
  line.dataBits = 7;
  line.parity = TParity::Even;
  line.dtr = true;
  line.rts = false;
  return line;
}

// A session past the option's agreement, with the line requested.
struct TAgreed {
  TComPortSession session{"rfc2217://lab:2000"};
  std::string requests;
  // The order matters: the greeting, then the server's opening, which ends in DO for option 44,
  // and only then the line's requests. A failed agreement is reported but does not stop the test,
  // as ASSERT cannot be used in a constructor.
  TAgreed(const TLineSettings& line = Line19200E7()) {
    session.Greeting();
    TReceived r;
    session.Feed(kServerOpening, &r);
    EXPECT_TRUE(session.Agreed());
    requests = session.RequestLine(line);
  }
};

// The handshake is asked for last, so that its answer can stand for the end of the whole list.
TEST(ComPortSessionTest, AsksForTheLineInTheOrderItsAnswersCanBeAwaited) {
  TAgreed a;
  std::string expected;
  for (const std::string& request : {
           // The mask 255 equals the byte that opens a command, so it travels doubled: 11, then
           // 255 255 for one value byte, then 255 240 as the end.
           Bytes({255, 250, 44, 11, 255, 255, 255, 240}),      // modem-state mask: all
           Bytes({255, 250, 44, 5, 8, 255, 240}),              // DTR on
           Bytes({255, 250, 44, 5, 12, 255, 240}),             // RTS off
           Bytes({255, 250, 44, 1, 0, 0, 0x4B, 0, 255, 240}),  // 19200 baud
           Bytes({255, 250, 44, 2, 7, 255, 240}),              // 7 data bits
           Bytes({255, 250, 44, 3, 3, 255, 240}),              // even parity
           Bytes({255, 250, 44, 4, 1, 255, 240}),              // 1 stop bit
           Bytes({255, 250, 44, 5, 1, 255, 240}),              // no handshake
       }) {
    expected += request;
  }
  EXPECT_EQ(a.requests, expected);
}

TEST(ComPortSessionTest, ComparesTheConfirmedSettingsAndWaitsOnlyForTheLastAnswer) {
  // The answers that match TAgreed's line, without those for DTR and RTS. The speed is four bytes,
  // high byte first: 0x4B00 is 19200, and 0x2580 in the cases below is 9600.
  const std::string rest = ComPortAnswer(1, {0, 0, 0x4B, 0}) + ComPortAnswer(2, {7}) +
                           ComPortAnswer(3, {3}) + ComPortAnswer(4, {1}) + ComPortAnswer(5, {1});
  const struct {
    const char* name;
    std::string answers;
    bool confirmed;
    // Empty when Feed must not throw; only then is `confirmed` compared.
    const char* mismatch;
  } cases[] = {
      {"every setting confirmed", ComPortAnswer(5, {8}) + ComPortAnswer(5, {12}) + rest, true, ""},
      {"DTR and RTS never answered, as ser2net on a pty does", rest, true, ""},
      {"some answers still missing", ComPortAnswer(1, {0, 0, 0x4B, 0}) + ComPortAnswer(2, {7}),
       false, ""},
      {"another speed", ComPortAnswer(1, {0, 0, 0x25, 0x80}), false,
       "asked for 19200 baud, the server confirmed 9600 baud"},
      {"another parity", ComPortAnswer(3, {1}), false,
       "asked for even parity, the server confirmed no parity"},
      {"DTR left off", ComPortAnswer(5, {9}), false,
       "asked for DTR on, the server confirmed DTR off"},
      {"a stop size no one knows", ComPortAnswer(4, {9}), false,
       "asked for 1 stop bit, the server confirmed stop size value 9"},
      {"a handshake the server chose itself", ComPortAnswer(5, {3}), false,
       "asked for no handshake, the server confirmed RTS/CTS handshake"},
  };
  for (const auto& c : cases) {
    // Confirmations add up in a session, so each case needs a fresh one.
    TAgreed a;
    TReceived r;
    if (*c.mismatch == '\0') {
      a.session.Feed(c.answers, &r);
      EXPECT_EQ(a.session.LineConfirmed(), c.confirmed) << c.name;
      continue;
    }
    TConnectorError e = ErrorOf([&] { a.session.Feed(c.answers, &r); });
    EXPECT_EQ(e.Kind(), TErrorKind::RemoteMismatch) << c.name;
    EXPECT_EQ(e.Detail(), c.mismatch) << c.name;
    // Detail() holds the difference alone; the full message also names the port given to the
    // constructor.
    EXPECT_NE(std::string(e.what()).find("rfc2217://lab:2000"), std::string::npos) << e.what();
  }

  // Once the connection is up, the server's later answers are taken as they come.
  TAgreed a;
  TReceived r;
  // Both answers below contradict the line asked for, and before this call either would throw
  // RemoteMismatch. The check is that Feed returns.
  a.session.StopComparing();
  a.session.Feed(ComPortAnswer(5, {9}) + ComPortAnswer(1, {0, 0, 0x25, 0x80}), &r);
}

TEST(ComPortSessionTest, OneHandshakeAtATimeAndTheLineItDrivesIsLeftToIt) {
  TLineSettings both = Line19200E7();
  both.xonXoff = true;
  both.rtsCts = true;
  TComPortSession session("rfc2217://lab:2000");
  // RequestLine itself refuses the pair: no greeting or agreement came before it.
  EXPECT_EQ(ErrorOf([&] { session.RequestLine(both); }).Kind(), TErrorKind::LineUnsupported);

  TLineSettings dsr = Line19200E7();
  dsr.dtrDsr = true;
  TAgreed withDsr(dsr);
  EXPECT_EQ(withDsr.requests.find(Bytes({250, 44, 5, 8})), std::string::npos);  // no DTR
  // The pattern runs from the end of one request into the next, so 18 has to follow 19 directly.
  EXPECT_NE(withDsr.requests.find(Bytes({250, 44, 5, 19, 255, 240, 255, 250, 44, 5, 18})),
            std::string::npos);

  TLineSettings rtsCts = Line19200E7();
  rtsCts.rtsCts = true;
  TAgreed withRtsCts(rtsCts);
  EXPECT_EQ(withRtsCts.requests.find(Bytes({250, 44, 5, 12})), std::string::npos);  // no RTS
  EXPECT_NE(withRtsCts.requests.find(Bytes({250, 44, 5, 3})), std::string::npos);
}

TEST(ComPortSessionTest, ModemStateNotificationsGiveLineStatesBetweenTheData) {
  TAgreed a;
  TReceived r;
  // The upper four bits are the states: 0x10 CTS, 0x20 DSR, 0x40 ring, 0x80 carrier. The lower
  // four do not count, so 0x11 gives CTS alone. Every notification adds one entry, and the doubled
  // 255 is one byte of data.
  a.session.Feed("ab" + ComPortAnswer(7, {0x30}) + "c" + ComPortAnswer(7, {0x11}) +
                     ComPortAnswer(7, {0xFF}) + ComPortAnswer(7, {0x00}) + Bytes({255, 255, 'd'}),
                 &r);
  EXPECT_EQ(r.data, Bytes({'a', 'b', 'c', 255, 'd'}));
  EXPECT_EQ(r.lines, (std::vector<int>{TIOCM_CTS | TIOCM_DSR, TIOCM_CTS,
                                       TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD, 0}));
}

TEST(ComPortSessionTest, AServerThatBreaksTheProtocolEndsTheSessionWithItsReason) {
  // The endless subnegotiation brings 100000 bytes and no 255 240, so the session has to give up
  // at its bound instead of gathering until the end mark comes.
  const struct {
    const char* name;
    std::string server;
    TErrorKind kind;
    const char* detail;
  } cases[] = {
      {"an answer of the wrong size", ComPortAnswer(1, {0, 0x4B, 0}), TErrorKind::RemoteProtocol,
       "its SET-BAUDRATE carried 3 value bytes instead of 4"},
      {"a notification without its value", ComPortAnswer(7, {}), TErrorKind::RemoteProtocol,
       "its NOTIFY-MODEMSTATE carried 0 value bytes instead of 1"},
      {"a subnegotiation that never ends", Bytes({255, 250, 44}) + std::string(100000, 'x'),
       TErrorKind::RemoteProtocol, "a subnegotiation of option 44 ran past 256 bytes"},
      {"a command inside a subnegotiation", Bytes({255, 250, 44, 107, 255, 241}),
       TErrorKind::RemoteProtocol,
       "a subnegotiation of option 44 was cut short by another command"},
      {"the option withdrawn", Bytes({255, 254, 44}), TErrorKind::RemoteRefused,
       "withdrew the COM port option"},
  };
  for (const auto& c : cases) {
    TAgreed a;
    TReceived r;
    TConnectorError e = ErrorOf([&] { a.session.Feed(c.server, &r); });
    EXPECT_EQ(e.Kind(), c.kind) << c.name;
    EXPECT_EQ(e.Detail(), c.detail) << c.name;
  }

  // Answers the client does not read, and subnegotiations of other options, pass.
  TAgreed a;
  TReceived r;
  // A throw from any of these would fail the test, and "ok" alone shows that no byte of a
  // subnegotiation leaks into the data.
  a.session.Feed(ComPortAnswer(0, {'s', 'e', 'r'}) + ComPortAnswer(6, {0x60}) +
                     ComPortAnswer(8, {}) + ComPortAnswer(12, {1}) +
                     Bytes({255, 250, 24, 1, 255, 240}) + "ok",
                 &r);
  EXPECT_EQ(r.data, "ok");
}

}  // namespace
}  // namespace connector
