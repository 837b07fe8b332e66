/*
 * Pins down how a port name becomes a device path or an rfc2217 URL. The fixture points the
 * configuration folder at a temporary one; a test then writes the devices file there, sets
 * variables, and checks the outcome through ResolveDeviceName or through the lists of mappings and
 * problems. A variable beats the file, and the file beats the built-in ttyS rule. File and
 * variables must be in place before the call under test, since they are its input. The last test
 * feeds the same URLs to ParseRemoteUrl and CheckDevice, which must agree on what is valid.
 */
#include "settings/device_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "com/text.h"
#include "fixtures.h"
#include "settings/remote_url.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::ErrorOf;
using test::TScopedEnv;
using test::TTempDir;

class DeviceNameTest : public ::testing::Test {
 protected:
  // Must stay the first member: members are built in order of declaration, and xdg_ below takes
  // its value from config_.Path().
  TTempDir config_;
  TScopedEnv xdg_{"XDG_CONFIG_HOME", config_.Path()};
  // COM1 and COM3 start without a variable, since one set in the tester's own environment would
  // win over the file that a test writes.
  TScopedEnv com1_{"VORNIC_DEVICE_COM1", std::nullopt};
  TScopedEnv com3_{"VORNIC_DEVICE_COM3", std::nullopt};
};

TEST_F(DeviceNameTest, AbsolutePathIsUsedAsItIs) {
  EXPECT_EQ(ResolveDeviceName(u"/dev/ttyUSB3"), "/dev/ttyUSB3");
}

TEST_F(DeviceNameTest, ComNameMeansTtySOneLower) {
  // The number drops by one because ttyS counts from 0: COM1 gives ttyS0 and com12 gives ttyS11.
  // The case of the name does not matter.
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "/dev/ttyS0");
  EXPECT_EQ(ResolveDeviceName(u"com12"), "/dev/ttyS11");
}

TEST_F(DeviceNameTest, FileMappingOverridesTheDefault) {
  // The content also covers what the reader must skip or trim: a comment, an empty line, blanks
  // around name and target, and a name in lower case. COM2 has no line, so it falls back to ttyS1.
  config_.Write("vornic/devices",
                "# my adapters\n\n  COM3 = /dev/ttyACM0  \ncom1=/dev/ttyUSB0\nCOM1=/dev/other\n");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "/dev/ttyUSB0");  // the first mapping wins
  EXPECT_EQ(ResolveDeviceName(u"COM3"), "/dev/ttyACM0");
  EXPECT_EQ(ResolveDeviceName(u"COM2"), "/dev/ttyS1");
}

TEST_F(DeviceNameTest, VariableOverridesTheFile) {
  config_.Write("vornic/devices", "COM1=/dev/ttyUSB0\n");
  TScopedEnv var("VORNIC_DEVICE_COM1", "/dev/ttyUSB7");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "/dev/ttyUSB7");
}

TEST_F(DeviceNameTest, HomeConfigIsUsedWithoutXdg) {
  // The fixture has set this variable, and HOME counts only once it is gone. The file then lies in
  // .config below the home folder instead of directly in the configuration folder.
  TScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
  TScopedEnv home("HOME", config_.Path());
  config_.Write(".config/vornic/devices", "COM1=/dev/ttyUSB9\n");
  EXPECT_EQ(DeviceMapPath(), config_.Path() + "/.config/vornic/devices");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "/dev/ttyUSB9");
}

TEST_F(DeviceNameTest, BadMappingsAreRefusedWithFileAndLine) {
  // In the rows where only COM2 has a good line, COM1 is still refused: a line that cannot be read
  // might have been meant for it, so the ttyS default is not used silently.
  const struct {
    const char* content;
    const char* expected;
  } cases[] = {
      {"COM2=/dev/ttyUSB0\nnonsense\n", "line 2"},
      {"COM1=ttyUSB0\n", "neither an absolute path nor rfc2217://host:port"},
      {"COM1=rfc2217://lab-pi\n", "'rfc2217://lab-pi', which is neither"},
      {"PORT1=/dev/ttyUSB0\n", "not a COMn name"},
      {"COM2=/dev/x\nCOM1 /dev/y\n", "line 2"},
  };
  for (const auto& c : cases) {
    config_.Write("vornic/devices", c.content);
    try {
      ResolveDeviceName(u"COM1");
      // Unlike FAIL, this does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << c.content;
    } catch (const TConnectorError& e) {
      EXPECT_EQ(e.Kind(), TErrorKind::BadDeviceMap);
      std::string text = e.what();
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
      EXPECT_NE(text.find(DeviceMapPath()), std::string::npos) << text;
    }
  }
}

TEST_F(DeviceNameTest, BadVariableAndBadNamesAreRefused) {
  {
    // The inner block ends this variable's life before the names below are tried.
    TScopedEnv var("VORNIC_DEVICE_COM1", "relative");
    EXPECT_THROW(ResolveDeviceName(u"COM1"), TConnectorError);
  }
  // Here the name itself is at fault, so the kind is BadDevice; a faulty mapping of a good name
  // gives BadDeviceMap.
  for (std::u16string name : {u"", u"ttyS0", u"COM0", u"COM"}) {
    try {
      ResolveDeviceName(name);
      ADD_FAILURE();
    } catch (const TConnectorError& e) {
      EXPECT_EQ(e.Kind(), TErrorKind::BadDevice);
    }
  }
}

