/*
 * Builds a small device tree in a temporary folder and checks which ports EnumeratePorts lists, in
 * what order and with what description. SetUp points roots_ into that folder, the helpers add ttys
 * and stable names to it, and each test passes roots_ (or roots that do not exist) to the
 * enumeration. The last test uses the default roots, so it looks at the machine it runs on.
 */
#include "port_enum.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures.h"

namespace connector {
namespace {

namespace fs = std::filesystem;

// A small sysfs and /dev, as the kernel lays them out.
class PortEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Path();
    roots_.byId = root_ + "/dev/serial/by-id";
    roots_.sysClassTty = root_ + "/sys/class/tty";
    roots_.dev = root_ + "/dev";
    fs::create_directories(roots_.byId);
    fs::create_directories(root_ + "/sys/devices/virtual/tty");
  }

  // A tty with a device and driver behind it; type as serial-core reports it, if given.
  void RealTty(const std::string& name, const std::string& driver, const char* type = nullptr) {
    // The driver's name is the last part of the path that the device's "driver" link leads to.
    // Ttys may share a driver, as an existing folder is no error, but a tty name can be used only
    // once per test: create_symlink throws if the link is there.
    std::string device = root_ + "/sys/devices/platform/" + name;
    fs::create_directories(device);
    fs::create_directories(root_ + "/sys/bus/drivers/" + driver);
    fs::create_symlink(root_ + "/sys/bus/drivers/" + driver, device + "/driver");
    std::string tty = roots_.sysClassTty + "/" + name;
    fs::create_directories(tty);
    fs::create_symlink(device, tty + "/device");
    if (type != nullptr) {
      dir_.Write("sys/class/tty/" + name + "/type", std::string(type) + "\n");
    }
    dir_.Write("dev/" + name, "");
  }
  // No "device" link is made, and that alone sets it apart from a real tty: its node in /dev
  // exists.
  void VirtualTty(const std::string& name) {
    fs::create_directories(roots_.sysClassTty + "/" + name);
    dir_.Write("dev/" + name, "");
  }
  void StableName(const std::string& id, const std::string& target) {
    // The target is relative to the by-id folder, two levels below /dev. It is not checked when
    // the link is made, so a dangling name can be built.
    fs::create_symlink("../../" + target, roots_.byId + "/" + id);
  }

  test::TTempDir dir_;
  std::string root_;
  TPortRoots roots_;
};

// ttyUSB0 is listed once, under its stable name, and not again as a /dev node. Numbers compare as
// numbers, so ttyS2 comes before ttyS10.
TEST_F(PortEnumTest, StableNamesFirstThenRealTtysInNaturalOrder) {
  RealTty("ttyUSB0", "ftdi_sio");
  RealTty("ttyS10", "serial8250", "4");
  RealTty("ttyS2", "serial8250", "4");
  RealTty("ttyS3", "serial8250", "0");  // no UART at this slot
  RealTty("ttyACM0", "cdc_acm");
  VirtualTty("tty1");
  VirtualTty("console");
  RealTty("ttyS4", "serial8250", "4");
  fs::remove(roots_.dev + "/ttyS4");  // the node is missing
  StableName("usb-FTDI_FT232R_A1-if00-port0", "ttyUSB0");
  StableName("usb-gone-if00", "ttyUSB9");  // dangling: the adapter just went away

  std::vector<std::string> paths;
  for (const TPortInfo& p : EnumeratePorts(roots_)) {
    paths.push_back(p.path);
  }
  std::vector<std::string> expected = {
      roots_.byId + "/usb-FTDI_FT232R_A1-if00-port0",
      roots_.dev + "/ttyACM0",
      roots_.dev + "/ttyS2",
      roots_.dev + "/ttyS10",
  };
  EXPECT_EQ(paths, expected);
}

TEST_F(PortEnumTest, DescriptionsNameDriverOrTarget) {
  RealTty("ttyUSB0", "ftdi_sio");
  RealTty("ttyACM0", "cdc_acm");
  StableName("usb-x", "ttyUSB0");
  std::vector<TPortInfo> ports = EnumeratePorts(roots_);
  ASSERT_EQ(ports.size(), 2u);
  // The path is made canonical here too, since the temporary folder may itself lie behind a link.
  EXPECT_EQ(ports[0].description, fs::canonical(roots_.dev + "/ttyUSB0").string());
  EXPECT_EQ(ports[1].description, "cdc_acm");
}

TEST_F(PortEnumTest, MissingFoldersGiveAnEmptyList) {
  TPortRoots nowhere{root_ + "/none", root_ + "/none", root_ + "/none"};
  EXPECT_TRUE(EnumeratePorts(nowhere).empty());
}

TEST(PortEnumSystemTest, ListsOnlyPathsThatExistWithoutOpeningThem) {
  for (const TPortInfo& p : EnumeratePorts()) {
    EXPECT_EQ(::access(p.path.c_str(), F_OK), 0) << p.path;
  }
}

}  // namespace
}  // namespace connector
