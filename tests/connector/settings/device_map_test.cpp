// The devices file as users write it, and as it goes wrong: each row is a file, the name
// looked up, and the target it must give or the words its error must hold.
#include "settings/device_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "fixtures.h"
#include "settings/device_name.h"
#include "settings/port_enum.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::ErrorOf;
using test::TScopedEnv;
using test::TTempDir;

const std::string kLong(10 * 1024 * 1024, 'a');

// A row has either a target or words: the words are looked at only when target is empty, and each
// must occur somewhere in the text.
struct TMapCase {
  const char* what;
  std::string content;
  std::u16string device;
  std::string target;                   // what it resolves to; empty: refused
  std::vector<std::string> words = {};  // what the refusal says
};

// GoogleTest finds this overload by the type of its argument and prints a failing row by its name,
// where it would otherwise dump the object's bytes.
void PrintTo(const TMapCase& c, std::ostream* os) {
  *os << c.what;
}

// The folder is declared before xdg_, whose initializer asks for its path, and members are built
// in that order. COM1 and COM2 are unset because a variable wins over the file: one left in the
// tester's shell would decide the result instead of the row.
class DeviceMapFile : public testing::TestWithParam<TMapCase> {
 protected:
  TTempDir config_;
  TScopedEnv xdg_{"XDG_CONFIG_HOME", config_.Path()};
  TScopedEnv com1_{"VORNIC_DEVICE_COM1", std::nullopt};
  TScopedEnv com2_{"VORNIC_DEVICE_COM2", std::nullopt};
};

TEST_P(DeviceMapFile, GivesItsTargetOrSaysWhatIsWrongWhere) {
  const TMapCase& c = GetParam();
  config_.Write("vornic/devices", c.content);
  if (!c.target.empty()) {
    EXPECT_EQ(ResolveDeviceName(c.device), c.target);
    return;
  }
  TConnectorError e = ErrorOf([&] { ResolveDeviceName(c.device); });
  EXPECT_EQ(e.Kind(), TErrorKind::BadDeviceMap);
  const std::string text = e.what();
  EXPECT_NE(text.find(DeviceMapPath()), std::string::npos) << text;
  for (const std::string& word : c.words) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
  // A bad line is quoted, not repeated: a 10 MB line makes a short text.
  EXPECT_LT(text.size(), 1000u) << text.substr(0, 1000);
}

// A bad line matters only if it concerns the name looked up. One without a usable name is reported
// only when no other line maps that name, so "nonsense" above "COM1=/dev/b" does no harm. When
// nothing maps COM1 and no line is bad, the answer is /dev/ttyS0, even after a 10 MB comment. The
// rows with a NUL give their length, as a string made from a plain literal would end at the NUL:
// the 21 bytes are 17 up to it, the NUL, "/x" and the newline.
INSTANTIATE_TEST_SUITE_P(
    Lines, DeviceMapFile,
    testing::Values(
        TMapCase{"comment after the path", "COM1=/dev/ttyUSB0  # the scale\n", u"COM1",
                 "/dev/ttyUSB0"},
        TMapCase{"comment after a tab", "COM1 = /dev/ttyUSB0\t#scale\n", u"COM1", "/dev/ttyUSB0"},
        TMapCase{"a # inside a path is the path's", "COM1=/dev/serial/by-id/usb-x#1\n", u"COM1",
                 "/dev/serial/by-id/usb-x#1"},
        TMapCase{"blank lines and comments", "\n   \n\t\n# mine\n  # also\r\nCOM1=/dev/a\r\n\n",
                 u"COM1", "/dev/a"},
        TMapCase{"a bad line for another name", "COM2=relative\ncom2 /dev/x\nCOM1=/dev/ttyUSB0\n",
                 u"COM1", "/dev/ttyUSB0"},
        TMapCase{"a line without a name, with our own line below", "nonsense\nCOM1=/dev/b\n",
                 u"COM1", "/dev/b"},
        TMapCase{"a bad line for the name used",
                 "COM2=/dev/x\nCOM1=relative # typo\n",
                 u"COM1",
                 "",
                 {"line 2", "COM1", "'relative'", "neither an absolute path"}},
        TMapCase{"a garbled line for the name used",
                 "COM2=/dev/x\ncom1 : /dev/y\n",
                 u"com1",
                 "",
                 {"line 2", "not of the form COMn=/path", "'com1 : /dev/y'"}},
        TMapCase{"a line without a name, and none for ours",
                 "COM2=/dev/x\n=/dev/y\n",
                 u"COM1",
                 "",
                 {"line 2", "not a COMn name", "no other line maps COM1"}},
        TMapCase{"a 10 MB line for the name used",
                 "COM1=/" + kLong + "\n",
                 u"COM1",
                 "",
                 {"line 1", "longer than 4200 bytes", "'COM1=/aaaa", "...'"}},
        TMapCase{"a 10 MB line for another name", "COM2=/" + kLong + "\nCOM1=/dev/c\n", u"COM1",
                 "/dev/c"},
        TMapCase{"a 10 MB line without an end", "# " + kLong, u"COM1", "/dev/ttyS0"},
        TMapCase{"a NUL inside the target",
                 std::string("COM1=/dev/ttyUSB0\0/x\n", 21),
                 u"COM1",
                 "",
                 {"line 1", "NUL", "'COM1=/dev/ttyUSB0\\x00/x'"}},
        TMapCase{"a NUL in another name's line", std::string("COM2=/dev/a\0b\nCOM1=/dev/c\n", 25),
                 u"COM1", "/dev/c"},
        TMapCase{"control bytes are shown, not sent",
                 "COM1=\x1b[2Jrelative\n",
                 u"COM1",
                 "",
                 {"'\\x1B[2Jrelative'"}},
        TMapCase{"a control character inside a path",
                 "COM1=/dev/tty\x1bUSB0\n",
                 u"COM1",
                 "",
                 {"line 1", "control character", "'/dev/tty\\x1BUSB0'"}},
        TMapCase{"the first line for a name counts", "COM1=/dev/first\nCOM1=relative\n", u"COM1",
                 "/dev/first"}));

