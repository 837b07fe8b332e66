#include "transports/serial/access_advice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace connector {

namespace {

constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t kOtherReadWrite = S_IROTH | S_IWOTH;

bool Has(const std::vector<gid_t>& groups, gid_t gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

// "crw-rw----", as ls shows it.
std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : "-";
  const char letters[] = "rwx";
  for (int bit = 8; bit >= 0; --bit) {
    text += (mode & (1u << bit)) != 0 ? letters[(8 - bit) % 3] : '-';
  }
  return text;
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

std::string UdevRule(const TDeviceAccess& device) {
  return "a udev rule in /etc/udev/rules.d/ such as KERNEL==\"" + device.kernelName +
         "\", GROUP=\"dialout\", MODE=\"0660\", and membership of that group";
}

std::vector<gid_t> AccountGroups(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
      return {};
    }
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

}  // namespace

TDeviceAccess DeviceAccessOf(const std::string& path, const struct stat& st) {
  TDeviceAccess device;
  device.mode = st.st_mode;
  device.owner = st.st_uid;
  device.group = st.st_gid;
  device.ownerName = UserName(st.st_uid);
  device.groupName = GroupName(st.st_gid);
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  std::string name = real ? real.get() : path;
  device.kernelName = name.substr(name.rfind('/') + 1);
  return device;
}

TUserAccess CurrentUserAccess() {
  TUserAccess user;
  user.uid = ::geteuid();
  user.sessionGroups.push_back(::getegid());
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, more.data());
    more.resize(static_cast<std::size_t>(std::max(got, 0)));
    user.sessionGroups.insert(user.sessionGroups.end(), more.begin(), more.end());
  }
  user.accountGroups = AccountGroups(user.uid);
  return user;
}

std::string AccessAdvice(const TDeviceAccess& device, const TUserAccess& user) {
  const std::string perms = "(" + ModeText(device.mode) + ", owner " + Quoted(device.ownerName) +
                            ", group " + Quoted(device.groupName) + ")";
  // The kernel looks at one class of bits only: the owner's, else the group's, else the
  // others'.
  const bool isOwner = user.uid == device.owner;
  const bool inGroup = !isOwner && Has(user.sessionGroups, device.group);
  const mode_t bits = isOwner ? kOwnerReadWrite : inGroup ? kGroupReadWrite : kOtherReadWrite;
  if ((device.mode & bits) == bits) {
    return "The system refused access although the device's permissions " + perms +
           " allow it (an access control list or a security policy may forbid it). Ask the "
           "administrator for access";
  }
  const bool groupMayUse = (device.mode & kGroupReadWrite) == kGroupReadWrite;
  if (!isOwner && !inGroup && groupMayUse && device.group != 0) {
    const std::string& name = device.groupName;
    if (Has(user.accountGroups, device.group)) {
      return "Your user is in group " + Quoted(name) + ", which may read and write the device " +
             perms + ", but this login began before it joined. Log out and in again (or run " +
             Quoted("newgrp " + name) + " in a terminal)";
    }
    return "Group " + Quoted(name) + " may read and write the device " + perms +
           ". Add your user to it with 'sudo usermod -aG " + name +
           " $USER', then log out and in again";
  }
  // No group of the device would help: its group may not use it, or it is root's.
  const std::string who = (device.mode & kOwnerReadWrite) == kOwnerReadWrite && !isOwner
                              ? "Only its owner " + Quoted(device.ownerName) + " may use it "
                              : "Your user may not use it ";
  const std::string why = isOwner        ? "as its owner your user has only the owner's rights"
                          : !groupMayUse ? "its group may not read and write it"
                                         : "its group is root's";
  return who + perms + ", and " + why +
         ", so joining a group does not help. Ask the administrator for access, or for " +
         UdevRule(device);
}

}  // namespace connector
