// Arbitrary line speeds through the kernel's termios2 interface. It lives in a file of its
// own because its declarations clash with <termios.h>.
#pragma once

namespace connector::termios2 {

// Sets both directions to `baud` bits per second (BOTHER). 0 or errno.
int SetSpeed(int fd, unsigned baud);
// The speeds the driver reports back. 0 or errno.
int GetSpeed(int fd, unsigned* inputBaud, unsigned* outputBaud);

}  // namespace connector::termios2