// The problem that refuses a name is the one ResolveDevice names, found by its place among
// what ReadDeviceMap lists; the others stay out of that name's way.
TEST_F(DeviceNameTest, TheProblemInTheWayIsTheOneOpenNames) {
  // Write's result serves as the expected place, because a problem in the file carries the file's
  // path and its line number.
  const std::string path =
      config_.Write("vornic/devices", "COM2=dev/x\nPORT9=/dev/y\nCOM1=/dev/u\n");
  TScopedEnv com3("VORNIC_DEVICE_COM3", "ttyACM0");
  TScopedEnv com4("VORNIC_DEVICE_COM4", std::nullopt);
  const std::string var3 = "The variable VORNIC_DEVICE_COM3";
  struct TCase {
    std::u16string name;
    std::string where;  // empty: nothing in the way
    int line;
  };
  const TCase cases[] = {
      {u"COM1", "", 0},       {u"com2", path, 1},        {u"COM4", path, 2}, {u"COM3", var3, 0},
      {u"/dev/ttyS0", "", 0}, {u"rfc2217://h:1", "", 0}, {u"ttyS0", "", 0},
  };
  const std::vector<TDeviceMapProblem> listed = ReadDeviceMap().problems;
  ASSERT_EQ(listed.size(), 3u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToNarrow(c.name));
    const std::optional<TDeviceMapProblem> problem = DeviceMapProblemOf(c.name);
    ASSERT_EQ(problem.has_value(), !c.where.empty());
    if (problem) {
      EXPECT_EQ(std::make_pair(problem->where, problem->line), std::make_pair(c.where, c.line));
      EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                              [&](const TDeviceMapProblem& p) {
                                return p.where == c.where && p.line == c.line;
                              }),
                1);
      // The thrown error must carry the same text as the problem found beforehand, so that both
      // ways of asking tell the user the same.
      const TConnectorError e = ErrorOf([&] { ResolveDevice(c.name); });
      EXPECT_EQ(e.Kind(), TErrorKind::BadDeviceMap);
      EXPECT_EQ(e.Detail(), DeviceMapProblemText(*problem));
    }
  }
  // A variable that maps the name takes the file's bad line out of its way.
  TScopedEnv com2("VORNIC_DEVICE_COM2", "/dev/ttyACM2");
  EXPECT_FALSE(DeviceMapProblemOf(u"COM2"));
  EXPECT_EQ(ResolveDeviceName(u"COM2"), "/dev/ttyACM2");
}

// What the configuration dialog offers: every valid mapping, in number order, a variable
// winning over the file and the file's first line over a later one; bad lines left out.
TEST_F(DeviceNameTest, MappingsListTheMappedComNames) {
  // COM1 in the file loses to var1, COM2 has a relative target, and the second COM3 line comes too
  // late. COM11 shows that blanks around a variable's value are trimmed.
  config_.Write("vornic/devices",
                "COM10=/dev/ttyUSB1\nCOM3=/dev/ttyACM0\nnonsense\nCOM2=relative\n"
                "COM3=/dev/later\nCOM1=/dev/ttyUSB0\n");
  TScopedEnv var1("VORNIC_DEVICE_COM1", "/dev/ttyUSB7");
  TScopedEnv var11("VORNIC_DEVICE_COM11", " /dev/ttyS4 ");
  TScopedEnv bad("VORNIC_DEVICE_COM12", "ttyS5");
  std::vector<std::pair<std::string, std::string>> got;
  for (const TDeviceMapping& m : DeviceMappings()) {
    // Variables set by whoever runs the test could add further names, so just the names used here
    // are compared. COM3 before COM10 proves the order by number; by text, COM10 would come first.
    if (m.comName == "COM1" || m.comName == "COM2" || m.comName == "COM3" || m.comName == "COM10" ||
        m.comName == "COM11" || m.comName == "COM12") {
      got.emplace_back(m.comName, m.target);
    }
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"COM1", "/dev/ttyUSB7"},
      {"COM3", "/dev/ttyACM0"},
      {"COM10", "/dev/ttyUSB1"},
      {"COM11", "/dev/ttyS4"},
  };
  EXPECT_EQ(got, expected);
}

