// vornic-sim --replay: a recording played back as the device, to the connector and to a
// bare peer, with and without holding the host to what it sent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "capture/pcapng_blocks.h"
#include "capture_reader.h"
#include "com/text.h"
#include "link/connection.h"
#include "peer.h"
#include "sim_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using connector::AppendPacket;
using connector::TDirection;
using Kind = TCaptureRecord::TKind;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses EXPECT because a function that returns a value cannot contain ASSERT. A timeout or death by
// a signal gives -1, which differs from the codes the tests expect.
int ExitCode(TSimProcess& sim) {
  std::optional<int> status = sim.WaitForExit(10000ms);
  EXPECT_TRUE(status.has_value()) << "the simulator did not end";
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A recording made by hand: the device greets, the host asks twice, the device answers.
std::string WriteRecording(const TTempDir& dir) {
  std::string file = connector::FileHeaderBlocks("a test");
  std::uint64_t t = 1'000'000'000;
  // Captures by reference, so each call appends to the same file text and moves the shared clock
  // on by 2 ms; the first record is stamped 1.002 s. For an event the text is also passed as the
  // last argument, for line data that argument is empty.
  auto add = [&](std::uint32_t interface, TDirection direction, std::string_view data) {
    t += 2'000'000;
    AppendPacket(file, interface, t, direction, data,
                 interface == connector::kEventInterface ? data : std::string_view());
  };
  add(connector::kEventInterface, TDirection::None, "open /dev/ttyUSB0 9600 8N1");
  add(connector::kLineInterface, TDirection::Received, "hello\r\n");
  add(connector::kLineInterface, TDirection::Sent, "MEAS?\r\n");
  add(connector::kLineInterface, TDirection::Received, "+1.5000 V\r\n");
  add(connector::kEventInterface, TDirection::None, "modem CTS on");
  add(connector::kLineInterface, TDirection::Sent, "*IDN?\r\n");
  add(connector::kLineInterface, TDirection::Received, "VORNIC,SIM\r\n");
  add(connector::kEventInterface, TDirection::None, "close");
  return dir.Write("hand.pcapng", file);
}

TEST(ReplayTest, ExpectHoldsTheHostToWhatItSentAndEndsAtTheFirstDifferingByte) {
  struct TCase {
    const char* name;
    std::string second;  // what the host sends after the first answer
    bool leaveEarly;
    int exitCode;
    std::string message;
  };
  // The host sends 7 bytes for "MEAS?\r\n" and 7 for "*IDN?\r\n", 14 in all. In "*IDX?" the X is
  // the byte at offset 7 + 3 = 10, where the recording has N, 0x4E. A host that stops after "*ID"
  // also stands at offset 10, with the open, the greeting, the first question, its answer and the
  // modem event behind it: 5 of 8 records.
  const TCase cases[] = {
      {"as recorded", "*IDN?\r\n", false, 0, ""},
      {"a differing byte", "*IDX?\r\n", false, 1,
       "the host sent 0x58 at offset 10 where the recording has 0x4E"},
      {"one byte more", "*IDN?\r\n!", false, 1,
       "the host sent 0x21 at offset 14, beyond the 14 bytes it sent in the recording"},
      {"leaving before it sent all", "*ID", true, 1,
       "the host left after 5 of the recording's 8 records, at offset 10 of the 14 bytes"},
  };
  TTempDir dir;
  const std::string recording = WriteRecording(dir);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string errPath = dir.Path() + "/err.txt";
    TSimProcess sim({{"--replay", recording, "--expect"}, false}, errPath);
    TPeer host = TPeer::OpenPty(sim.FirstLine());
    EXPECT_EQ(host.ReadBytes(7, 3000ms), "hello\r\n");
    // Nothing more comes until the host has asked.
    EXPECT_EQ(host.ReadFor(100ms), "");
    host.Send("MEAS?\r\n");
    EXPECT_EQ(host.ReadBytes(11, 3000ms), "+1.5000 V\r\n");
    host.Send(c.second);
    // Only a host that sent the right bytes gets the last answer; in the other cases there is
    // nothing to wait for.
    if (c.exitCode == 0) {
      EXPECT_EQ(host.ReadBytes(12, 3000ms), "VORNIC,SIM\r\n");
    }
    // After a wrong byte the simulator must end by itself, so there the host stays connected. In
    // the other cases it is the host's leaving that ends the run.
    if (c.leaveEarly || c.exitCode == 0) {
      // Gives the simulator a moment to take in what was just sent, because the message for an
      // early leave counts those bytes.
      std::this_thread::sleep_for(50ms);
      host.Close();
    }
    // Waiting for the end comes first, so that the error file is complete when it is read.
    EXPECT_EQ(ExitCode(sim), c.exitCode);
    const std::string err = FileText(errPath);
    // Expected in every case, because the modem event lies before the second question in the
    // recording.
    EXPECT_NE(err.find("\"modem CTS on\", which this line cannot carry"), std::string::npos) << err;
    if (!c.message.empty()) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
}

TEST(ReplayTest, ARecordingThatIsNoneIsRefusedBeforeServing) {
  TTempDir dir;
  // The explicit size of 12 is needed because the text holds zero bytes, at which a plain C string
  // would end. The header announces 0x1c = 28 bytes, but the file stops after 12.
  const std::string bad =
      dir.Write("bad.pcapng", std::string("\x0a\x0d\x0d\x0a\x1c\0\0\0\x4d\x3c\x2b\x1a", 12));
  TSimRun run = RunSimToEnd({"--replay", bad});
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_NE(run.err.find("bad.pcapng: ends inside a section header (at byte 0)"), std::string::npos)
      << run.err;
  // Nothing on stdout means that no device was announced before the recording was refused.
  EXPECT_EQ(run.out, "");
  run = RunSimToEnd({"--expect"});
  EXPECT_EQ(WEXITSTATUS(run.status), 2);
  EXPECT_NE(run.err.find("--expect goes with --replay FILE"), std::string::npos) << run.err;
}

// The connector as the host: records what it says and hears.
class THost final : public connector::IConnectionEvents {
 public:
  explicit THost(const std::string& device, const std::string& capture) {
    settings_.ioType = 3;
    settings_.device = NarrowToWide(device);
    settings_.capture = true;
    settings_.capturePath = capture;
    connection_.Open(settings_);
  }
  // Closes while this object is still whole, so an event raised during the close still reaches the
  // overrides below. The tests also rely on it to finish the recording when the host leaves its
  // scope.
  ~THost() { connection_.Close(); }

  // Sends each chunk in turn, taking what arrives meanwhile, then takes what arrives until
  // `total` bytes came (0: until nothing more comes for half a second).
  std::string Converse(const std::vector<std::string>& chunks, std::size_t total) {
    std::string got;
    for (const std::string& chunk : chunks) {
      EXPECT_EQ(connection_.Write(static_cast<LONG>(chunk.size()), 10000, chunk),
                static_cast<LONG>(chunk.size()));
      // Takes what is already there without waiting, so that echoes and answers do not pile up
      // while the remaining chunks are written.
      got += connection_.Read(1 << 20, 0);
    }
    for (;;) {
      // An empty read ends the conversation even if fewer than `total` bytes came, so a stalled
      // simulator leads to a failed comparison and not to an endless loop.
      std::string more = connection_.Read(1 << 20, 500);
      if (more.empty() || (total > 0 && got.size() + more.size() >= total)) {
        got += more;
        if (total == 0 || got.size() >= total || more.empty()) {
          return got;
        }
      }
      got += more;
    }
  }

  void OnData(std::string_view) override {}
  void OnStatus(std::vector<LONG>) override {}
  void OnError(const connector::TConnectorError& e) override { ADD_FAILURE() << e.what(); }
  void OnClose() override {}

 private:
  connector::TSettings settings_;
  // Gets this object as the receiver of its events. Being declared last, it is destroyed before
  // settings_.
  connector::TConnection connection_{*this};
};

// Joining removes the borders between chunks, so two sessions whose reads were split differently
// still compare equal.
std::string Joined(const std::vector<TCaptureRecord>& records, Kind kind) {
  std::string all;
  for (const TCaptureRecord& r : records) {
    all += r.kind == kind ? r.data : "";
  }
  return all;
}

std::vector<std::string> EventWords(const std::vector<TCaptureRecord>& records) {
  std::vector<std::string> words;
  for (const TCaptureRecord& r : records) {
    if (r.kind == Kind::Event) {
      // Keeps only the first word, since what follows, such as the device path after "open",
      // differs between sessions. Without a blank, find returns npos and the whole text is kept.
      words.push_back(r.data.substr(0, r.data.find(' ')));
    }
  }
  return words;
}

// For each received chunk: where it ends in all that was received, and how much the host
// had sent before it.
std::vector<std::pair<std::size_t, std::size_t>> SentBeforeEachAnswer(
    const std::vector<TCaptureRecord>& records) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t received = 0;
  std::size_t sent = 0;
  for (const TCaptureRecord& r : records) {
    if (r.kind == Kind::Sent) {
      sent += r.data.size();
    } else if (r.kind == Kind::Received) {
      received += r.data.size();
      // Both numbers are running totals. The recording made by hand above would give (7, 0), (18,
      // 7) and (30, 14).
      out.emplace_back(received, sent);
    }
  }
  return out;
}

