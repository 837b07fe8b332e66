// The system calls the I/O code makes on an open device, behind one small interface so that
// tests can feed what a pty cannot produce: modem-line changes, EINTR, EAGAIN, EIO and
// short writes. Each call behaves like the system call it stands for: -1 and errno on
// failure.
#pragma once

#include <linux/serial.h>
#include <pthread.h>
#include <sys/types.h>

#include <cstddef>

namespace connector {

class ILineIo {
 public:
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  // send() without SIGPIPE, for sockets.
  virtual ssize_t Send(int fd, const void* data, std::size_t size) = 0;
  // TIOCM_* bits of the modem-control lines.
  virtual int GetModemLines(int fd, int* lines) = 0;
  virtual int SetModemLines(int fd, int lines, bool on) = 0;
  // Blocks until one of the lines in `mask` changes (TIOCMIWAIT). InterruptWait makes a
  // wait in progress on `thread` (or the next one it starts) give up with EINTR.
  virtual int WaitModemChange(int fd, int mask) = 0;
  virtual void InterruptWait(pthread_t thread) = 0;
  // How often each input line has changed since the port was opened (TIOCGICOUNT), so that
  // a change made just before a wait began is still seen; fails where the driver keeps no
  // counts (a pty, say).
  virtual int GetLineCounts(int fd, serial_icounter_struct* counts) = 0;
  virtual int SendBreak(int fd, int durationMs) = 0;

 protected:
  ~ILineIo() = default;
};

// The real system calls.
ILineIo& SystemLineIo();

}  // namespace connector
