// One connection of the control, in plain C++: it opens the configured device or socket,
// runs the I/O thread that receives, and offers Read, Write and listening with framing.
// The component object wraps it; nothing here knows about COM.
//
// Threads: every public member is called from one owner thread. Events come from the I/O
// thread, the modem-line watcher or (for the last frame and the status of a call) from the
// owner thread inside the call; they are raised one at a time, in order, while an internal
// lock is held, so a sink must only hand them on (post them) and never call back in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/types.h"
#include "error.h"
#include "fd.h"
#include "framer.h"
#include "keystrokes.h"
#include "line_io.h"
#include "serial_port.h"
#include "settings.h"

namespace connector {

class IConnectionEvents {
 public:
  // A frame received while listening.
  virtual void OnData(std::string bytes) = 0;
  virtual void OnStatus(std::vector<LONG> codes) = 0;
  // An error that no call returns: the line went away, or keystrokes cannot be typed.
  virtual void OnError(const TConnectorError& error) = 0;
  // The connection ended without Close: the device went away or the peer closed.
  virtual void OnClose() = 0;

 protected:
  ~IConnectionEvents() = default;
};

struct TConnectionOptions {
  std::size_t bufferCapacity = 1 << 20;
  ILineIo* io = nullptr;  // null: the system calls
  // The keyboard device for SendKeyStrokes; empty: KeyboardDevicePath().
  std::string keyboardPath;
};

class TConnection {
 public:
  explicit TConnection(IConnectionEvents& events, TConnectionOptions options = {});
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();

  // Opens what the settings name; raises Opened (and, for a server, WaitingForPeer).
  // AlreadyOpen while open. Throws TConnectorError and leaves nothing open on failure.
  void Open(const TSettings& settings);
  // Stops the threads, delivers the frame that was waiting, raises Closed and releases the
  // device. Succeeds while closed, and raises nothing again after the line went away.
  void Close();
  // True from Open until Close or until the line goes away.
  bool IsOpen() const;
  // True while the connection object holds a line, also after it went away until Close.
  bool HoldsLine() const { return open_; }

  // Up to count bytes: returns as soon as count are there, or what arrived when the
  // time-out ends.
  std::string Read(LONG count, LONG timeoutMs);
  // Sends the first count bytes within the time-out; returns how many went.
  LONG Write(LONG count, LONG timeoutMs, std::string_view bytes);

  void StartListen(const TSettings& settings);
  void StopListen();
  bool IsListening() const;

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

  // The device or address the settings name, for texts while no connection is open.
  static std::string SubjectOf(const TSettings& settings);
  // How long a TCP client may take to connect: Timeout when it is finite and positive,
  // else 10 s.
  static int ConnectTimeoutMs(const TSettings& settings);

 private:
  using Clock = std::chrono::steady_clock;

  void IoLoop();
  void ModemLoop(int initialLines);
  void Lose(TConnectorError error, bool peer);
  void HandleBytesLocked(std::string_view bytes, Clock::time_point now);
  void DeliverLocked(std::string frame);
  void StopThreads();
  void Release();
  void Wake();
  void RequireOpen() const;
  bool IsLost() const;
  void ThrowIfLost() const;
  void RequireSerialWithModem(const char* operation) const;
  int DataFd() const;
  std::size_t BufferedLocked() const { return buffer_.size() - head_; }

  IConnectionEvents& events_;
  TConnectionOptions options_;
  ILineIo& io_;

  // Owned by the owner thread.
  bool open_ = false;  // from Open to Close, also after the line went away
  LONG ioType_ = 0;
  std::string subject_;
  std::optional<TSerialPort> serial_;
  TFd socket_;    // the client's connection, or the server's peer once it came
  TFd listener_;  // the server's listening socket until the peer came
  TFd wake_;
  std::thread ioThread_;
  std::thread modemThread_;
  int serverPort_ = -1;

  // Shared with the threads, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::size_t head_ = 0;
  bool overflowReported_ = false;
  bool stop_ = false;
  bool lost_ = false;
  std::optional<TConnectorError> lossError_;
  bool hasPeer_ = false;
  std::optional<TFramer> framer_;  // set while listening
  std::unique_ptr<TVirtualKeyboard> keyboard_;
  std::atomic<bool> modemStop_{false};
  bool modemExited_ = false;
};

}  // namespace connector
