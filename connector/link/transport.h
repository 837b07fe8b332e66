// One link of a connection, whatever carries it: a serial port, a TCP client's connection,
// the peer of a TCP server. The connection's I/O thread waits on the link's descriptor,
// reads what it gives, and after a loss asks it to come back; the owner thread writes and
// works the line through it. Nothing above this interface knows which kind of link it holds.
//
// Threads: the I/O thread calls IsUp, Fd, Read, HangUp, Drop, LinkWait and Reestablish.
// The owner thread calls Write and the line operations, only while the link is up, and
// never at the same time as Drop or Reestablish (the connection holds a lock for that).
// Read may run while the owner writes: a transport whose read path also sends (answers of
// a protocol of its own) serialises its sends itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/types.h"
#include "link/line_io.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {

// What a link reports by itself besides its data, as status codes (modem lines that
// changed). A serial port's watcher thread calls it; a link that carries such news in its
// data stream calls it from Read, on the I/O thread. Never called with a lock of the
// transport held that Drop would need.
class ITransportEvents {
 public:
  virtual void OnLineStatus(std::vector<LONG> codes) = 0;

 protected:
  ~ITransportEvents() = default;
};

// What one Read gave.
struct TReadResult {
  std::size_t bytes = 0;                // data placed at the start of the buffer
  std::optional<TConnectorError> lost;  // set when the link is gone
};

// What the I/O thread waits for while the link is down, before it calls Reestablish.
struct TLinkWait {
  int fd = -1;  // a descriptor to poll, or -1
  short events = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;  // none: the descriptor alone
};

class ITransport {
 public:
  virtual ~ITransport() = default;

  // The device or address for texts: "/dev/ttyUSB0", "COM1 (/dev/ttyS0)", "127.0.0.1:5000".
  // It may change when the link comes back (a mapping that names another path now).
  virtual std::string Subject() const = 0;
  // The local port of a server; -1 for other links.
  virtual int LocalPort() const = 0;

  // True while data can flow. A server is open but not up until a peer comes.
  virtual bool IsUp() const = 0;
  // The descriptor to poll while up.
  virtual int Fd() const = 0;
  // True while data wait in the transport itself (taken off the line with the link's own
  // signalling before it was up), so that Read gives them without waiting for Fd().
  virtual bool HasBufferedInput() const { return false; }
  // Reads up to size bytes once poll reported `revents` for Fd(). A read that yields no
  // data (nothing there any more, or bytes that only carried the link's own signalling) is
  // no loss; the transport decides from what the line reports whether the link is gone.
  // When poll reports Fd() ready, Read consumes something or reports the loss.
  virtual TReadResult Read(char* into, std::size_t size, short revents) = 0;
  // Poll reported POLLHUP, POLLERR or POLLNVAL while no input was asked for (the receiver
  // is full): the loss to report.
  virtual TConnectorError HangUp(short revents) = 0;
  // Lets go of a lost link (the device, the peer's socket) and keeps what waits for the next
  // one (a server's listening socket).
  virtual void Drop() = 0;
  // While down: what to wait for before the next attempt.
  virtual TLinkWait LinkWait() = 0;
  // Whether a link lost soon after it came up waits longer before each next attempt (a
  // device or server that fails right after each open). A server's peer that leaves at once
  // is no fault of the server's: the next peer is taken at once.
  virtual bool HoldsOffQuickLosses() const { return true; }
  // False when the lost link cannot come back (a pty named by its node, whose line went
  // with the program on its other end): its loss and a write that meets it say so.
  virtual bool CanComeBack() const { return true; }
  // One attempt to bring the link up, with the settings it was opened with (DTR and RTS as
  // last set). True when it is up; a failed attempt is no error, the link waits again.
  virtual bool Reestablish() = 0;

  // Like write(2): how many bytes of data were taken, or -1 and errno (EAGAIN: poll Fd()
  // for POLLOUT). Throws TConnectorError when there is nobody to write to.
  virtual ssize_t Write(const char* data, std::size_t size) = 0;
  // The line operations. A link without modem lines throws NotSerial or NoModemLines.
  virtual LONG ModemStatus() = 0;  // VornicModemLine bits
  virtual void SetDtr(bool on) = 0;
  virtual void SetRts(bool on) = 0;
  virtual void SendBreak(LONG durationMs) = 0;
  // Discards what the line received and nobody read yet.
  virtual void Purge() = 0;
};

// The link the settings ask for, open. Throws TConnectorError and leaves nothing open.
std::unique_ptr<ITransport> OpenTransport(const TSettings& settings, ILineIo& io,
                                          ITransportEvents& events);

// The device or address the settings name, for texts while no link is open.
std::string SubjectOf(const TSettings& settings);
// A device for texts: its name as the settings give it, with what the name led to when that
// is something else ("COM1 (/dev/ttyS0)").
std::string DeviceSubject(const std::string& name, const std::string& target);

}  // namespace connector