// Records a live session, replays that recording to a second host which is recorded too, and
// compares both recordings. Bytes and events must be equal; the timing of chunks may differ, so
// order is checked by running totals at the end.
TEST(ReplayTest, ASessionReplayedIntoASecondRecordingGivesTheSameBytesInTheSameOrder) {
  TTempDir dir;
  const std::string first = dir.Path() + "/first.pcapng";
  const std::string second = dir.Path() + "/second.pcapng";
  // Some megabytes of commands, their echo and the readings and names that answer them.
  std::vector<std::string> commands;
  // Both commands are 7 bytes long, so each chunk is 4200 bytes and all 250 come to 1,050,000
  // bytes.
  for (int i = 0; i < 250; ++i) {
    std::string chunk;
    for (int j = 0; j < 600; ++j) {
      chunk += (j % 10 == 9) ? "*IDN?\r\n" : "MEAS?\r\n";
    }
    commands.push_back(chunk);
  }
  {
    TSimProcess instrument({{"--interval", "0"}, false});
    // Declared after the simulator and so destroyed before it: the connection closes while its far
    // end still runs, and the first recording is finished before it is read below.
    THost host(instrument.FirstLine(), first);
    host.Converse(commands, 0);
  }
  const std::vector<TCaptureRecord> recorded = ReadCapture(first);
  const std::string heard = Joined(recorded, Kind::Received);
  // Guards against a session that broke off early, whose short recording would make the
  // comparisons below prove little.
  ASSERT_GT(heard.size(), 2u << 20);

  // The second host repeats the writes exactly as the first recording holds them, because --expect
  // compares each byte.
  std::vector<std::string> sentChunks;
  for (const TCaptureRecord& r : recorded) {
    if (r.kind == Kind::Sent) {
      sentChunks.push_back(r.data);
    }
  }
  {
    TSimProcess replay({{"--replay", first, "--speed", "max", "--expect"}, false});
    {
      // The inner block makes the host leave before the exit code is waited for, since the replay
      // ends in success only once its peer has gone.
      THost host(replay.FirstLine(), second);
      EXPECT_EQ(host.Converse(sentChunks, heard.size()), heard);
    }
    EXPECT_EQ(ExitCode(replay), 0);
  }
  const std::vector<TCaptureRecord> replayed = ReadCapture(second);
  EXPECT_EQ(Joined(replayed, Kind::Received), heard);
  EXPECT_EQ(Joined(replayed, Kind::Sent), Joined(recorded, Kind::Sent));
  EXPECT_EQ(EventWords(replayed), EventWords(recorded));
  EXPECT_EQ(EventWords(replayed), (std::vector<std::string>{"open", "close"}));
  // No answer came before what the host had sent ahead of it in the first session; one
  // write may be under way while its answer is taken.
  const auto firstOrder = SentBeforeEachAnswer(recorded);
  const auto secondOrder = SentBeforeEachAnswer(replayed);
  // All chunks have the same size, so the first one gives the allowance for a write under way.
  const std::size_t largestWrite = commands.front().size();
  std::size_t k = 0;
  for (const auto& [end, sent] : secondOrder) {
    // Finds the chunk of the first session in which this answer's last byte lay. With
    // first-session chunks ending at 7 and 18, an answer ending at 10 belongs to the second. Ends
    // only grow in both lists, so k never has to go back.
    while (k < firstOrder.size() && firstOrder[k].first < end) {
      ++k;
    }
    // Holds as long as both sessions received the same number of bytes; it also protects the index
    // in the next line.
    ASSERT_LT(k, firstOrder.size());
    EXPECT_GE(sent + largestWrite, firstOrder[k].second) << "answer ending at " << end;
  }
}

}  // namespace
