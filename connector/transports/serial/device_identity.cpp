#include "transports/serial/device_identity.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace connector {

namespace {

namespace fs = std::filesystem;

constexpr long kDevptsMagic = 0x1cd1;
constexpr int kMostLinks = 40;   // as the kernel follows at most
constexpr int kMostLevels = 16;  // from a tty up to its USB device in sysfs

// The first line of a sysfs attribute; empty when there is none.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The adapter behind a character device, from the USB device above its node in sysfs:
// maker and product, the interface the tty hangs off (one adapter may have several ports),
// and the serial number, or where it is plugged in when it has none.
std::string UsbIdentity(dev_t device, const TIdentityRoots& roots) {
  std::error_code ec;
  const fs::path link = fs::path(roots.sysDevChar) /
                        (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  fs::path at = fs::canonical(link, ec);
  if (ec) {
    return {};
  }
  std::string interface;
  for (int level = 0; level < kMostLevels && at.has_relative_path(); ++level) {
    if (fs::exists(at / "idVendor", ec)) {
      const std::string serial = Attribute(at / "serial");
      return Attribute(at / "idVendor") + ":" + Attribute(at / "idProduct") + " interface " +
             interface + (serial.empty() ? " at " + at.filename().string() : " serial " + serial);
    }
    const std::string name = at.filename().string();
    if (const auto colon = name.find(':'); colon != std::string::npos) {
      interface = name.substr(colon + 1);  // "1-2:1.0": configuration 1, interface 0
    }
    at = at.parent_path();
  }
  return {};
}

}  // namespace

bool TLinkStamp::operator==(const TLinkStamp& other) const {
  return path == other.path && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
         changed.tv_nsec == other.changed.tv_nsec;
}

TDeviceIdentity IdentifyDevice(const std::string& path, const TIdentityRoots& roots) {
  TDeviceIdentity id;
  fs::path at(path);
  struct stat st {};
  for (int hops = 0; hops < kMostLinks; ++hops) {
    if (::lstat(at.c_str(), &st) != 0) {
      return id;
    }
    if (!S_ISLNK(st.st_mode)) {
      break;
    }
    id.way.push_back({at.string(), st.st_ino, st.st_ctim});
    std::error_code ec;
    fs::path target = fs::read_symlink(at, ec);
    if (ec) {
      return id;
    }
    at = (target.is_relative() ? at.parent_path() / target : target).lexically_normal();
  }
  if (S_ISLNK(st.st_mode)) {
    return id;  // a loop of links leads nowhere
  }
  id.node = at.string();
  struct statfs fsInfo {};
  id.pty = ::statfs(at.c_str(), &fsInfo) == 0 && fsInfo.f_type == kDevptsMagic;
  if (S_ISCHR(st.st_mode)) {
    id.usb = UsbIdentity(st.st_rdev, roots);
  }
  return id;
}

bool SameDevice(const TDeviceIdentity& opened, const TDeviceIdentity& now) {
  if (now.node.empty()) {
    return false;
  }
  if (!opened.usb.empty()) {
    return now.usb == opened.usb;
  }
  if (opened.pty) {
    // The pty's own number may have gone to another program: only a link made again by
    // whoever makes it (or a mapping that now names another path) leads to its new pty.
    return now.way != opened.way || now.node != opened.node;
  }
  return true;
}

bool CanComeBack(const TDeviceIdentity& opened) {
  return !opened.pty || !opened.usb.empty() || !opened.way.empty();
}

}  // namespace connector
