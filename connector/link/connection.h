// One connection of the control, in plain C++: it opens the configured link (see
// transport.h), runs the I/O thread that receives, and offers Read, Write and listening with
// framing. The component object wraps it; nothing here knows about COM, nor which kind of
// link it holds.
//
// Open opens the link on the owner thread; the I/O thread then reads until the link is
// lost, waits for it to come back and reads again, until Close (or the loss, when
// reconnecting is off).
//
// Threads: every public member is called from one owner thread. Events come from the I/O
// thread, from the link's own reports (a serial port's modem-line watcher) or (for the last
// frame and the status of a call) from the owner thread inside the call; they are raised
// one at a time, in order, while an internal lock is held, so a sink must only hand them on
// (post them) and never call back in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/recorder.h"
#include "com/types.h"
#include "keystrokes/keystrokes.h"
#include "link/framer.h"
#include "link/line_io.h"
#include "link/receive_buffer.h"
#include "link/transport.h"
#include "posix/fd.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {

class IConnectionEvents {
 public:
  // A frame received while listening; the view is valid only during the call.
  virtual void OnData(std::string_view frame) = 0;
  virtual void OnStatus(std::vector<LONG> codes) = 0;
  // An error that no call returns: the line went away, or keystrokes cannot be typed.
  virtual void OnError(const TConnectorError& error) = 0;
  // The connection ended without Close: the device went away or the peer closed, and
  // reconnecting is off.
  virtual void OnClose() = 0;
  // Whether more frames are welcome. While not, the I/O thread reads nothing (the kernel
  // holds the sender back) until ResumeReading.
  virtual bool HasRoom() { return true; }
  // Bracket the events raised for one read, which the sink may take in one go.
  virtual void BeginRead() {}
  virtual void EndRead() {}

 protected:
  ~IConnectionEvents() = default;
};

struct TConnectionOptions {
  std::size_t bufferCapacity = 1 << 20;
  ILineIo* io = nullptr;  // null: the system calls
  // The keyboard device for SendKeyStrokes; empty: KeyboardDevicePath().
  std::string keyboardPath;
};

class TConnection final : private ITransportEvents {
 public:
  explicit TConnection(IConnectionEvents& events, TConnectionOptions options = {});
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();

  // Opens what the settings name; raises Opened (and, for a link that is not up yet,
  // WaitingForPeer). AlreadyOpen while open. Throws TConnectorError and leaves nothing open
  // on failure.
  void Open(const TSettings& settings);
  // Stops the I/O thread, delivers the frame that was waiting, raises Closed and releases
  // the link. Succeeds while closed, and raises nothing again after the line went away.
  void Close();
  // True from Open until Close or until the line goes away for good. While the connection
  // waits for a lost link to come back it is open.
  bool IsOpen() const;

  // Up to count bytes: returns as soon as count are there, or what arrived when the
  // time-out ends or the link is lost. While the link is down and nothing is buffered it
  // fails at once (LinkDown), as Write and the line operations do.
  std::string Read(LONG count, LONG timeoutMs);
  // Sends the first count bytes within the time-out; returns how many went.
  LONG Write(LONG count, LONG timeoutMs, std::string_view bytes);

  void StartListen(const TSettings& settings);
  void StopListen();
  bool IsListening() const;
  // The events sink has room again (see IConnectionEvents::HasRoom). Any thread.
  void ResumeReading() { Wake(); }

  void ClearBuffers();
  std::size_t BytesAvailable() const;

  // VornicModemLine bits. Serial lines with modem control only.
  LONG ModemStatus();
  void SetDtr(bool on);
  void SetRts(bool on);
  void SendBreak(LONG durationMs);

  // The device or address of the open connection ("/dev/ttyUSB0", "COM1 (/dev/ttyS0)",
  // "host:port"); empty while closed.
  std::string Subject() const;
  // The local port of a server, -1 for other connections.
  int ServerPort() const;

 private:
  using Clock = std::chrono::steady_clock;

  // The I/O thread.
  void IoLoop();
  bool Idle(Clock::time_point until);
  bool WaitForLink(bool afterLoss);
  std::optional<TConnectorError> ReadUntilLost(std::string& chunk);
  bool Lose(const TConnectorError& loss);
  void EndLink(const TConnectorError& loss);
  void EndLinkLocked(const TConnectorError& loss);
  void ExpireFrame(std::optional<Clock::time_point> deadline);
  void OnLineStatus(std::vector<LONG> codes) override;
  void ReportLinesLocked(std::vector<LONG> codes);

  // Recording, when the settings or VORNIC_CAPTURE ask for it (see capture/).
  void StartRecordingLocked(const TSettings& settings);
  void Record(std::string_view event) {
    if (recorder_) {
      recorder_->Event(event);
    }
  }

  void HandleBytesLocked(std::string_view bytes, Clock::time_point now);
  void HandOverLocked(std::string_view frame);
  bool WantsInputLocked() const { return framer_ ? events_.HasRoom() : !buffer_.Full(); }
  std::string TakeWaitingFrameLocked(std::vector<LONG>* codes);

  // Waits a little for bytes without sleeping; true when some came.
  bool SpinForInputLocked(std::unique_lock<std::mutex>& lock, Clock::time_point deadline);
  void StopThread();
  void Release();
  void Wake();
  void RequireOpen() const;
  void ThrowIfLostLocked() const;
  void ThrowIfDownLocked() const;
  TConnectorError WriteError(const ITransport& link, int err, const std::string& subject,
                             const std::string& done);
  // Runs f on the transport for the owner, with the I/O thread kept from changing the link.
  template <class F>
  auto WithLink(F&& f);

  IConnectionEvents& events_;
  TConnectionOptions options_;
  ILineIo& io_;

  // Owned by the owner thread; the I/O thread uses the transport while it runs.
  bool open_ = false;  // from Open to Close, also after the line went away
  std::unique_ptr<ITransport> transport_;
  TFd wake_;
  std::thread ioThread_;
  int serverPort_ = -1;

  // Owned by the I/O thread.
  Clock::time_point upSince_{};
  Clock::duration holdOff_{};

  // Held while the owner uses the transport, and by the I/O thread while it drops or
  // re-establishes the link. Taken before mutex_, never while holding it.
  std::mutex lineMutex_;

  // Shared with the threads, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Counts the reads that put bytes into buffer_, for a Read that looks for them busily.
  std::atomic<std::uint64_t> arrivals_{0};
  TReceiveBuffer buffer_;
  std::string subject_;
  bool stop_ = false;
  bool reconnect_ = true;
  bool waiting_ = false;    // the link was lost and the connection waits for it
  bool announced_ = false;  // Opened was raised: the link's own reports may follow
  bool opening_ = false;    // Open is under way: the link's reports wait in earlyLines_
  std::vector<LONG> earlyLines_;
  std::optional<TConnectorError> lossError_;  // the link was lost for good
  // While waiting: the loss of a link that cannot come back, which calls report.
  std::optional<TConnectorError> goneForGood_;
  std::optional<TFramer> framer_;  // set while listening
  std::unique_ptr<IKeyboard> keyboard_;
  // Set in Open before the I/O thread starts and reset in Release after it ended; takes
  // its own lock.
  std::unique_ptr<TRecorder> recorder_;
};

}  // namespace connector
