// vornic-sim on a pty, run as a real process and talked to through its slave.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "instrument.h"
#include "peer.h"
#include "server.h"
#include "sim_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kIdn = std::string(TInstrument::kIdentification) + "\r\n";
// One reading on the wire is 11 bytes, for example "+1.2345 V" and CR LF.
const std::regex kReading(R"([+-]\d\.\d{4} V\r\n)");

int CountReadings(const std::string& text) {
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), kReading),
                                        std::sregex_iterator()));
}

// readlink adds no terminating zero, so the string is built from the returned length; a missing
// path or one that is no link gives an empty string.
std::string ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// lstat looks at the link itself, so a link whose pty is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A simulator still running at the timeout (nullopt) and one killed by a signal both count as not
// clean.
bool EndedCleanly(std::optional<int> status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A folder for the link, open to the user "nobody" too.
class PtySim : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vornic-sim-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0777);
    link_ = dir_ + "/COM1";
  }
  // A simulator that the TSimProcess destructor kills with SIGKILL cannot remove its link, so it
  // is removed here; rmdir needs the folder empty.
  void TearDown() override {
    ::unlink(link_.c_str());
    ::rmdir(dir_.c_str());
  }

  // Adds the link of this fixture to the arguments. Returning works without a copy or move, which
  // TSimProcess does not allow, because the result is built directly in the caller's variable.
  TSimProcess Start(std::vector<std::string> args, bool asNobody = false) {
    args.insert(args.end(), {"--link", link_});
    return TSimProcess({args, asNobody});
  }

  std::string dir_;
  std::string link_;
};

TEST_F(PtySim, PrintsTheSlaveAndLinksIt) {
  TSimProcess sim = Start({"--interval", "0"});
  EXPECT_TRUE(sim.FirstLine().starts_with("/dev/pts/")) << sim.FirstLine();
  EXPECT_EQ(ReadLink(link_), sim.FirstLine());
}

TEST_F(PtySim, LineIsRawSoBytesPassUnchanged) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  termios tio;
  ASSERT_EQ(::tcgetattr(peer.Fd(), &tio), 0);
  // ISIG would turn a control character such as 0x03 into a signal, and IXON would swallow the
  // flow control characters.
  EXPECT_FALSE(tio.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(tio.c_iflag & (ICRNL | INLCR | IXON));
  EXPECT_FALSE(tio.c_oflag & OPOST);

  // A cooked line would turn CR into LF on the way in and LF into CR LF on the way out.
  const std::string expected = "*IDN?\r\n" + kIdn;
  peer.Send("*IDN?\r\n");
  EXPECT_EQ(peer.ReadBytes(expected.size(), 5s), expected);
  EXPECT_EQ(peer.ReadFor(200ms), "");
}

TEST_F(PtySim, EchoesAtOnceAndAnswersAfterTheLineEnd) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  peer.Send("MEA");
  EXPECT_EQ(peer.ReadBytes(3, 5s), "MEA");
  peer.Send("S?\r\nMEAS?\r\nMEAS?\r\n");
  // ReadBytes has already taken the first "MEA", so this text begins with "S?"; ReadFor then
  // collects the answers still on their way.
  std::string text = peer.ReadUntil("?\r\n+", 5s);
  text += peer.ReadFor(300ms);
  std::smatch m;
  // Each answer has to come right after the echo of its own line, not after all three echoes.
  ASSERT_TRUE(std::regex_match(text, m,
                               std::regex(R"(S\?\r\n(\S+ V)\r\nMEAS\?\r\n(\S+ V)\r\n)"
                                          R"(MEAS\?\r\n(\S+ V)\r\n)")))
      << text;
  EXPECT_NE(m[1], m[2]);
  EXPECT_NE(m[2], m[3]);
}

