// What a serial port was when it was opened, so that a name that comes back after a loss is
// opened again only when it leads to the same device. A device's name says little by
// itself: a pty's number goes to the next program that asks for a pty, and /dev/ttyUSB0 to
// whichever adapter is plugged in first.
//
// - A USB adapter is the same when sysfs gives the same maker, product, interface and
//   serial number (without a serial number: the same USB port).
// - A pty is the same only when it is reached through a symbolic link that was made again
//   (or now points elsewhere): its own line is gone with the program on its other end, so a
//   pty named by its node cannot come back.
// - Any other device (a built-in port) is known by its name alone.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace connector {

struct TIdentityRoots {
  std::string sysDevChar = "/sys/dev/char";  // where the major:minor links of sysfs are
};

// A symbolic link the name went through, as it was.
struct TLinkStamp {
  std::string path;
  ino_t inode = 0;
  timespec changed{};
  bool operator==(const TLinkStamp& other) const;
};

struct TDeviceIdentity {
  std::vector<TLinkStamp> way;  // the links from the name to the node, in order
  std::string node;             // the device node the name led to
  bool pty = false;
  std::string usb;  // the adapter as sysfs knows it; empty for a device that is not USB
};

// What `path` leads to now. A path that does not exist gives an identity with no node.
TDeviceIdentity IdentifyDevice(const std::string& path, const TIdentityRoots& roots = {});
// Whether a name that led to `opened` may be opened again now that it leads to `now`.
bool SameDevice(const TDeviceIdentity& opened, const TDeviceIdentity& now);
// Whether anything can ever lead to the same device again: not for a pty named by its node.
bool CanComeBack(const TDeviceIdentity& opened);

}  // namespace connector
