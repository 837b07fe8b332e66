// What to tell a user whom the system refused a device: join the group that may read and
// write it, log in again to take up a group already joined, or, when no group of the
// device would help, ask for a rule that gives the device to one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace connector {

struct TDeviceAccess {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string ownerName;
  std::string groupName;
  std::string kernelName;  // the device's own name under /dev, for a udev rule
};

struct TUserAccess {
  uid_t uid = 0;
  std::vector<gid_t> sessionGroups;  // what this process has: its group and the others
  std::vector<gid_t> accountGroups;  // what the user's account has, as of now
};

// The device at `path`, as stat() found it (following links).
TDeviceAccess DeviceAccessOf(const std::string& path, const struct stat& st);
// This process's user.
TUserAccess CurrentUserAccess();

// The advice for a refused open, as sentences that follow "permission denied. ".
std::string AccessAdvice(const TDeviceAccess& device, const TUserAccess& user);

}  // namespace connector