// A sender that cannot send a line end (the demo window's write field) gets its answer
// after a short pause; the answer starts on a line of its own.
TEST_F(PtySim, AnswersACommandWithoutLineEndAfterAPause) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  const auto sent = std::chrono::steady_clock::now();
  peer.Send("*IDN?");
  EXPECT_EQ(peer.ReadBytes(5, 5s), "*IDN?");
  // The 2 extra bytes are the CR LF that ends the unfinished line before the answer.
  EXPECT_EQ(peer.ReadBytes(2 + kIdn.size(), 5s), "\r\n" + kIdn);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(TServer::kPauseMs));
  // A terminal's Enter key sends CR alone.
  peer.Send("help?\r");
  // The echo gives back "help?" and CR; the CR LF after it puts the answer on a new line. The
  // command is accepted in lower case.
  const std::string help = "help?\r\r\nCommands: *IDN? MEAS? HELP?\r\n";
  EXPECT_EQ(peer.ReadBytes(help.size(), 5s), help);
  EXPECT_EQ(peer.ReadFor(500ms), "");
}

TEST_F(PtySim, SendsReadingsUnasked) {
  TSimProcess sim = Start({"--interval", "40"});
  TPeer peer = TPeer::OpenPty(link_);
  std::string text;
  // One ReadUntil may return several readings, so readings are counted rather than rounds; the
  // limit of 50 ends the loop when too few match.
  for (int i = 0; i < 50 && CountReadings(text) < 3; ++i) {
    text += peer.ReadUntil("V\r\n", 5s);
  }
  EXPECT_GE(CountReadings(text), 3) << text;
  // Nothing but whole reading lines.
  EXPECT_EQ(std::regex_replace(text, kReading, ""), "") << text;
}

TEST_F(PtySim, IntervalZeroSendsNothingUnasked) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  EXPECT_EQ(peer.ReadFor(500ms), "");
}

class PtySimStop : public PtySim, public testing::WithParamInterface<int> {};

TEST_P(PtySimStop, EndsCleanlyAndRemovesTheLink) {
  TSimProcess sim = Start({"--interval", "20"});
  TPeer peer = TPeer::OpenPty(link_);
  // A reading received shows that the simulator is serving this peer when the signal arrives.
  peer.ReadUntil("V\r\n", 5s);
  sim.Signal(GetParam());
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
  EXPECT_FALSE(Exists(link_));
  peer.ReadFor(1s);
  EXPECT_TRUE(peer.Ended());
}

TEST_P(PtySimStop, EndsCleanlyWithNobodyConnected) {
  TSimProcess sim = Start({});
  // Start returns once the first line is out, so the signal meets a simulator that already has its
  // pty.
  sim.Signal(GetParam());
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
  EXPECT_FALSE(Exists(link_));
}

