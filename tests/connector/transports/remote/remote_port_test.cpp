// Remote serial ports through real servers on loopback: ser2net serving a pty the test
// holds, and pyserial's RFC 2217 port manager in front of its loop:// port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <random>
#include <thread>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/text.h"
#include "fixtures.h"
#include "link/connection.h"
#include "remote_servers.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::TRecordingEvents;
using Clock = std::chrono::steady_clock;

TSettings RemoteSettings(const std::string& url, const char16_t* baud = u"115200") {
  TSettings s = test::SerialSettings(url);
  s.baud = baud;
  s.timeout = 5000;
  return s;
}

std::string AllByteValues() {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  return all;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(2217);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

class Ser2netTest : public ::testing::Test {
 protected:
  test::TPty pty_;
  test::TSer2net server_{pty_.SlavePath()};
  TRecordingEvents events_;
  TConnection connection_{events_};

  // Writes all of `bytes` through the control.
  void WriteAll(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const auto n = static_cast<std::size_t>(
          connection_.Write(static_cast<LONG>(bytes.size() - sent), 5000, bytes.substr(sent)));
      ASSERT_GT(n, 0u) << "after " << sent << " bytes";
      sent += n;
    }
  }
  // Reads `count` bytes through the control, or what came within the time-out.
  std::string ReadAll(std::size_t count) {
    std::string got;
    const auto deadline = Clock::now() + 20s;
    while (got.size() < count && Clock::now() < deadline) {
      got += connection_.Read(static_cast<LONG>(count - got.size()), 1000);
    }
    return got;
  }
};

TEST_F(Ser2netTest, EveryByteValueAndAMebibyteOfRandomDataPassBothWays) {
  connection_.Open(RemoteSettings(server_.Url()));
  EXPECT_EQ(connection_.Subject(), server_.Url());
  for (const std::string& data : {AllByteValues(), RandomBytes(1 << 20)}) {
    // To the device: the pty's side is read while the control writes.
    std::string atDevice;
    std::thread device([&] { atDevice = pty_.Receive(data.size(), 20s); });
    WriteAll(data);
    device.join();
    EXPECT_TRUE(atDevice == data)
        << "to the device: " << atDevice.size() << " of " << data.size()
        << " bytes, first difference at "
        << std::mismatch(data.begin(), data.end(), atDevice.begin(), atDevice.end()).first -
               data.begin();
    // From the device.
    std::thread sender([&] { pty_.Send(data); });
    std::string atControl = ReadAll(data.size());
    sender.join();
    EXPECT_TRUE(atControl == data)
        << "from the device: " << atControl.size() << " of " << data.size() << " bytes";
  }
}

