#include "link/line_io.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "link/modem_wake.h"

namespace connector {

namespace {

class TSystemLineIo final : public ILineIo {
 public:
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  ssize_t Send(int fd, const void* data, std::size_t size) override {
    return ::send(fd, data, size, MSG_NOSIGNAL);
  }
  int GetModemLines(int fd, int* lines) override { return ::ioctl(fd, TIOCMGET, lines); }
  int SetModemLines(int fd, int lines, bool on) override {
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines);
  }
  int WaitModemChange(int fd, int mask) override {
    if (!ModemWakeSignalReady()) {
      errno = ENOTSUP;
      return -1;
    }
    return ::ioctl(fd, TIOCMIWAIT, mask);
  }
  void InterruptWait(pthread_t thread) override {
    if (ModemWakeSignalReady()) {
      pthread_kill(thread, ModemWakeSignal());
    }
  }
  int GetLineCounts(int fd, serial_icounter_struct* counts) override {
    return ::ioctl(fd, TIOCGICOUNT, counts);
  }
  int SendBreak(int fd, int durationMs) override {
    if (::ioctl(fd, TIOCSBRK) != 0) {
      return -1;
    }
    timespec pause{durationMs / 1000, static_cast<long>(durationMs % 1000) * 1'000'000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    return ::ioctl(fd, TIOCCBRK);
  }
};

}  // namespace

ILineIo& SystemLineIo() {
  static TSystemLineIo io;
  return io;
}

}  // namespace connector