// The TEST_F tests borrow the fixture for its folder and environment. They run without a row, so
// they must not call GetParam.
TEST_F(DeviceMapFile, AFolderWhereTheFileShouldBeIsSaid) {
  std::filesystem::create_directories(config_.Path() + "/vornic/devices");
  TConnectorError e = ErrorOf([] { ResolveDeviceName(u"COM1"); });
  EXPECT_EQ(e.Kind(), TErrorKind::BadDeviceMap);
  EXPECT_NE(std::string(e.what()).find(DeviceMapPath() + " is a folder"), std::string::npos)
      << e.what();
  // A path or a variable does not need the file.
  EXPECT_EQ(ResolveDeviceName(u"/dev/ttyUSB1"), "/dev/ttyUSB1");
  TScopedEnv var("VORNIC_DEVICE_COM1", "/dev/ttyUSB2");
  EXPECT_EQ(ResolveDeviceName(u"COM1"), "/dev/ttyUSB2");
  // The variable answers for COM1, yet reading the map still reports the folder. A result of 0
  // from rfind with position 0 means the text starts with these words, and at() throws if there is
  // no problem to look at.
  EXPECT_EQ(ReadDeviceMap().problems.at(0).reason.rfind("is a folder", 0), 0u);
}

TEST_F(DeviceMapFile, APipeWhereTheFileShouldBeIsSaidWithoutWaitingForAWriter) {
  std::filesystem::create_directories(config_.Path() + "/vornic");
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so code that simply opened the file would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo((config_.Path() + "/vornic/devices").c_str(), 0600), 0);
  TConnectorError e = ErrorOf([] { ResolveDeviceName(u"COM1"); });
  EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
}

TEST_F(DeviceMapFile, AVariableWithAControlCharacterIsRefused) {
  TScopedEnv var("VORNIC_DEVICE_COM1", "/dev/tty\nUSB0");
  TConnectorError e = ErrorOf([] { ResolveDeviceName(u"COM1"); });
  EXPECT_EQ(e.Kind(), TErrorKind::BadDeviceMap);
  // The text blames the variable, not the file, and shows the newline as \x0A, which keeps the
  // message on one line.
  EXPECT_NE(std::string(e.what()).find("VORNIC_DEVICE_COM1 maps COM1 to '/dev/tty\\x0AUSB0'"),
            std::string::npos)
      << e.what();
}