TEST_F(Ser2netTest, TheLineSettingsReachThePtyAndUnansweredRequestsCostNoWait) {
  // A pty keeps 8 data bits and no parity whatever it is asked (the kernel's pty driver
  // forces them), so the speed and the stop bits are what can be read back from it.
  const struct {
    const char16_t* baud;
    const char16_t* data;
    const char16_t* parity;
    const char16_t* stop;
    speed_t speed;
    bool twoStop;
  } cases[] = {
      {u"19200", u"7", u"E", u"2", B19200, true},
      {u"57600", u"8", u"O", u"1", B57600, false},
      {u"1200", u"6", u"N", u"1", B1200, false},
      {u"230400", u"8", u"N", u"2", B230400, true},
  };
  for (const auto& c : cases) {
    TSettings s = RemoteSettings(server_.Url(), c.baud);
    s.data = c.data;
    s.parity = c.parity;
    s.stop = c.stop;
    s.dtrDefault = true;  // ser2net serving a pty never answers DTR and RTS
    const std::string name =
        WideToNarrow(std::u16string(c.baud) + u" " + c.data + c.parity + c.stop);
    const auto start = Clock::now();
    connection_.Open(s);
    EXPECT_LT(Clock::now() - start, 2500ms) << name << ": Open waited for answers that never come";
    termios t{};
    TFd slave(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_EQ(::tcgetattr(slave.Get(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << name;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << name;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << name;
    connection_.Close();
  }
}

TEST_F(Ser2netTest, AServerStoppedAndStartedAgainIsReconnected) {
  TSettings s = RemoteSettings(server_.Url());
  s.useDelimiter = true;  // frames end with CR LF
  connection_.Open(s);
  connection_.StartListen(s);
  pty_.Send("before\r\n");
  ASSERT_TRUE(events_.WaitForData(1));
  events_.Clear();

  server_.Stop();
  ASSERT_TRUE(events_.WaitForStatus(stLinkLost));
  EXPECT_TRUE(connection_.IsOpen());
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(events_.WaitForStatus(stLinkBack, 15s));
  pty_.Send("after\r\n");
  ASSERT_TRUE(events_.WaitForData(1));
  EXPECT_EQ(events_.Frames(), std::vector<std::string>{"after"});
  ASSERT_EQ(events_.Count(TRecordingEvents::TEvent::Error), 1);
  EXPECT_EQ(events_.Events().front().kind, TRecordingEvents::TEvent::Error);
  EXPECT_EQ(events_.StatusCodes(), (std::vector<LONG>{stLinkLost, stLinkBack}));
  EXPECT_EQ(connection_.Write(5, 1000, "again"), 5);
  EXPECT_EQ(pty_.Receive(5), "again");
}

class LoopPortTest : public ::testing::Test {
 protected:
  test::TLoopPortServer server_;
  TRecordingEvents events_;
  TConnection connection_{events_};
};

TEST_F(LoopPortTest, TheServerTakesTheSettingsAndDtrAndRtsComeBackAsDsrAndCts) {
  TSettings s = RemoteSettings(server_.Url(), u"57600");
  s.data = u"7";
  s.parity = u"E";
  s.xonXoff = true;
  // The loop port starts with DTR and RTS on; keeping them so makes every later line
  // change one that the test caused.
  s.dtrDefault = true;
  s.rtsDefault = true;
  connection_.Open(s);
  const std::string expected =
      "settings baud=57600 data=7 parity=E stop=1 xonxoff=1 rtscts=0 dtr=1 rts=1 break=0";
  EXPECT_EQ(server_.WaitForSettings(expected), expected);
  EXPECT_EQ(connection_.ModemStatus() & 0xFF, VornicModemLine::CTS | VornicModemLine::DSR |
                                                  VornicModemLine::DCD | VornicModemLine::DTR |
                                                  VornicModemLine::RTS);

  const struct {
    bool dtr;
    bool on;
    LONG status;
  } steps[] = {
      {true, false, stDsrOff},
      {false, false, stCtsOff},
      {true, true, stDsrOn},
      {false, true, stCtsOn},
  };
  std::vector<LONG> expectedCodes;
  for (const auto& step : steps) {
    step.dtr ? connection_.SetDtr(step.on) : connection_.SetRts(step.on);
    expectedCodes.push_back(step.status);
    ASSERT_TRUE(events_.WaitForStatus(step.status)) << step.status;
  }
  std::this_thread::sleep_for(200ms);  // room for a change reported twice
  std::vector<LONG> lineCodes;
  for (LONG code : events_.StatusCodes()) {
    if (code >= stCtsOn && code <= stDcdOff) {
      lineCodes.push_back(code);
    }
  }
  EXPECT_EQ(lineCodes, expectedCodes);

  // A break is on for its duration and off again.
  connection_.SendBreak(50);
  EXPECT_NE(server_.WaitForSettings("break=1").find("break=1"), std::string::npos);
  EXPECT_NE(server_.WaitForSettings("break=0").find("break=0"), std::string::npos);

  // The loop port gives back what it is sent, IAC included.
  const std::string data(
      "\xff\x00\xff"
      "loop\r\n",
      9);
  EXPECT_EQ(connection_.Write(static_cast<LONG>(data.size()), 1000, data),
            static_cast<LONG>(data.size()));
  EXPECT_EQ(connection_.Read(static_cast<LONG>(data.size()), 3000), data);
}

}  // namespace
}  // namespace connector