// The list offers only names that the Device field takes: a number from 1 to 9999 without
// a leading zero, however large the number written in the file or a variable.
TEST_F(DeviceNameTest, MappingsLeaveOutNamesTheDeviceFieldRefuses) {
  // 4294967297 is 2^32 + 1 and the variable's 18446744073709551617 is 2^64 + 1: cut to 32 or 64
  // bits, both would turn into 1 and pass as COM1. COM10000 and COM9999 lie on either side of the
  // limit.
  config_.Write("vornic/devices",
                "COM0=/dev/zero\nCOM01=/dev/lead\nCOM99999999999=/dev/huge\n"
                "COM4294967297=/dev/wraps\nCOM10000=/dev/past\nCOM9999=/dev/last\n");
  TScopedEnv var("VORNIC_DEVICE_COM18446744073709551617", "/dev/huger");
  std::vector<std::string> listed;
  for (const TDeviceMapping& m : DeviceMappings()) {
    // The targets written above hold no digit, unlike usual tty paths, which tells them apart from
    // foreign entries.
    if (m.target.starts_with("/dev/") &&
        m.target.find_first_of("0123456789") == std::string::npos) {
      listed.push_back(m.comName + "=" + m.target);  // ours, not a variable of whoever runs this
    }
  }
  EXPECT_EQ(listed, std::vector<std::string>{"COM9999=/dev/last"});
  EXPECT_EQ(ResolveDeviceName(u"COM9999"), "/dev/last");
}

// A sign is no digit: a variable for "COM-1" or "COM+1" names no port.
TEST_F(DeviceNameTest, MappingsLeaveOutVariablesWithASignedNumber) {
  TScopedEnv minus("VORNIC_DEVICE_COM-1", "/dev/minus");
  TScopedEnv plus("VORNIC_DEVICE_COM+1", "/dev/plus");
  // The check goes by target, since a sign wrongly taken could show up under more than one name,
  // such as COM-1 or COM1.
  for (const TDeviceMapping& m : DeviceMappings()) {
    EXPECT_NE(m.target, "/dev/minus") << m.comName;
    EXPECT_NE(m.target, "/dev/plus") << m.comName;
  }
  EXPECT_THROW(ResolveDeviceName(u"COM-1"), TConnectorError);
}

TEST_F(DeviceNameTest, AComNameMayNameARemotePort) {
  // The scheme is accepted in either case, and the URL comes back as written, capitals and
  // brackets included.
  config_.Write("vornic/devices", "COM1 = rfc2217://lab-pi:2000\nCOM3=RFC2217://[::1]:7000\n");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "rfc2217://lab-pi:2000");
  EXPECT_EQ(ResolveDeviceName(u"COM3"), "RFC2217://[::1]:7000");
  TScopedEnv var("VORNIC_DEVICE_COM1", "rfc2217://127.0.0.1:4001");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "rfc2217://127.0.0.1:4001");
  EXPECT_EQ(ResolveDeviceName(u"rfc2217://lab-pi:2000"), "rfc2217://lab-pi:2000");
  // The configuration dialog offers them with the other mapped names.
  std::vector<std::string> listed;
  for (const TDeviceMapping& m : DeviceMappings()) {
    listed.push_back(m.comName + "=" + m.target);
  }
  // Searching the list, rather than comparing it whole, tolerates mappings from the tester's
  // environment.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "COM1=rfc2217://127.0.0.1:4001"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "COM3=RFC2217://[::1]:7000"), listed.end());
}

TEST(RemoteUrlTest, TakesHostAndPortAndRefusesTheRest) {
  // Ports run from 1 to 65535 without a leading zero. Brackets around an IPv6 address are required
  // and are not part of the resulting host; without them, the 2000 in fe80::1:2000 could be the
  // address's last group.
  const struct {
    const char* url;
    const char* host;  // null: refused
    const char* port;
  } cases[] = {
      {"rfc2217://lab-pi:2000", "lab-pi", "2000"},
      {"RFC2217://Lab.example.org:65535", "Lab.example.org", "65535"},
      {"rfc2217://192.168.1.20:4001", "192.168.1.20", "4001"},
      {"rfc2217://[fe80::1]:1", "fe80::1", "1"},
      {"rfc2217://lab-pi", nullptr, nullptr},
      {"rfc2217://:2000", nullptr, nullptr},
      {"rfc2217://lab-pi:0", nullptr, nullptr},
      {"rfc2217://lab-pi:65536", nullptr, nullptr},
      {"rfc2217://lab-pi:020", nullptr, nullptr},
      {"rfc2217://lab-pi:telnet", nullptr, nullptr},
      {"rfc2217://lab pi:2000", nullptr, nullptr},
      {"rfc2217://lab-pi:2000/", nullptr, nullptr},
      {"rfc2217://fe80::1:2000", nullptr, nullptr},
      {"rfc2217://[fe80::g]:2000", nullptr, nullptr},
      {"rfc2217://user@lab-pi:2000", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::optional<TRemoteUrl> url = ParseRemoteUrl(c.url);
    // Copying char by char into UTF-16 is correct here because the URLs are plain ASCII.
    std::u16string device(c.url, c.url + std::char_traits<char>::length(c.url));
    if (c.host == nullptr) {
      EXPECT_FALSE(url) << c.url;
      EXPECT_EQ(ErrorOf([&] { CheckDevice(device); }).Kind(), TErrorKind::BadDevice) << c.url;
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_NO_THROW(CheckDevice(device)) << c.url;
  }
}

}  // namespace
}  // namespace connector