INSTANTIATE_TEST_SUITE_P(Signals, PtySimStop, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(PtySim, KeepsServingAcrossCloseAndOpen) {
  TSimProcess sim = Start({"--interval", "0"});
  for (int round = 0; round < 3; ++round) {
    // Declared inside the loop, so each round closes the slave before the next one opens it.
    TPeer peer = TPeer::OpenPty(link_);
    peer.Send("*IDN?\r\n");
    // 7 is the length of "*IDN?" (5) plus CR LF, the echo that precedes the answer.
    EXPECT_EQ(peer.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn) << "round " << round;
  }
  EXPECT_TRUE(sim.Running());
}

TEST_F(PtySim, NextPeerGetsNothingTheLastOneLeftUnread) {
  TSimProcess sim = Start({"--interval", "30"});
  {
    TPeer peer = TPeer::OpenPty(link_);
    peer.ReadUntil("V\r\n", 5s);
    peer.Send("HELP?\r\n");
    // Readings and the answer pile up unread.
    std::this_thread::sleep_for(300ms);
  }
  // The simulator gets time to notice the close; with a 30 ms interval about ten more readings
  // fall due in this gap, and none may be kept for the next peer.
  std::this_thread::sleep_for(300ms);
  TPeer peer = TPeer::OpenPty(link_);
  // The window is shorter than the 30 ms interval, so this looks for leftovers rather than waiting
  // for fresh readings.
  std::string first = peer.ReadFor(10ms);
  EXPECT_EQ(first, "");
}

class PtySimLeftovers : public PtySim, public testing::WithParamInterface<bool> {};

TEST_P(PtySimLeftovers, NextPeerFindsTheLineRawAndNotExclusive) {
  TSimProcess sim = Start({"--interval", "0"});
  {
    TPeer peer = TPeer::OpenPty(link_);
    // The echo proves that the simulator has seen this peer; without it the peer may come and go
    // before the simulator has looked.
    if (GetParam()) {
      peer.Send("x");
      ASSERT_EQ(peer.ReadBytes(1, 5s), "x");
    }
    termios tio;
    ASSERT_EQ(::tcgetattr(peer.Fd(), &tio), 0);
    // These settings and the exclusive mark belong to the pty, not to the descriptor, so they stay
    // after the close while the master is open.
    tio.c_lflag |= ICANON | ISIG;
    tio.c_iflag |= ICRNL;
    tio.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(::tcsetattr(peer.Fd(), TCSANOW, &tio), 0);
    ASSERT_EQ(::ioctl(peer.Fd(), TIOCEXCL), 0);
  }
  // The simulator sees the close at once; give it time to tidy up.
  std::this_thread::sleep_for(300ms);
  TPeer peer = TPeer::OpenPty(link_);
  // Starts at 1, so an ioctl that wrote nothing could not pass as "not exclusive".
  int exclusive = 1;
  ASSERT_EQ(::ioctl(peer.Fd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  termios tio;
  ASSERT_EQ(::tcgetattr(peer.Fd(), &tio), 0);
  EXPECT_FALSE(tio.c_lflag & (ICANON | ISIG));
  EXPECT_FALSE(tio.c_iflag & ICRNL);
  EXPECT_FALSE(tio.c_oflag & OPOST);
  peer.Send("*IDN?\r\n");
  EXPECT_EQ(peer.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn);
}

INSTANTIATE_TEST_SUITE_P(Peers, PtySimLeftovers, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AfterTalking" : "AtOnce");
                         });

struct TLeavingPeer {
  const char* name;
  // Whether the peer stays until the simulator has answered it, or leaves at once.
  bool waitsForEcho;
};

void PrintTo(const TLeavingPeer& peer, std::ostream* os) {
  *os << peer.name;
}

class PtySimLeftExclusive : public PtySim, public testing::WithParamInterface<TLeavingPeer> {};

// A simulator that may not open an exclusive pty (it runs as "nobody" when the test runs
// as root) puts a fresh one in its place.
TEST_P(PtySimLeftExclusive, IsReplacedByAFreshPty) {
  // Root may open an exclusive pty all the same, so under root the simulator has to run as
  // "nobody" for the open to be refused; an ordinary user is refused already.
  TSimProcess sim = Start({"--interval", "0"}, ::geteuid() == 0);
  std::string first = sim.FirstLine();
  {
    TPeer peer = TPeer::OpenPty(link_);
    ASSERT_EQ(::ioctl(peer.Fd(), TIOCEXCL), 0);
    if (GetParam().waitsForEcho) {
      peer.Send("x");
      ASSERT_EQ(peer.ReadBytes(1, 5s), "x");
    }
  }
  std::optional<std::string> second = sim.NextLine(5s);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, first);
  EXPECT_TRUE(second->starts_with("/dev/pts/")) << *second;
  EXPECT_EQ(ReadLink(link_), *second);
  TPeer peer = TPeer::OpenPty(link_);
  peer.Send("*IDN?\r\n");
  EXPECT_EQ(peer.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn);
  sim.Signal(SIGTERM);
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
  EXPECT_FALSE(Exists(link_));
}

INSTANTIATE_TEST_SUITE_P(Peers, PtySimLeftExclusive,
                         testing::Values(TLeavingPeer{"AfterTalking", true},
                                         TLeavingPeer{"AtOnce", false}),
                         [](const testing::TestParamInfo<TLeavingPeer>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PtySim, OnceEndsWhenThePeerCloses) {
  TSimProcess sim = Start({"--once", "--interval", "20"});
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(sim.Running()) << "ended before anybody came";
  {
    TPeer peer = TPeer::OpenPty(link_);
    peer.Send("*IDN?\r\n");
    EXPECT_EQ(peer.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn);
  }
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
  EXPECT_FALSE(Exists(link_));
}

TEST_F(PtySim, OnceEndsAfterAPeerThatCameAndWentAtOnce) {
  // Without input, the open and close alone have to be noticed. Each round starts a fresh
  // simulator, since --once ends the last one.
  for (bool writes : {true, false}) {
    TSimProcess sim = Start({"--once", "--interval", "0"});
    {
      TPeer peer = TPeer::OpenPty(link_);
      if (writes) {
        peer.Send("*IDN?\r\n");
      }
    }
    EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s))) << (writes ? "with" : "without") << " input";
  }
}

