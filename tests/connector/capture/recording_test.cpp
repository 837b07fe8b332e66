// A connection's recording: what it holds read back by the simulator's reader and by
// tshark, its rotation, and a recording that cannot be written while the line goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture/capture_file.h"
#include "capture/capture_settings.h"
#include "capture/pcapng_blocks.h"
#include "capture_reader.h"
#include "fixtures.h"
#include "link/connection.h"
#include "texts/error_text.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::TPty;
using test::TRecordingEvents;
using Kind = TCaptureRecord::TKind;
using Clock = std::chrono::steady_clock;

// Uses the system clock and not the steady one, because the result is compared with the times in
// the records, which count nanoseconds since the epoch.
std::uint64_t WallNs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// The lines a command prints on stdout.
std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  // fgets hands over at most 4095 characters at a time, so a longer line would come out as several
  // entries.
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    // The last line may come without a newline, so one is removed only if it is there.
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    lines.push_back(text);
  }
  // pclose gives the command's exit status, so a command that is missing or fails is reported here
  // even when its stderr is thrown away.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return lines;
}

// Joins the data of one kind in file order. Tests can then compare whole byte streams without
// depending on how the line split them into chunks.
std::string Joined(const std::vector<TCaptureRecord>& records, Kind kind) {
  std::string all;
  for (const TCaptureRecord& r : records) {
    if (r.kind == kind) {
      all += r.data;
    }
  }
  return all;
}

std::vector<std::string> Events(const std::vector<TCaptureRecord>& records) {
  std::vector<std::string> events;
  for (const TCaptureRecord& r : records) {
    if (r.kind == Kind::Event) {
      // Keeps the first word, so "open /dev/pts/3 9600 8N1" becomes "open". Without a space find
      // gives npos, and substr then keeps the whole text.
      events.push_back(r.data.substr(0, r.data.find(' ')));
    }
  }
  return events;
}

// Holds a pseudo-terminal acting as the device and the bytes that really went over it, which the
// tests compare with the recording. googletest makes a new fixture for each test, so sent_ and
// received_ start empty.
class RecordingTest : public ::testing::Test {
 protected:
  // A short conversation: the device answers each command after a pause.
  void Converse(TConnection& connection, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      const std::string command = "MEAS? " + std::to_string(i) + "\r\n";
      ASSERT_EQ(connection.Write(static_cast<LONG>(command.size()), 1000, command),
                static_cast<LONG>(command.size()));
      // The device side takes the whole command before it answers, so a round is complete before
      // the next one starts. A failed ASSERT leaves Converse but not the test that called it.
      ASSERT_EQ(pty_.Receive(command.size()), command);
      // to_string writes a double with six decimals: round 1 answers "+1.500000 V" and a line end,
      // 13 bytes.
      const std::string answer = "+" + std::to_string(i * 1.5) + " V\r\n";
      std::this_thread::sleep_for(3ms);
      pty_.Send(answer);
      ASSERT_EQ(connection.Read(static_cast<LONG>(answer.size()), 2000), answer);
      sent_ += command;
      received_ += answer;
    }
  }

  // Must stay declared before path_, whose initializer uses it.
  TTempDir dir_;
  std::string path_ = dir_.Path() + "/session.pcapng";
  TPty pty_;
  TRecordingEvents events_;
  std::string sent_;
  std::string received_;
};

