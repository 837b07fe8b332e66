// vornic-sim on a loopback TCP port, run as a real process.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "instrument.h"
#include "peer.h"
#include "sim_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kIdn = std::string(TInstrument::kIdentification) + "\r\n";

bool EndedCleanly(std::optional<int> status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// On TCP the first line is the bare port number in decimal; stoi throws on a line that does not
// start with a number.
int Port(const TSimProcess& sim) {
  return std::stoi(sim.FirstLine());
}

TEST(TcpSim, PrintsThePortItPickedAndAnswersThere) {
  TSimProcess sim({{"--tcp", "0", "--interval", "0"}});
  ASSERT_TRUE(std::regex_match(sim.FirstLine(), std::regex(R"(\d+)"))) << sim.FirstLine();
  EXPECT_GT(Port(sim), 0);
  TPeer peer = TPeer::ConnectTcp(Port(sim));
  peer.Send("*IDN?\r\nMEAS?\r\n");
  std::string text = peer.ReadUntil(" V\r\n", 5s);
  // The inner replacement puts a backslash before each . * ? + of the identification, so a part
  // like "1.0" becomes "1\.0" and matches only itself.
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(R"(\*IDN\?\r\n)" + std::regex_replace(kIdn, std::regex(R"([.*?+])"), R"(\$&)") +
                 R"(MEAS\?\r\n[+-]\d\.\d{4} V\r\n)")))
      << text;
}

TEST(TcpSim, ServesOnTheGivenPort) {
  int port = 0;
  {
    // Port 0 lets the system pick a free port. The probe is killed at the end of the scope, so
    // that the port can be taken again.
    TSimProcess probe({{"--tcp", "0"}});
    port = Port(probe);
  }
  TSimProcess sim({{"--tcp", std::to_string(port), "--interval", "0"}});
  EXPECT_EQ(Port(sim), port);
  TPeer peer = TPeer::ConnectTcp(port);
  // LF alone ends a line too. Its echo, "HELP?" and LF, lacks the CR, so the needle matches only
  // the end of the help text.
  peer.Send("HELP?\n");
  EXPECT_NE(peer.ReadUntil("HELP?\r\n", 5s).find("Commands:"), std::string::npos);
}

TEST(TcpSim, SendsReadingsUnasked) {
  TSimProcess sim({{"--tcp", "0", "--interval", "40"}});
  TPeer peer = TPeer::ConnectTcp(Port(sim));
  std::string text;
  // A reading is 11 bytes: sign, digit, point, four digits, blank, V, CR and LF; the loop wants at
  // least 33 bytes.
  while (text.size() < 3 * 11 && !peer.Ended()) {
    std::string more = peer.ReadUntil(" V\r\n", 5s);
    if (more.empty()) {
      break;
    }
    text += more;
  }
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(([+-]\d\.\d{4} V\r\n){3,})"))) << text;
}

TEST(TcpSim, OnceEndsWhenThePeerCloses) {
  TSimProcess sim({{"--tcp", "0", "--once", "--interval", "20"}});
  {
    TPeer peer = TPeer::ConnectTcp(Port(sim));
    peer.ReadUntil(" V\r\n", 5s);
  }
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
}

TEST(TcpSim, OnceEndsWhenAPeerWithUnreadOutputCloses) {
  TSimProcess sim({{"--tcp", "0", "--once", "--interval", "0"}});
  {
    TPeer peer = TPeer::ConnectTcp(Port(sim));
    // None of the echo is read. Closing a socket with unread data makes Linux send a reset, which
    // has to count as the peer leaving.
    peer.Send(std::string(200'000, 'z'));
  }
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
}

TEST(TcpSim, KeepsServingTheNextPeerByDefault) {
  TSimProcess sim({{"--tcp", "0", "--interval", "0"}});
  for (int round = 0; round < 3; ++round) {
    TPeer peer = TPeer::ConnectTcp(Port(sim));
    peer.Send("*IDN?\r\n");
    EXPECT_EQ(peer.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn) << "round " << round;
  }
  EXPECT_TRUE(sim.Running());
}

TEST(TcpSim, RefusesASecondPeerWhileTheFirstStays) {
  TSimProcess sim({{"--tcp", "0", "--interval", "0"}});
  TPeer first = TPeer::ConnectTcp(Port(sim));
  first.Send("x\n");
  // The echo shows that the first peer has been accepted before the second one connects.
  first.ReadUntil("x\n", 5s);
  TPeer second = TPeer::ConnectTcp(Port(sim));
  EXPECT_EQ(second.ReadFor(2s), "");
  EXPECT_TRUE(second.Ended());
  first.Send("*IDN?\r\n");
  EXPECT_EQ(first.ReadBytes(7 + kIdn.size(), 5s), "*IDN?\r\n" + kIdn);
}

TEST(TcpSim, SlowReaderGetsEveryByteBack) {
  TSimProcess sim({{"--tcp", "0", "--interval", "0"}});
  TPeer peer = TPeer::ConnectTcp(Port(sim));
  std::string data;
  // Gives "0:7919-15838-" and so on. By the end i passes 280,000, and 280,000 * 7919 is over 2.2
  // billion, more than a 32-bit int holds, hence the long factor.
  for (int i = 0; data.size() < 3'000'000; ++i) {
    data += std::to_string(i * 7919L) + (i % 5 == 0 ? ":" : "-");
  }
  // Send may block until the echo is read, so it runs beside the reads.
  std::thread writer([&] { peer.Send(data); });
  std::this_thread::sleep_for(300ms);
  std::string echoed = peer.ReadBytes(data.size(), 60s);
  writer.join();
  EXPECT_EQ(echoed.size(), data.size());
  EXPECT_TRUE(echoed == data);
}

TEST(TcpSim, SigtermEndsItWithAPeerConnected) {
  TSimProcess sim({{"--tcp", "0", "--interval", "20"}});
  TPeer peer = TPeer::ConnectTcp(Port(sim));
  peer.ReadUntil(" V\r\n", 5s);
  sim.Signal(SIGTERM);
  EXPECT_TRUE(EndedCleanly(sim.WaitForExit(5s)));
  peer.ReadFor(1s);
  EXPECT_TRUE(peer.Ended());
}

TEST(TcpSim, UsesNoCpuWhileWaitingForAPeer) {
  TSimProcess sim({{"--tcp", "0"}});
  { TPeer passing = TPeer::ConnectTcp(Port(sim)); }
  // The short visit above leaves the simulator waiting again; this pause keeps the handling of it
  // out of the measurement.
  std::this_thread::sleep_for(200ms);
  auto cpuBefore = sim.CpuTime();
  std::this_thread::sleep_for(1s);
  EXPECT_LT((sim.CpuTime() - cpuBefore).count(), 200);
}

}  // namespace
