#include "settings/port_enum.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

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
  // A tty as kernels with serial-base lay it out: the tty's device is serial-core's port,
  // below its controller, below the UART with its driver.
  void BehindSerialBase(const std::string& name, const std::string& driver) {
    const std::string uart = root_ + "/sys/devices/platform/fe201000.serial";
    const std::string port = uart + "/fe201000.serial:0/fe201000.serial:0.0";
    fs::create_directories(port);
    for (auto [dir, bus, drv] :
         {std::tuple{uart, "amba", driver},
          std::tuple{uart + "/fe201000.serial:0", "serial-base", std::string("ctrl")},
          std::tuple{port, "serial-base", std::string("port")}}) {
      fs::create_directories(root_ + "/sys/bus/" + bus + "/drivers/" + drv);
      fs::create_symlink(root_ + "/sys/bus/" + bus + "/drivers/" + drv, dir + "/driver");
    }
    fs::create_directories(roots_.sysClassTty + "/" + name);
    fs::create_symlink(port, roots_.sysClassTty + "/" + name + "/device");
    dir_.Write("dev/" + name, "");
  }
  struct TUsb {
    const char* vendor;
    const char* product;
    const char* manufacturerText;  // empty: the device reports none
    const char* productText;
    const char* serial;
  };
  // A tty of a USB adapter: the USB device folder with its descriptors, an interface in it,
  // and the tty's device either a port of the interface (usb-serial) or the interface
  // itself (cdc_acm).
  void UsbTty(const std::string& name, const std::string& usb, const TUsb& ids, bool port) {
    const std::string device = "sys/devices/pci0000:00/0000:00:14.0/usb1/" + usb;
    dir_.Write(device + "/idVendor", std::string(ids.vendor) + "\n");
    dir_.Write(device + "/idProduct", std::string(ids.product) + "\n");
    for (auto [file, text] :
         {std::pair{"manufacturer", ids.manufacturerText}, std::pair{"product", ids.productText},
          std::pair{"serial", ids.serial}}) {
      if (text[0] != '\0') {
        dir_.Write(device + "/" + file, std::string(text) + "\n");
      }
    }
    std::string tty = root_ + "/" + device + "/" + usb + ":1.0";
    if (port) {
      tty += "/" + name;
    }
    fs::create_directories(tty);
    fs::create_directories(roots_.sysClassTty + "/" + name);
    fs::create_symlink(tty, roots_.sysClassTty + "/" + name + "/device");
    dir_.Write("dev/" + name, "");
  }
  void VirtualTty(const std::string& name) {
    fs::create_directories(roots_.sysClassTty + "/" + name);
    dir_.Write("dev/" + name, "");
  }
  void StableName(const std::string& id, const std::string& target) {
    fs::create_symlink("../../" + target, roots_.byId + "/" + id);
  }

  test::TTempDir dir_;
  std::string root_;
  TPortRoots roots_;
};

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

// Each entry as the list shows it: mapped COM names with their targets first, then stable
// names by the adapter's maker, product and serial number, then the other real ttys.
TEST_F(PortEnumTest, LabelsSayWhatTheUserKnowsAPortBy) {
  UsbTty("ttyUSB0", "1-1", {"0403", "6001", "FTDI", "FT232R USB UART", "A10K1234"}, true);
  UsbTty("ttyUSB1", "1-3", {"067b", "2303", "", "", ""}, true);
  UsbTty("ttyACM0", "1-2", {"2341", "0043", "Arduino (www.arduino.cc)", "Arduino Uno", "8573"},
         false);
  UsbTty("ttyACM1", "1-4", {"1a86", "7523", "QinHeng", "QinHeng CH340", ""}, false);
  RealTty("ttyS0", "serial8250", "4");
  BehindSerialBase("ttyAMA0", "uart-pl011");
  StableName("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", "ttyUSB0");
  StableName("usb-Prolific_2303-if00-port0", "ttyUSB1");
  const std::vector<TDeviceMapping> mapped = {
      {"COM1", roots_.byId + "/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
      {"COM2", roots_.dev + "/ttyS0"},
      {"COM9", roots_.dev + "/ttyUSB7"},
      {"COM10", "rfc2217://192.168.1.20:2217"}};
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"COM1", "COM1 = " + mapped[0].target + " (FTDI FT232R USB UART, serial A10K1234)"},
      {"COM2", "COM2 = " + roots_.dev + "/ttyS0"},  // no adapter to name
      {"COM9", "COM9 = " + roots_.dev + "/ttyUSB7 (not present)"},
      {"COM10", "COM10 = rfc2217://192.168.1.20:2217 (a port on another machine)"},
      {roots_.byId + "/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0",
       "FTDI FT232R USB UART, serial A10K1234 (ttyUSB0)"},
      {roots_.byId + "/usb-Prolific_2303-if00-port0", "USB device 067b:2303 (ttyUSB1)"},
      {roots_.dev + "/ttyACM0",
       roots_.dev + "/ttyACM0 (Arduino (www.arduino.cc) Arduino Uno, serial 8573)"},
      {roots_.dev + "/ttyACM1", roots_.dev + "/ttyACM1 (QinHeng CH340)"},
      {roots_.dev + "/ttyAMA0", roots_.dev + "/ttyAMA0 (uart-pl011)"},
      {roots_.dev + "/ttyS0", roots_.dev + "/ttyS0 (16550A UART)"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const TPortInfo& p : EnumeratePorts(roots_, mapped)) {
    got.emplace_back(p.path, p.label);
  }
  EXPECT_EQ(got, expected);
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