// A peer that writes a lot and reads late loses nothing: the simulator holds its echo
// and stops reading while it cannot send.
TEST_F(PtySim, SlowReaderGetsEveryByteBack) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  std::string data;
  // Gives "0,1;2;3;4;5;6;7,8;" and so on: the running numbers make a lost, doubled or swapped
  // piece show up.
  for (int i = 0; data.size() < 300'000; ++i) {
    data += std::to_string(i) + (i % 7 == 0 ? "," : ";");
  }
  // Send blocks once the simulator stops reading, so it needs its own thread; on this one the
  // reading below might never begin.
  std::thread writer([&] { peer.Send(data); });
  // Nothing is read meanwhile, so that the buffers on the way can fill.
  std::this_thread::sleep_for(300ms);
  std::string echoed = peer.ReadBytes(data.size(), 30s);
  writer.join();
  EXPECT_EQ(echoed.size(), data.size());
  EXPECT_TRUE(echoed == data);
}

struct TIdleCase {
  const char* name;
  // What happens before the simulator is watched for a second.
  std::function<void(const std::string& link)> before;
};

void PrintTo(const TIdleCase& idle, std::ostream* os) {
  *os << idle.name;
}

class PtySimIdle : public PtySim, public testing::WithParamInterface<TIdleCase> {};

// POLLHUP on a master nobody holds the slave of must not make the loop spin.
TEST_P(PtySimIdle, UsesNoCpuWhileNothingHappens) {
  TSimProcess sim = Start({"--interval", "0"});
  GetParam().before(link_);
  // Lets the work caused by the case, such as handling a close, finish outside the measured
  // second.
  std::this_thread::sleep_for(100ms);
  auto cpuBefore = sim.CpuTime();
  auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  // Over a second of wall time the limit below is about 200 ms of CPU (200 * 5 = 1000).
  auto cpu = sim.CpuTime() - cpuBefore;
  auto wall = std::chrono::steady_clock::now() - wallBefore;
  // A spinning loop uses all of the second; an idle one a few ticks of the clock at most.
  EXPECT_LT(cpu * 5, wall) << cpu.count() << " ms of CPU";
  // An ended simulator would use no CPU either, so it has to be alive still.
  EXPECT_TRUE(sim.Running());
}

INSTANTIATE_TEST_SUITE_P(States, PtySimIdle,
                         testing::Values(TIdleCase{"NobodyYet", [](const std::string&) {}},
                                         TIdleCase{"AfterAPeerLeft",
                                                   [](const std::string& link) {
                                                     TPeer peer = TPeer::OpenPty(link);
                                                     peer.Send("*IDN?\r\n");
                                                     peer.ReadUntil(kIdn, 5s);
                                                   }}),
                         [](const testing::TestParamInfo<TIdleCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PtySim, UsesNoCpuWithAQuietPeer) {
  TSimProcess sim = Start({"--interval", "0"});
  TPeer peer = TPeer::OpenPty(link_);
  std::this_thread::sleep_for(200ms);
  auto cpuBefore = sim.CpuTime();
  std::this_thread::sleep_for(1s);
  EXPECT_LT((sim.CpuTime() - cpuBefore).count(), 200);
}

}  // namespace
