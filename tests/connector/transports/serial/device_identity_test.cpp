// Which device a name that came back leads to: a USB adapter known by what sysfs says of it
// (a sysfs the test makes, for a pty standing in for the adapter's node), a pty known only
// by a link made again, and the serial link taking only the device that was open.
#include "transports/serial/device_identity.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "fixtures.h"
#include "transports/serial/serial_transport.h"

namespace connector {
namespace {

namespace fs = std::filesystem;

// A sysfs of the test's own: the node's major:minor link leads into a USB device's folder,
// as /sys/dev/char/188:0 leads to .../usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0.
class TFakeSysfs {
 public:
  TIdentityRoots Roots() const { return {dir_.Path() + "/dev/char"}; }
  // Puts the adapter behind `node`: plugged in at `port`, its tty on `interface`, with
  // `serial` (none when empty).
  void Adapter(const std::string& node, const std::string& port, const std::string& interface,
               const std::string& serial) {
    struct stat st {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    const fs::path usb = fs::path(dir_.Path()) / "devices/pci0000:00/usb1" / port;
    const fs::path tty = usb / (port + ":" + interface) / "ttyUSB0/tty/ttyUSB0";
    fs::create_directories(tty);
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    fs::remove(usb / "serial");
    if (!serial.empty()) {
      Write(usb / "serial", serial);
    }
    const fs::path link =
        fs::path(dir_.Path()) / "dev/char" /
        (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
    fs::create_directories(link.parent_path());
    fs::remove(link);
    fs::create_directory_symlink(tty, link);
  }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
  }
  test::TTempDir dir_;
};

// A name the test points at one pty after another, as udev points a by-id link.
void PointAt(const std::string& link, const std::string& target) {
  const std::string next = link + ".next";
  fs::create_symlink(target, next);
  fs::rename(next, link);
}

TEST(DeviceIdentityTest, AUsbAdapterIsTheSameOnlyWithTheSameMakerInterfaceAndSerial) {
  test::TPty pty;
  const struct {
    const char* name;
    const char* port;
    const char* interface;
    const char* serial;
    bool same;
  } cases[] = {
      {"the same adapter in another port", "1-3", "1.0", "A1", true},
      {"another adapter of the same kind", "1-2", "1.0", "B7", false},
      {"another port of the same adapter", "1-2", "1.1", "A1", false},
      {"an adapter without a serial number", "1-2", "1.0", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeSysfs sysfs;
    sysfs.Adapter(pty.SlavePath(), "1-2", "1.0", "A1");
    const TDeviceIdentity opened = IdentifyDevice(pty.SlavePath(), sysfs.Roots());
    EXPECT_NE(opened.usb.find("0403:6001"), std::string::npos) << opened.usb;
    EXPECT_NE(opened.usb.find("A1"), std::string::npos) << opened.usb;
    sysfs.Adapter(pty.SlavePath(), c.port, c.interface, c.serial);
    EXPECT_EQ(SameDevice(opened, IdentifyDevice(pty.SlavePath(), sysfs.Roots())), c.same);
    EXPECT_TRUE(CanComeBack(opened));
  }
  // Without a serial number, where it is plugged in tells one adapter from another.
  TFakeSysfs sysfs;
  sysfs.Adapter(pty.SlavePath(), "1-2", "1.0", "");
  const TDeviceIdentity opened = IdentifyDevice(pty.SlavePath(), sysfs.Roots());
  sysfs.Adapter(pty.SlavePath(), "1-2", "1.0", "");
  EXPECT_TRUE(SameDevice(opened, IdentifyDevice(pty.SlavePath(), sysfs.Roots())));
  sysfs.Adapter(pty.SlavePath(), "1-4", "1.0", "");
  EXPECT_FALSE(SameDevice(opened, IdentifyDevice(pty.SlavePath(), sysfs.Roots())));
}

TEST(DeviceIdentityTest, APtyIsTheSameOnlyThroughALinkMadeAgain) {
  test::TPty first;
  test::TPty second;
  test::TTempDir dir;
  const std::string link = dir.Path() + "/port";
  const TIdentityRoots none{dir.Path() + "/no-sysfs"};

  const TDeviceIdentity byNode = IdentifyDevice(first.SlavePath(), none);
  EXPECT_TRUE(byNode.pty);
  EXPECT_TRUE(byNode.usb.empty());
  EXPECT_FALSE(CanComeBack(byNode));
  EXPECT_FALSE(SameDevice(byNode, IdentifyDevice(first.SlavePath(), none)));

  PointAt(link, first.SlavePath());
  const TDeviceIdentity byLink = IdentifyDevice(link, none);
  EXPECT_EQ(byLink.node, first.SlavePath());
  EXPECT_TRUE(CanComeBack(byLink));
  // The same link to the same number: that number may be another program's pty by now.
  EXPECT_FALSE(SameDevice(byLink, IdentifyDevice(link, none)));
  // The link made again, to the same number or another: whoever makes it made a new pty.
  PointAt(link, first.SlavePath());
  EXPECT_TRUE(SameDevice(byLink, IdentifyDevice(link, none)));
  PointAt(link, second.SlavePath());
  EXPECT_TRUE(SameDevice(byLink, IdentifyDevice(link, none)));
  // A name that leads nowhere is nothing to open.
  fs::remove(link);
  EXPECT_FALSE(SameDevice(byLink, IdentifyDevice(link, none)));
}

class TNoEvents final : public ITransportEvents {
 public:
  void OnLineStatus(std::vector<LONG> /*codes*/) override {}
};

bool Exclusive(int fd) {
  int exclusive = 0;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

TEST(DeviceIdentityTest, ASerialLinkComesBackOnlyToTheAdapterThatWasOpen) {
  test::TTempDir dir;
  const std::string link = dir.Path() + "/usb-FTDI_FT232R-if00-port0";
  TFakeSysfs sysfs;
  auto first = std::make_unique<test::TPty>();
  sysfs.Adapter(first->SlavePath(), "1-2", "1.0", "A1");
  PointAt(link, first->SlavePath());
  TNoEvents events;
  TSerialTransport transport(test::SerialSettings(link), link, SystemLineIo(), events,
                             sysfs.Roots());
  ASSERT_TRUE(transport.IsUp());
  first.reset();  // unplugged
  transport.Drop();

  // Another adapter comes up under the name: not opened, not even touched.
  test::TPty other;
  sysfs.Adapter(other.SlavePath(), "1-2", "1.0", "B7");
  PointAt(link, other.SlavePath());
  EXPECT_FALSE(transport.Reestablish());
  EXPECT_FALSE(transport.IsUp());
  EXPECT_FALSE(Exclusive(other.Slave()));

  // The adapter that was open comes back, here in another USB port.
  test::TPty again;
  sysfs.Adapter(again.SlavePath(), "1-3", "1.0", "A1");
  PointAt(link, again.SlavePath());
  EXPECT_TRUE(transport.Reestablish());
  EXPECT_TRUE(transport.IsUp());
  EXPECT_TRUE(Exclusive(again.Slave()));
}

}  // namespace
}  // namespace connector
