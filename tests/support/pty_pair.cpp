/*
 * Opens a pty that is raw from the start and hands both descriptors to the TFd members, or throws
 * with the reason from errno.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TPtyPair::TPtyPair() {
  int m = -1;
  int s = -1;
  char name[128] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (::openpty(&m, &s, name, &raw, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  master.Reset(m);
  slave.Reset(s);
  path = name;
  ::fcntl(m, F_SETFD, FD_CLOEXEC);
  ::fcntl(s, F_SETFD, FD_CLOEXEC);
}
