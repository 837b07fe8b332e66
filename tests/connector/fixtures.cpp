/*
 * Plays the far end of the connector's line and measures what the process uses or leaves open.
 * Bytes pass through a pty master or loopback sockets, and the reading helpers share one deadline
 * over all their rounds. TRecordingEvents keeps events under a mutex and wakes waiters that judge
 * the whole list, so an event that came before the wait counts too. TScriptedLineIo uses up at
 * most one scripted step per read or write, so steps must be queued before the call they are meant
 * for. Its modem lines live in memory, where a generation counter tells the modem wait about input
 * changes.
 */
#include "fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "com/text.h"
#include "link/poll_timeout.h"

namespace connector::test {

namespace {

// Takes the reason from errno, so it must be called before anything else can overwrite it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

using Clock = std::chrono::steady_clock;

}  // namespace

// ---- TPty -------------------------------------------------------------------------------

void TPty::Send(std::string_view bytes) {
  // A write may take only part of the bytes. The rest is sent in the next round, and a write
  // interrupted by a signal is repeated unchanged.
  while (!bytes.empty()) {
    ssize_t n = ::write(Master(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("write to pty master");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The result can be shorter than count: a time-out, a hang-up or an error ends the loop and
// returns what had come by then, without throwing.
std::string TPty::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  auto deadline = Clock::now() + timeout;
  while (got.size() < count) {
    pollfd p{Master(), POLLIN, 0};
    // The wait is computed anew from the fixed deadline, so bytes that trickle in don't extend the
    // total time.
    int ready = ::poll(&p, 1, TimeoutUntil(deadline));
    if (ready <= 0) {
      break;
    }
    char buffer[4096];
    // Never asks for more than is still missing, so any surplus stays queued for the next call:
    // with count 5 and 3 bytes read, at most 2 are requested.
    ssize_t n = ::read(Master(), buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// ---- sockets ----------------------------------------------------------------------------

TLoopbackListener::TLoopbackListener(int backlog, int port) {
  fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd_.Valid()) {
    Fail("socket");
  }
  // Lets a listener bind again to a port whose earlier connections are still in TIME_WAIT, as a
  // restarted server needs.
  int one = 1;
  ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd_.Get(), backlog) != 0) {
    Fail("bind/listen");
  }
  // With port 0 the system picks one during bind, so the number has to be read back from the
  // socket.
  socklen_t len = sizeof a;
  ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

TFd TLoopbackListener::Accept(std::chrono::milliseconds timeout) {
  pollfd p{fd_.Get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
    // An empty descriptor reports the time-out, and the test decides whether that is a failure.
    return TFd();
  }
  return TFd(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

// A refused connection gives an empty descriptor and no exception, so a test can also use this to
// check that nobody listens.
TFd ConnectLoopback(int port) {
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    return TFd();
  }
  return fd;
}

TFd StartConnecting(int port) {
  // Non-blocking, so connect returns at once and the handshake goes on in the system. The result
  // is ignored on purpose, and the caller must keep the descriptor, as closing it gives the
  // attempt up.
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  (void)::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL a peer that has closed would raise SIGPIPE and end the test process;
    // this way it is an EPIPE that Fail reports.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("send");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ReceiveSome(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  auto deadline = Clock::now() + timeout;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, TimeoutUntil(deadline)) <= 0) {
      break;
    }
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
    // 0 means that the peer closed its side, so no more bytes can come and waiting on would be
    // pointless.
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// ---- TRecordingEvents -------------------------------------------------------------------

void TRecordingEvents::Add(TEvent e) {
  // Stamped before the lock is taken, so waiting for the mutex doesn't delay the time. Events from
  // different threads may therefore be stored slightly out of time order.
  e.at = Clock::now();
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(e));
  changed_.notify_all();
}

void TRecordingEvents::OnData(std::string_view bytes) {
  Add({TEvent::Data, std::string(bytes), {}, 0, {}});
}
void TRecordingEvents::OnStatus(std::vector<LONG> codes) {
  Add({TEvent::Status, {}, std::move(codes), 0, {}});
}
void TRecordingEvents::OnError(const TConnectorError& error) {
  Add({TEvent::Error, {}, {}, error.Code(), error.what()});
}
void TRecordingEvents::OnClose() {
  Add({TEvent::Close, {}, {}, 0, {}});
}

bool TRecordingEvents::WaitFor(const std::function<bool(const std::vector<TEvent>&)>& done,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tried before any waiting, and its last result is returned at the time-out. It
  // runs with mutex_ held, so it must use the list it is given: calling Events or Count from
  // inside would deadlock.
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

// Counts all data events since the start or the last Clear, not just those that arrive during the
// wait.
bool TRecordingEvents::WaitForData(std::size_t frames, std::chrono::milliseconds timeout) {
  return WaitFor(
      [frames](const std::vector<TEvent>& events) {
        std::size_t n = 0;
        for (const TEvent& e : events) {
          n += e.kind == TEvent::Data ? 1 : 0;
        }
        return n >= frames;
      },
      timeout);
}

bool TRecordingEvents::WaitForStatus(LONG code, std::chrono::milliseconds timeout) {
  return WaitFor(
      [code](const std::vector<TEvent>& events) {
        for (const TEvent& e : events) {
          // One status event can carry several codes, so each event's list is searched.
          for (LONG c : e.codes) {
            if (c == code) {
              return true;
            }
          }
        }
        return false;
      },
      timeout);
}

bool TRecordingEvents::WaitForClose(std::chrono::milliseconds timeout) {
  return WaitFor(
      [](const std::vector<TEvent>& events) {
        for (const TEvent& e : events) {
          if (e.kind == TEvent::Close) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

std::vector<TRecordingEvents::TEvent> TRecordingEvents::Events() const {
  std::lock_guard lock(mutex_);
  // Hands out a copy, so callers can go through it while new events arrive. Frames, StatusCodes
  // and Count build on it and take no lock themselves, since the mutex is not recursive.
  return events_;
}

std::vector<std::string> TRecordingEvents::Frames() const {
  std::vector<std::string> frames;
  for (const TEvent& e : Events()) {
    if (e.kind == TEvent::Data) {
      frames.push_back(e.data);
    }
  }
  return frames;
}

std::vector<LONG> TRecordingEvents::StatusCodes() const {
  std::vector<LONG> codes;
  for (const TEvent& e : Events()) {
    // Joins the codes of all events in order and drops the event boundaries: {1, 2} and {3} become
    // 1, 2, 3.
    codes.insert(codes.end(), e.codes.begin(), e.codes.end());
  }
  return codes;
}

int TRecordingEvents::Count(TEvent::Kind kind) const {
  int n = 0;
  for (const TEvent& e : Events()) {
    n += e.kind == kind ? 1 : 0;
  }
  return n;
}

void TRecordingEvents::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// ---- TScriptedLineIo --------------------------------------------------------------------

std::optional<TScriptedLineIo::TStep> TScriptedLineIo::Next(std::deque<TStep>& queue) {
  // The caller holds mutex_. An empty queue means there is no script for this call, which then
  // goes to the system unaltered.
  if (queue.empty()) {
    return std::nullopt;
  }
  TStep step = queue.front();
  queue.pop_front();
  return step;
}

ssize_t TScriptedLineIo::Read(int fd, void* buffer, std::size_t size) {
  std::optional<TStep> step;
  {
    // Held only to fetch the step. The read itself may block, and the other methods need the mutex
    // meanwhile.
    std::lock_guard lock(mutex_);
    step = Next(reads_);
  }
  ssize_t n = -1;
  int err = step ? step->err : 0;
  // A scripted errno skips the system call altogether, so input that is waiting stays there for
  // the next read.
  if (err == 0) {
    if (step && step->limit != 0) {
      size = std::min(size, step->limit);
    }
    if (step && step->flush) {
      ::tcflush(fd, TCIFLUSH);
    }
    n = ::read(fd, buffer, size);
    // Saved at once, because the locking below could change errno before the caller sees it.
    err = errno;
  }
  {
    // Counted once it returns, so that a test that waits for a read sees all it did.
    std::lock_guard lock(mutex_);
    ++reads_count_;
  }
  errno = err;
  return n;
}

ssize_t TScriptedLineIo::DoWrite(bool socket, int fd, const void* data, std::size_t size) {
  std::optional<TStep> step;
  {
    std::lock_guard lock(mutex_);
    // Counted on entry, so unlike the reads this includes a write that is still in progress, and
    // also one that a script makes fail.
    ++writes_count_;
    step = Next(writes_);
    // The lasting limit and the step's own both apply and the smaller wins: 100 bytes with a
    // lasting limit of 10 and a step limit of 4 go out as 4.
    if (writeLimit_ != 0) {
      size = std::min(size, writeLimit_);
    }
  }
  // A scripted failure ends here: nothing is written, no size is recorded and the step's callback
  // does not run.
  if (step && step->err != 0) {
    errno = step->err;
    return -1;
  }
  if (step && step->limit != 0) {
    size = std::min(size, step->limit);
  }
  ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
  const int err = errno;
  if (n > 0) {
    std::lock_guard lock(mutex_);
    writeSizes_.push_back(static_cast<std::size_t>(n));
  }
  // Runs without the mutex, so the callback may use this object. The errno of the write is
  // restored afterwards, whatever the callback did.
  if (step && step->then) {
    step->then();
  }
  errno = err;
  return n;
}

ssize_t TScriptedLineIo::Write(int fd, const void* data, std::size_t size) {
  return DoWrite(false, fd, data, size);
}
ssize_t TScriptedLineIo::Send(int fd, const void* data, std::size_t size) {
  return DoWrite(true, fd, data, size);
}

int TScriptedLineIo::GetModemLines(int, int* lines) {
  std::lock_guard lock(mutex_);
  if (!modem_) {
    errno = ENOTTY;
    return -1;
  }
  *lines = lines_;
  // The lines were handed out before this point, so a change set for after 2 reads is first seen
  // by the third. The exchange empties the optional, so the change happens once.
  if (linesAfterReads_ && --readsBeforeChange_ == 0) {
    ChangeInputs(*std::exchange(linesAfterReads_, std::nullopt));
  }
  return 0;
}

void TScriptedLineIo::ChangeInputs(int lines) {
  constexpr int kInputs = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD;
  // Only inputs that differ count as changed. Going from CTS and DTR to DSR raises the cts and dsr
  // counts by one each, and DTR stays on because outputs are masked out.
  const int changed = (lines_ ^ lines) & kInputs;
  counts_.cts += (changed & TIOCM_CTS) != 0 ? 1 : 0;
  counts_.dsr += (changed & TIOCM_DSR) != 0 ? 1 : 0;
  counts_.rng += (changed & TIOCM_RNG) != 0 ? 1 : 0;
  counts_.dcd += (changed & TIOCM_CD) != 0 ? 1 : 0;
  lines_ = (lines_ & ~kInputs) | (lines & kInputs);
  // Goes up even when no input differs, so a call with the same lines still ends a wait.
  ++generation_;
  changed_.notify_all();
}

int TScriptedLineIo::GetLineCounts(int, serial_icounter_struct* counts) {
  std::lock_guard lock(mutex_);
  if (!counted_) {
    errno = ENOTTY;
    return -1;
  }
  *counts = counts_;
  return 0;
}

int TScriptedLineIo::SetModemLines(int, int lines, bool on) {
  std::lock_guard lock(mutex_);
  if (!modem_) {
    errno = ENOTTY;
    return -1;
  }
  // Does not touch the generation, so setting outputs never wakes the modem wait.
  lines_ = on ? lines_ | lines : lines_ & ~lines;
  return 0;
}

int TScriptedLineIo::WaitModemChange(int, int) {
  std::unique_lock lock(mutex_);
  if (!modem_) {
    errno = ENOTTY;
    return -1;
  }
  // Counted under the mutex before blocking. A test that sees the number rise can change the lines
  // right away, and the wait will notice.
  ++waits_;
  if (!beforeNextWait_.empty()) {
    // Each state passes through ChangeInputs, so the counts record it: CTS going on and off again
    // adds 2 to cts though the lines end as they began.
    for (int lines : std::exchange(beforeNextWait_, {})) {
      ChangeInputs(lines);
    }
    // Marks those changes as already seen, so the wait below blocks until a further one.
    seen_ = generation_;
  }
  // A change made while the watcher was busy with the last one counts too.
  changed_.wait(lock, [&] { return generation_ != seen_ || interrupted_ || waitError_ != 0; });
  // Changes since the last wait merge into a single return. They are also used up when the wait
  // ends with an error or an interruption.
  seen_ = generation_;
  // An error comes before an interruption. If both are pending, the interruption stays set and
  // ends the next wait.
  if (waitError_ != 0) {
    errno = std::exchange(waitError_, 0);
    return -1;
  }
  if (interrupted_) {
    interrupted_ = false;
    errno = EINTR;
    return -1;
  }
  return 0;
}

void TScriptedLineIo::InterruptWait(pthread_t) {
  std::lock_guard lock(mutex_);
  // The flag stays until a wait consumes it, so an interruption sent before the wait begins is not
  // lost.
  interrupted_ = true;
  changed_.notify_all();
}

int TScriptedLineIo::SendBreak(int, int) {
  std::lock_guard lock(mutex_);
  if (!modem_) {
    errno = ENOTTY;
    return -1;
  }
  return 0;
}

void TScriptedLineIo::ScriptRead(TStep step) {
  std::lock_guard lock(mutex_);
  reads_.push_back(step);
}
void TScriptedLineIo::ScriptWrite(TStep step) {
  std::lock_guard lock(mutex_);
  writes_.push_back(step);
}
void TScriptedLineIo::LimitWrites(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  writeLimit_ = bytes;
}
void TScriptedLineIo::EnableModemLines(int initial) {
  std::lock_guard lock(mutex_);
  modem_ = true;
  // Sets the starting state directly: no change is counted and no wait is woken.
  lines_ = initial;
}
void TScriptedLineIo::SetInputLines(int lines) {
  std::lock_guard lock(mutex_);
  ChangeInputs(lines);
}
// The countdown is lowered before it is compared with 0, so reads must be at least 1.
void TScriptedLineIo::SetInputLinesAfterReads(int reads, int lines) {
  std::lock_guard lock(mutex_);
  linesAfterReads_ = lines;
  readsBeforeChange_ = reads;
}
void TScriptedLineIo::SetInputLinesBeforeNextWait(std::vector<int> states) {
  std::lock_guard lock(mutex_);
  beforeNextWait_ = std::move(states);
}
void TScriptedLineIo::EnableLineCounts() {
  std::lock_guard lock(mutex_);
  counted_ = true;
}
int TScriptedLineIo::Waits() const {
  std::lock_guard lock(mutex_);
  return waits_;
}
void TScriptedLineIo::FailModemWait(int err) {
  std::lock_guard lock(mutex_);
  waitError_ = err;
  // Also wakes a wait that is already blocked, which then fails with this errno.
  changed_.notify_all();
}
int TScriptedLineIo::OutputLines() const {
  std::lock_guard lock(mutex_);
  return lines_ & (TIOCM_DTR | TIOCM_RTS);
}
int TScriptedLineIo::Reads() const {
  std::lock_guard lock(mutex_);
  return reads_count_;
}
int TScriptedLineIo::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_count_;
}
std::vector<std::size_t> TScriptedLineIo::WriteSizes() const {
  std::lock_guard lock(mutex_);
  return writeSizes_;
}

// Sets just the type and the path; the rest of the line's parameters are the defaults of
// TSettings.
TSettings SerialSettings(const std::string& path) {
  TSettings s;
  s.ioType = 3;
  s.device = NarrowToWide(path);
  return s;
}

TSettings ClientSettings(int port) {
  TSettings s;
  s.ioType = 1;
  s.host = u"127.0.0.1";
  s.service = NarrowToWide(std::to_string(port));
  return s;
}

// Leaves the host at its default, as a server is told only where to listen.
TSettings ServerSettings(int port) {
  TSettings s;
  s.ioType = 2;
  s.service = NarrowToWide(std::to_string(port));
  return s;
}

// Adds user and system time over all threads of the process. A single value says little, so take
// one before and one after the stretch to be checked.
std::chrono::microseconds ProcessCpuTime() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto us = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return us(u.ru_utime) + us(u.ru_stime);
}

namespace {

// Uses the error_code forms, so a folder that can't be read, or an entry that vanishes meanwhile,
// ends the listing early without throwing. The folder is closed again before the caller looks at
// the entries.
std::vector<std::filesystem::path> EntriesOf(const char* folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    entries.push_back(it->path());
  }
  return entries;
}

}  // namespace

int ThreadCount() {
  // Linux keeps one entry here per thread, the main thread included.
  return static_cast<int>(EntriesOf("/proc/self/task").size());
}

std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  for (const std::filesystem::path& fd : EntriesOf("/proc/self/fd")) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(fd, ec);
    if (ec) {
      continue;  // the descriptor of the listing itself is gone by now
    }
    // A device node that went away stays the same descriptor.
    std::string name = target.string();
    // Linux adds this suffix to the link of a removed file. Cutting it off makes "/dev/pts/3
    // (deleted)" equal to "/dev/pts/3", so sets taken before and after the removal still match.
    if (const std::string gone = " (deleted)"; name.ends_with(gone)) {
      name.resize(name.size() - gone.size());
    }
    // Number and target together, so a number that was closed and reused for something else shows
    // up as a difference.
    open.insert(fd.filename().string() + " -> " + name);
  }
  return open;
}

}  // namespace connector::test