TEST_F(RecordingTest, TsharkShowsEachChunkWithItsDirectionAndTimeAsWritten) {
  TSettings settings = test::SerialSettings(pty_.SlavePath());
  settings.capture = true;
  settings.capturePath = path_;
  // Taken before the connection exists, and its counterpart after it is gone, so the time of every
  // record has to fall between the two.
  const std::uint64_t before = WallNs();
  {
    TConnection connection(events_);
    connection.Open(settings);
    Converse(connection, 20);
    connection.Close();
  }
  const std::uint64_t after = WallNs();
  EXPECT_EQ(events_.Count(TRecordingEvents::TEvent::Error), 0);

  const std::vector<TCaptureRecord> records = ReadCapture(path_);
  EXPECT_EQ(Joined(records, Kind::Sent), sent_);
  EXPECT_EQ(Joined(records, Kind::Received), received_);
  // The opening and the closing are recorded as events, with nothing else noted in between.
  EXPECT_EQ(Events(records), (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(records.front().data, "open " + pty_.SlavePath() + " 9600 8N1");
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_GE(records[i].timeNs, before);
    EXPECT_LE(records[i].timeNs, after);
    if (i > 0) {
      // Equal times are allowed, since two chunks may carry the same clock reading, but a later
      // record may not be older.
      EXPECT_GE(records[i].timeNs, records[i - 1].timeNs);
    }
  }

  // One line per packet: interface, time, direction, length, comment.
  const std::vector<std::string> lines =
      OutputLines("tshark -r '" + path_ +
                  "' -T fields -e frame.interface_id -e frame.time_epoch"
                  " -e frame.packet_flags_direction -e frame.cap_len -e frame.comment 2>/dev/null");
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), records.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::istringstream fields(lines[i]);
    std::string interface, time, direction, length, comment;
    // tshark separates fields with tabs. Splitting at the tab keeps an empty field in its place,
    // where reading with >> would skip it and shift the rest.
    std::getline(fields, interface, '\t');
    std::getline(fields, time, '\t');
    std::getline(fields, direction, '\t');
    std::getline(fields, length, '\t');
    std::getline(fields, comment, '\t');
    const TCaptureRecord& r = records[i];
    const std::uint64_t ns = r.timeNs;
    char expected[32];
    // The nanoseconds are padded to nine digits: 1000000005 becomes "1.000000005". The times are
    // compared as text because a double cannot hold a present-day epoch time to the nanosecond.
    std::snprintf(expected, sizeof expected, "%llu.%09llu",
                  static_cast<unsigned long long>(ns / 1'000'000'000u),
                  static_cast<unsigned long long>(ns % 1'000'000'000u));
    EXPECT_EQ(time, expected);
    EXPECT_EQ(length, std::to_string(r.data.size()));
    // Events sit on an interface of their own, apart from the line's data, and carry their text as
    // the packet comment too.
    if (r.kind == Kind::Event) {
      EXPECT_EQ(interface, "1");
      EXPECT_EQ(comment, r.data);
    } else {
      EXPECT_EQ(interface, "0");
      EXPECT_EQ(direction, r.kind == Kind::Received ? "0x00000001" : "0x00000002");  // in, out
    }
  }
}

TEST_F(RecordingTest, RotationKeepsExactlyTheFilesAskedForEachWithinTheLimit) {
  // A file left from before has the same name as the new recording. Its text must not turn up in
  // the files kept, each of which has to read as a recording.
  dir_.Write("session.pcapng", "an earlier recording");
  // At most 8192 bytes for each file and three files in all, the current one included.
  const TRotation rotation{8192, 3};
  const std::string header = FileHeaderBlocks("a test");
  std::string all;
  {
    TCaptureFile file(path_, rotation, header);
    for (int i = 0; i < 1000; ++i) {
      // The number in each chunk makes a lost, repeated or misplaced one visible in the joined
      // text.
      const std::string chunk = "reading " + std::to_string(i) + "\r\n";
      std::string block;
      AppendPacket(block, kLineInterface, 1000u + static_cast<unsigned>(i), TDirection::Received,
                   chunk);
      file.Write(block);
      all += chunk;
    }
  }
  std::string kept;
  // The test comes before the decrement, so the body sees ages 2, 1 and 0. That is oldest first,
  // which puts the chunks in kept in the order they were written.
  for (unsigned age = 3; age-- > 0;) {
    const std::string name = TCaptureFile::NameOf(path_, age);
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(name));
    EXPECT_LE(std::filesystem::file_size(name), rotation.limitBytes);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The owner alone may read and write a recording, and this holds for the rotated files as
    // well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::vector<TCaptureRecord> records = ReadCapture(name);
    EXPECT_FALSE(records.empty());
    kept += Joined(records, Kind::Received);
    // tshark opens each file on its own.
    EXPECT_EQ(OutputLines("tshark -r '" + name + "' 2>/dev/null").size(), records.size());
  }
  EXPECT_FALSE(std::filesystem::exists(TCaptureFile::NameOf(path_, 3)));
  // Counting the whole folder also finds files left under names that NameOf would not give.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            3);
  // The files kept hold the latest chunks, none lost between them.
  ASSERT_LT(kept.size(), all.size());
  // What is kept has to be an unbroken tail of what was written. The check above makes sure that
  // rotation really dropped something, as otherwise this would compare the whole with itself.
  EXPECT_EQ(kept, all.substr(all.size() - kept.size()));
  // The number goes after the whole name, so a dot in a folder's name is not taken for the start
  // of an extension.
  EXPECT_EQ(TCaptureFile::NameOf("/a.b/c", 2), "/a.b/c.2");
}

// The first error event, a failure when there is none.
TRecordingEvents::TEvent FirstError(const TRecordingEvents& events) {
  for (const TRecordingEvents::TEvent& e : events.Events()) {
    if (e.kind == TRecordingEvents::TEvent::Error) {
      return e;
    }
  }
  ADD_FAILURE() << "no error event";
  // ASSERT cannot be used where a value is returned, so an empty error event lets the caller
  // finish its checks after the failure is noted.
  TRecordingEvents::TEvent none{};
  none.kind = TRecordingEvents::TEvent::Error;
  return none;
}

// Settings that record to a named pipe made at `pipe`.
TSettings RecordingToANewPipe(const TPty& pty, const std::string& pipe) {
  // mkfifo fails if the name is taken, so the caller has to pass a name not yet used in its
  // folder.
  EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TSettings settings = test::SerialSettings(pty.SlavePath());
  settings.capture = true;
  settings.capturePath = pipe;
  return settings;
}

// The pipe's read end, opened before a writer comes (a plain open would wait for one).
TFd PipeReader(const std::string& pipe) {
  // O_NONBLOCK stays set on the descriptor after the open; a caller that wants its reads to wait
  // has to clear it.
  return TFd(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// Until a writer comes, a pipe reads as ended: this waits for its first bytes instead.
void WaitForTheFirstBytes(const TFd& reading) {
  // The five seconds bound the wait, so a recording that never begins does not hold the calling
  // thread here for good.
  pollfd first{reading.Get(), POLLIN, 0};
  ::poll(&first, 1, 5000);
}

// The line goes on when the recording fails: all bytes arrive, the connection stays open,
// and one error says why.
void ExpectOneErrorAndTheLineUp(TPty& pty, const TSettings& settings, int err) {
  // Has its own events, so the counts at the end speak of this connection alone.
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(settings);
  // Eight blocks of 64 KiB make 512 KiB, well past the 128 KiB that the file size test allows.
  const std::string block(64 * 1024, 'x');
  std::string got;
  for (int i = 0; i < 8; ++i) {
    pty.Send(block);
    // A Read may give less than a block, so the total decides: 65536 bytes after the first round,
    // 131072 after the second. The line is drained before the next block is sent.
    while (got.size() < block.size() * static_cast<std::size_t>(i + 1)) {
      std::string more = connection.Read(static_cast<LONG>(block.size()), 2000);
      ASSERT_FALSE(more.empty());
      got += more;
    }
    std::this_thread::sleep_for(30ms);  // lets the writer take each block on its own
  }
  // The error may arrive after the last byte has been read, so it is waited for and not just
  // looked up.
  ASSERT_TRUE(events.WaitFor([](const auto& e) {
    return !e.empty() && e.back().kind == TRecordingEvents::TEvent::Error;
  }));
  // Leaves time for a second error to show up, without which the count of one below would prove
  // little.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.Write(4, 1000, "ok\r\n"), 4);
  EXPECT_EQ(pty.Receive(4), "ok\r\n");
  connection.Close();
  EXPECT_EQ(events.Count(TRecordingEvents::TEvent::Error), 1);
  // The connection must not report having closed by itself; the Close called above is no such
  // event.
  EXPECT_EQ(events.Count(TRecordingEvents::TEvent::Close), 0);
  const TRecordingEvents::TEvent error = FirstError(events);
  EXPECT_EQ(error.code, ErrorCode(TErrorKind::Capture, err)) << error.text;
  EXPECT_NE(error.text.find("Recording has stopped; the connection goes on"), std::string::npos)
      << error.text;
  // The failed recording leaves no trace in the status, which goes from opened to closed as on any
  // other connection.
  EXPECT_EQ(events.StatusCodes(), (std::vector<LONG>{stOpened, stClosed}));
}

// Runs in a child process, since the limit applies to the whole process. Beyond it the kernel
// sends SIGXFSZ, which ends a program by default, and write reports EFBIG only if that signal is
// ignored, blocked or caught. Exit code 0 therefore also shows that the signal did not end the
// program.
[[noreturn]] void RecordUnderAFileSizeLimit(TPty& pty, const TSettings& settings) {
  rlimit limit{};
  limit.rlim_cur = 128 * 1024;
  limit.rlim_max = RLIM_INFINITY;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    // A code of its own tells a limit that could not be set from a failed expectation, which exits
    // with 1.
    std::exit(2);
  }
  ExpectOneErrorAndTheLineUp(pty, settings, EFBIG);
  // The parent sees only the exit code, so failures noted in this process have to be turned into
  // one.
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(RecordingTest, AFullDiskStopsTheRecordingWithOneErrorAndNotTheLine) {
  TSettings settings = test::SerialSettings(pty_.SlavePath());
  settings.capture = true;
  // Writes to this Linux device fail with ENOSPC, which gives a full disk without filling one.
  settings.capturePath = "/dev/full";
  ExpectOneErrorAndTheLineUp(pty_, settings, ENOSPC);
}

TEST_F(RecordingTest, AFileSizeLimitStopsTheRecordingWithOneErrorAndNotTheLine) {
  TSettings settings = test::SerialSettings(pty_.SlavePath());
  settings.capture = true;
  settings.capturePath = path_;
  // In a child, whose limit ends with it.
  EXPECT_EXIT(RecordUnderAFileSizeLimit(pty_, settings), ::testing::ExitedWithCode(0), "");
}

// A pipe, as a live viewer reads from, takes the whole recording while a program reads it.
// With no program reading yet, the recording stops with one error at once, and the line and
// its Close are not held up waiting for a reader.
TEST_F(RecordingTest, APipeTakesTheRecordingWhileReadAndNoReaderIsOneErrorNotAWait) {
  const std::string pipe = dir_.Path() + "/live";
  const TSettings settings = RecordingToANewPipe(pty_, pipe);
  {
    // Local events take the error expected here, so events_ stays empty for the second half, which
    // must end without one.
    TRecordingEvents events;
    TConnection connection(events);
    connection.Open(settings);
    ASSERT_TRUE(events.WaitFor([](const auto& e) {
      return !e.empty() && e.back().kind == TRecordingEvents::TEvent::Error;
    }));
    EXPECT_NE(events.Events().back().text.find("no program reads from the pipe"), std::string::npos)
        << events.Events().back().text;
    EXPECT_TRUE(connection.IsOpen());
    connection.Close();
  }

  // The reader is there before the recording starts.
  TFd reading = PipeReader(pipe);
  ASSERT_TRUE(reading.Valid());
  // Clears O_NONBLOCK now that the open has returned. Otherwise a read finding the pipe empty for
  // a moment would fail with EAGAIN, and the loop below would take that for the end.
  ASSERT_EQ(::fcntl(reading.Get(), F_SETFL, 0), 0);
  std::string copied;
  // Reading has to go on alongside the conversation, because a pipe holds little and is read here
  // more slowly than it may be filled.
  std::thread reader([&] {
    WaitForTheFirstBytes(reading);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(reading.Get(), chunk, sizeof chunk)) > 0) {
      copied.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(1ms);  // a viewer slower than the line
    }
  });
  {
    TConnection connection(events_);
    connection.Open(settings);
    Converse(connection, 20);
    connection.Close();  // the end of the recording is the end of the pipe
  }
  // The thread ends when read gives 0, after the recording's end has been closed. Only then may
  // copied be used here, as the thread appends to it without a lock.
  reader.join();
  EXPECT_EQ(events_.Count(TRecordingEvents::TEvent::Error), 0);
  { std::ofstream(path_, std::ios::binary) << copied; }
  // ReadCapture takes a path, so the bytes from the pipe were first put into an ordinary file,
  // closed by the inner block.
  const std::vector<TCaptureRecord> records = ReadCapture(path_);
  EXPECT_EQ(Joined(records, Kind::Sent), sent_);
  EXPECT_EQ(Joined(records, Kind::Received), received_);
  EXPECT_EQ(Events(records), (std::vector<std::string>{"open", "close"}));
}

// A reader that goes away mid-recording costs the recording (EPIPE), not the program
// (SIGPIPE); one that stops reading but keeps the pipe open holds Close no longer than the
// last wait.
TEST_F(RecordingTest, APipeWhoseReaderGoesOrStopsEndsTheRecordingNotTheLineNorClose) {
  const std::string pipe = dir_.Path() + "/live";
  const TSettings settings = RecordingToANewPipe(pty_, pipe);
  {
    TFd reading = PipeReader(pipe);
    ASSERT_TRUE(reading.Valid());
    std::thread leaves([&] {  // reads the header, then goes
      WaitForTheFirstBytes(reading);
      char chunk[64];
      (void)::read(reading.Get(), chunk, sizeof chunk);
      // Closes the only read end while the recording still has data to write, so a later write
      // fails with EPIPE.
      reading.Reset();
    });
    ExpectOneErrorAndTheLineUp(pty_, settings, EPIPE);
    // The thread uses reading by reference, so it has to end before the block does. A failed
    // ASSERT in the helper returns only from the helper, so the join is still reached.
    leaves.join();
  }

  // The open read end makes the recording start, so the error below comes from a reader that
  // stopped and not from a missing one.
  const TFd stalled = PipeReader(pipe);  // never read
  ASSERT_TRUE(stalled.Valid());
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(settings);
  pty_.Send(std::string(512 * 1024, 'x'));  // far more than the pipe holds
  std::string got;
  // All 512 KiB have to come through the line although the recording can no longer empty its data
  // into the pipe.
  while (got.size() < 512 * 1024) {
    const std::string more = connection.Read(64 * 1024, 2000);
    ASSERT_FALSE(more.empty());
    got += more;
  }
  const auto start = Clock::now();
  connection.Close();
  // The wait for the stalled reader is bounded by kLastWait; the two seconds on top are slack for
  // a busy machine.
  EXPECT_LT(Clock::now() - start, TCaptureFile::kLastWait + 2s);
  ASSERT_EQ(events.Count(TRecordingEvents::TEvent::Error), 1);
  const TRecordingEvents::TEvent error = FirstError(events);
  EXPECT_NE(error.text.find("stopped reading"), std::string::npos) << error.text;
}

TEST_F(RecordingTest, TheVariableAsksForARecordingAndABadLimitIsRefusedByName) {
  TSettings settings = test::SerialSettings(pty_.SlavePath());
  {
    // The settings themselves ask for no recording, so the variable alone turns it on and names
    // the file.
    TScopedEnv capture("VORNIC_CAPTURE", path_);
    TConnection connection(events_);
    connection.Open(settings);
    Converse(connection, 2);
    connection.Close();
  }
  EXPECT_EQ(Joined(ReadCapture(path_), Kind::Sent), sent_);

  TScopedEnv capture("VORNIC_CAPTURE", dir_.Path() + "/other.pcapng");
  // A value with an unknown unit costs the recording but not the connection: it opens, one error
  // quotes the variable with its value, and no file is made.
  TScopedEnv limit("VORNIC_CAPTURE_LIMIT", "12q");
  TRecordingEvents events;
  TConnection connection(events);
  connection.Open(settings);
  EXPECT_TRUE(connection.IsOpen());
  connection.Close();
  ASSERT_EQ(events.Count(TRecordingEvents::TEvent::Error), 1);
  EXPECT_NE(events.Events()[1].text.find("VORNIC_CAPTURE_LIMIT=12q"), std::string::npos)
      << events.Events()[1].text;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/other.pcapng"));
}

TEST(CaptureSettingsTest, ARotationVariableIsTakenOnlyAsTheSizeItSaysWithAShortTextElse) {
  struct TCase {
    const char* variable;
    std::string value;
    std::uint64_t limit;  // taken as this (0: refused)
    unsigned files;
  };
  // Far too long to be repeated in a message, which the length check on the error text relies on.
  const std::string huge(100'000, '7');
  // The largest size taken is 2^33 - 1 times 2^30, just below 2^63, while 18446744073709551616 is
  // 2^64, one more than 64 bits hold. 4294967297 is 2^32 + 1, which must not be cut down to 1
  // file. Where one variable is set, the other value keeps its default: 4 files, or 64 MiB.
  const TCase cases[] = {
      {"VORNIC_CAPTURE_LIMIT", "512k", 512ull << 10, 4},
      {"VORNIC_CAPTURE_LIMIT", "8589934591G", 8589934591ull << 30, 4},
      // 2^34 G and one more: 2^64 + 1 GiB, which must not come out as 1 GiB.
      {"VORNIC_CAPTURE_LIMIT", "17179869185G", 0, 0},
      {"VORNIC_CAPTURE_LIMIT", "18446744073709551616", 0, 0},
      {"VORNIC_CAPTURE_LIMIT", huge, 0, 0},
      {"VORNIC_CAPTURE_LIMIT", "64M\n\x1b[2J", 0, 0},
      {"VORNIC_CAPTURE_FILES", "1000", 64ull << 20, 1000},
      {"VORNIC_CAPTURE_FILES", "4294967297", 0, 0},
      {"VORNIC_CAPTURE_FILES", huge, 0, 0},
  };
  TSettings settings;
  settings.capture = true;
  settings.capturePath = "/tmp/session.pcapng";
  for (const TCase& c : cases) {
    // Shortens the value so that the 100,000 digits do not flood the output of a failed case.
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value.substr(0, 30));
    TScopedEnv variable(c.variable, c.value);
    if (c.limit != 0) {
      const TCaptureSettings taken = CaptureSettingsOf(settings);
      EXPECT_EQ(taken.rotation.limitBytes, c.limit);
      EXPECT_EQ(taken.rotation.files, c.files);
      continue;
    }
    try {
      CaptureSettingsOf(settings);
      // Reached only if the bad value was accepted without an exception.
      ADD_FAILURE() << "taken";
    } catch (const TConnectorError& e) {
      const std::string text = ErrorText(e.Kind(), e.Errno(), e.Subject(), e.Detail());
      EXPECT_NE(text.find(c.variable), std::string::npos) << text;
      EXPECT_LT(text.size(), 400u) << text;
      // The value with a line break and an escape sequence must not reach the text raw, where it
      // could break up a log or act on a terminal.
      EXPECT_EQ(text.find_first_of("\n\x1b"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace connector
