// The advice for a device the user may not open: a group only when joining it would really
// give read and write access, otherwise the owner's device and a rule or the administrator.
#include "transports/serial/access_advice.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "texts/error.h"
#include "transports/serial/serial_port.h"

namespace connector {
namespace {

constexpr uid_t kUser = 1000;
constexpr gid_t kUserGroup = 1000;
constexpr gid_t kDialout = 20;
constexpr gid_t kTty = 5;

struct TAdviceCase {
  const char* name;
  mode_t mode;
  uid_t owner;
  gid_t group;
  std::vector<gid_t> session;  // the groups the refused process had
  std::vector<gid_t> account;  // the groups the user's account has
  std::vector<std::string> says;
  std::vector<std::string> neverSays;
};

void PrintTo(const TAdviceCase& c, std::ostream* os) {
  *os << c.name;
}

std::string NameOf(gid_t gid) {
  return gid == 0 ? "root" : gid == kDialout ? "dialout" : gid == kTty ? "tty" : "users";
}

class AccessAdviceTest : public testing::TestWithParam<TAdviceCase> {};

TEST_P(AccessAdviceTest, AdvisesWhatWouldGrantReadAndWrite) {
  const TAdviceCase& c = GetParam();
  TDeviceAccess device{S_IFCHR | c.mode, c.owner,  c.group, c.owner == 0 ? "root" : "me",
                       NameOf(c.group),  "ttyUSB0"};
  TUserAccess user{kUser, c.session, c.account};
  const std::string advice = AccessAdvice(device, user);
  for (const std::string& part : c.says) {
    EXPECT_NE(advice.find(part), std::string::npos) << "missing '" << part << "' in: " << advice;
  }
  for (const std::string& part : c.neverSays) {
    EXPECT_EQ(advice.find(part), std::string::npos) << "'" << part << "' in: " << advice;
  }
}

const std::vector<std::string> kJoin = {"usermod"};
const std::vector<std::string> kRule = {"administrator", "KERNEL==\"ttyUSB0\"", "MODE=\"0660\""};

INSTANTIATE_TEST_SUITE_P(
    Modes, AccessAdviceTest,
    testing::Values(
        TAdviceCase{"GroupMayReadAndWrite",
                    0660,
                    0,
                    kDialout,
                    {kUserGroup},
                    {kUserGroup},
                    {"Group 'dialout' may read and write", "'sudo usermod -aG dialout $USER'",
                     "log out and in again", "crw-rw----"},
                    {"udev"}},
        TAdviceCase{"JoinedButNotInThisLogin",
                    0660,
                    0,
                    kDialout,
                    {kUserGroup},
                    {kUserGroup, kDialout},
                    {"Your user is in group 'dialout'", "Log out and in again", "newgrp dialout"},
                    kJoin},
        TAdviceCase{"OwnerOnly",
                    0600,
                    0,
                    kDialout,
                    {kUserGroup},
                    {kUserGroup},
                    {"Only its owner 'root' may use it", "crw-------",
                     "its group may not read and write it", "joining a group does not help",
                     kRule[0], kRule[1], kRule[2]},
                    kJoin},
        TAdviceCase{"GroupMayOnlyWrite",
                    0620,
                    0,
                    kTty,
                    {kUserGroup},
                    {kUserGroup},
                    {"Only its owner 'root'", "crw--w----", "group 'tty'", kRule[0]},
                    kJoin},
        TAdviceCase{"GroupMayOnlyRead",
                    0640,
                    0,
                    kDialout,
                    {kUserGroup},
                    {kUserGroup},
                    {"Only its owner 'root'", "crw-r-----", kRule[0]},
                    kJoin},
        TAdviceCase{"GroupIsRoot",
                    0660,
                    0,
                    0,
                    {kUserGroup},
                    {kUserGroup},
                    {"its group is root's", "joining a group does not help", kRule[0]},
                    kJoin},
        TAdviceCase{"InTheGroupThatMayOnlyWrite",
                    0620,
                    0,
                    kTty,
                    {kUserGroup, kTty},
                    {kUserGroup, kTty},
                    {"its group may not read and write it", kRule[0]},
                    kJoin},
        TAdviceCase{"OwnedButOwnerMayNot",
                    0060,
                    kUser,
                    kDialout,
                    {kUserGroup},
                    {kUserGroup},
                    {"Your user may not use it", "only the owner's rights", kRule[0]},
                    kJoin},
        TAdviceCase{"AllowedButRefusedAnyway",
                    0660,
                    0,
                    kDialout,
                    {kUserGroup, kDialout},
                    {kUserGroup, kDialout},
                    {"access control list", "administrator"},
                    {"usermod", "udev"}},
        TAdviceCase{"OpenToAllButRefused",
                    0666,
                    0,
                    0,
                    {kUserGroup},
                    {kUserGroup},
                    {"access control list"},
                    {"usermod", "udev"}}),
    [](const testing::TestParamInfo<TAdviceCase>& info) { return std::string(info.param.name); });

// The same, as a user who is not root meets it: the test hands a real pty to owners and
// modes, opens it through the serial port as "nobody", and then checks the advice against
// the kernel: where it says to join a group, nobody in that group gets the port; where it
// says no group helps, nobody in the device's group is still refused.
class RefusedDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "only root can hand a device to other owners and open it as nobody";
    }
  }

  // What opening the port as nobody, with these supplementary groups, gave: the error's
  // text, or "opened".
  std::string OpenAsNobody(const std::vector<gid_t>& groups) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string result = "opened";
      if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(65534) != 0 ||
          ::setuid(65534) != 0) {
        result = "could not become nobody";
      } else {
        try {
          TSerialPort::Open(pty_.SlavePath(), pty_.SlavePath(), TLineSettings{}, SystemLineIo());
        } catch (const TConnectorError& e) {
          result = e.what();
        }
      }
      (void)!::write(fds[1], result.data(), result.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
  }

  test::TPty pty_;
};

struct TDevice {
  const char* name;
  mode_t mode;
  gid_t group;
  bool advisesGroup;  // root's group would give access too, but is not one to hand out
};

TEST_F(RefusedDeviceTest, AdviceHoldsForEachModeAndGroup) {
  const TDevice devices[] = {
      {"0660, group dialout", 0660, kDialout, true}, {"0600, group dialout", 0600, kDialout, false},
      {"0620, group tty", 0620, kTty, false},        {"0640, group dialout", 0640, kDialout, false},
      {"0660, group root", 0660, 0, false},
  };
  const std::string path = pty_.SlavePath();
  for (const TDevice& d : devices) {
    SCOPED_TRACE(d.name);
    ASSERT_EQ(::chown(path.c_str(), 0, d.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), d.mode), 0);
    const std::string text = OpenAsNobody({});
    EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
    const std::string group = ::getgrgid(d.group) ? ::getgrgid(d.group)->gr_name : "";
    const bool advisesJoining = text.find("usermod -aG " + group + " $USER") != std::string::npos;
    EXPECT_EQ(advisesJoining, d.advisesGroup) << text;
    EXPECT_EQ(text.find("udev rule") != std::string::npos, !d.advisesGroup) << text;
    // What membership of the device's group really gives.
    const bool groupMayUse = (d.mode & 0060) == 0060;
    const std::string asMember = OpenAsNobody({d.group});
    EXPECT_EQ(asMember == "opened", groupMayUse) << asMember;
  }
}

}  // namespace
}  // namespace connector