// Without XDG_CONFIG_HOME every text names the file where it is, never the variable.
TEST_F(DeviceMapFile, WithoutXdgConfigHomeTheTextsShowTheRealPath) {
  // With the variable gone, the file is looked for in .config below HOME, so HOME has to point
  // into the test's folder.
  TScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
  TScopedEnv home("HOME", config_.Path());
  config_.Write(".config/vornic/devices", "COM1=relative\n");
  const std::string text = ErrorOf([] { ResolveDeviceName(u"COM1"); }).what();
  EXPECT_NE(text.find(config_.Path() + "/.config/vornic/devices, line 1"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("$XDG_CONFIG_HOME"), std::string::npos) << text;
  // An error built by hand, without a lookup, takes its text from the kind alone and must show the
  // real path as well.
  const std::string general = TConnectorError(TErrorKind::BadDeviceMap, 0, "COM1").what();
  EXPECT_NE(general.find(config_.Path() + "/.config/vornic/devices"), std::string::npos) << general;
  EXPECT_EQ(general.find("$XDG_CONFIG_HOME"), std::string::npos) << general;
}

// A stream that counts what is taken from it.
class TCountingBuf : public std::stringbuf {
 public:
  using std::stringbuf::stringbuf;
  // The get area of a string buffer covers the whole content, so the distance from its start to
  // the read position is the number of bytes consumed.
  std::size_t Taken() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// One lookup reads the lines up to its own and keeps none of them.
TEST(DeviceMapLookup, ReadsOnlyWhatItNeeds) {
  // The first line maps COM2, because 1 % 9999 + 1 is 2, and takes 33 bytes, so a lookup that
  // stops there stays well below 100. Names repeat after 9999 lines with other targets, which
  // shows that the first one counts. COM9999 is the highest, so COM10000 is never mapped.
  std::string content;
  for (int n = 1; n <= 100000; ++n) {
    content += "COM" + std::to_string(n % 9999 + 1) + "=/dev/serial/by-id/adapter-" +
               std::to_string(n) + "\n";
  }
  TCountingBuf buf(content);
  std::istream in(&buf);
  EXPECT_EQ(FindInDeviceMap(in, "COM2", "devices"), "/dev/serial/by-id/adapter-1");
  EXPECT_LT(buf.Taken(), 100u);
  // A name that no line maps needs the whole file, still one line at a time.
  std::istringstream all(content);
  // A name without a line gives an empty string, not an error.
  EXPECT_EQ(FindInDeviceMap(all, "COM10000", "devices"), "");
}

TEST(DeviceMapContent, ListsEveryMappingAndEveryProblemWithItsLine) {
  std::istringstream in(
      "COM1=/dev/a # ok\nCOM2=relative\nnonsense\nCOM1=/dev/later\nCOM3=rfc2217://h:1\n"
      "COM2=/dev/b\n");
  TDeviceMapContent content = ReadDeviceMapContent(in, "/x/devices");
  ASSERT_EQ(content.mappings.size(), 2u);
  EXPECT_EQ(content.mappings[0].comName + "=" + content.mappings[0].target, "COM1=/dev/a");
  EXPECT_EQ(content.mappings[1].comName + "=" + content.mappings[1].target, "COM3=rfc2217://h:1");
  ASSERT_EQ(content.problems.size(), 2u);
  EXPECT_EQ(content.problems[0].comName, "COM2");
  EXPECT_EQ(content.problems[0].line, 2);
  // "nonsense" names no port, so the problem has an empty name and only its line number says where
  // it is.
  EXPECT_EQ(content.problems[1].comName, "");
  EXPECT_EQ(DeviceMapProblemText(content.problems[1]),
            "/x/devices, line 3 is not of the form COMn=/path: 'nonsense'");
}

// The configuration dialog's list shows a name whose line is bad, with where and why, so
// that it is found before the port is opened.
TEST_F(DeviceMapFile, ThePortListShowsBadLines) {
  config_.Write("vornic/devices", "COM1=/dev/null\nCOM2=relative\n");
  TDeviceMapContent map = ReadDeviceMap();
  // Roots that do not exist keep the machine's own ttys out. The loop below still picks its
  // entries by path, which for names from the map, usable or not, is the COM name itself, so other
  // entries in the list do not disturb the count.
  TPortRoots none{config_.Path() + "/none", config_.Path() + "/none", config_.Path() + "/none"};
  std::vector<TPortInfo> ports = EnumeratePorts(none, map.mappings, map.problems);
  std::vector<std::string> labels;
  for (const TPortInfo& p : ports) {
    if (p.path == "COM1" || p.path == "COM2") {
      labels.push_back(p.label);
    }
  }
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].rfind("COM1 = /dev/null", 0), 0u) << labels[0];
  EXPECT_EQ(labels[1].rfind("COM2: not usable (", 0), 0u) << labels[1];
  EXPECT_NE(labels[1].find("line 2"), std::string::npos) << labels[1];
}

}  // namespace
}  // namespace connector
