#include "transports/serial/termios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>

// <sys/ioctl.h> would pull in the C library's termios declarations, which clash with the
// kernel's; ioctl itself is all that is needed.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace connector::termios2 {

int SetSpeed(int fd, unsigned baud) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) {
    return errno;
  }
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &t) != 0) {
    return errno;
  }
  return 0;
}

int GetSpeed(int fd, unsigned* inputBaud, unsigned* outputBaud) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) {
    return errno;
  }
  *inputBaud = t.c_ispeed;
  *outputBaud = t.c_ospeed;
  return 0;
}

}  // namespace connector::termios2
