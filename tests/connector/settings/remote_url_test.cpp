// A remote port's URL with a typo: the refusal points at the mistake. Each row is what was
// typed and the words its text must hold.
#include "settings/remote_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "settings/device_name.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::ErrorOf;
using test::TScopedEnv;
using test::TTempDir;

// One row: the device text as typed, and pieces that the refusal must contain, in whatever order
// they appear.
struct TTypo {
  std::string typed;
  std::vector<std::string> words;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside TTypo. A
// failing row then shows its URL instead of raw bytes.
void PrintTo(const TTypo& t, std::ostream* os) {
  *os << t.typed;
}

class RemoteUrlTypo : public testing::TestWithParam<TTypo> {};

TEST_P(RemoteUrlTypo, TheTextPointsAtTheMistake) {
  const TTypo& t = GetParam();
  // Widening char by char suffices while the rows stay ASCII; a UTF-8 sequence would be split into
  // wrong characters.
  const std::u16string device(t.typed.begin(), t.typed.end());
  TConnectorError e = ErrorOf([&] { CheckDevice(device); });
  EXPECT_EQ(e.Kind(), TErrorKind::BadDevice);
  const std::string text = e.what();
  for (const std::string& word : t.words) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
  // Whatever the mistake, the text also shows the correct form.
  EXPECT_NE(text.find("rfc2217://host:port"), std::string::npos) << text;
}

// Rows run along the URL from left to right: scheme, slashes, port, host, brackets. Near misses
// such as rfc2271 and rfc217 must bring the suggestion rfc2217, and an upper-case typo is quoted
// as typed. For a missing port, the text offers the user's own host completed with one.
INSTANTIATE_TEST_SUITE_P(
    Typos, RemoteUrlTypo,
    testing::Values(
        TTypo{"rfc2271://lab-pi:2000", {"'rfc2271' is not a known scheme: did you mean rfc2217?"}},
        TTypo{"RFC2271://lab-pi:2000", {"'RFC2271' is not a known scheme: did you mean rfc2217?"}},
        TTypo{"rcf2217://lab-pi:2000", {"did you mean rfc2217?"}},
        TTypo{"rfc217://lab-pi:2000", {"did you mean rfc2217?"}},
        TTypo{"http://lab-pi:2000", {"'http' is not a known scheme"}},
        TTypo{"telnet://lab-pi:2000", {"'telnet' is not a known scheme", "TCP client"}},
        TTypo{"rfc2217:lab-pi:2000", {"two slashes"}},
        TTypo{"rfc2217:/lab-pi:2000", {"two slashes"}},
        TTypo{"rfc2217://lab-pi:abc", {"the port 'abc' is not a number"}},
        TTypo{"rfc2217://lab-pi:telnet", {"the port 'telnet' is not a number"}},
        TTypo{"rfc2217://lab-pi", {"no port after the host 'lab-pi'", "rfc2217://lab-pi:2000"}},
        TTypo{"rfc2217://lab-pi:", {"no port after the host 'lab-pi'"}},
        TTypo{"rfc2217://lab-pi:65536", {"the port '65536' is out of range", "1 to 65535"}},
        TTypo{"rfc2217://lab-pi:0", {"the port '0' is out of range"}},
        TTypo{"rfc2217://lab-pi:020", {"'020' begins with 0"}},
        TTypo{"rfc2217://lab-pi:2000/", {"'/' follows the port 2000"}},
        TTypo{"rfc2217://:2000", {"no host before the port '2000'"}},
        TTypo{"rfc2217://", {"no host"}},
        TTypo{"rfc2217://lab pi:2000", {"the host 'lab pi' holds a blank"}},
        TTypo{"rfc2217://user@lab-pi:2000", {"holds '@'", "no user name"}},
        TTypo{"rfc2217://fe80::1:2000", {"an IPv6 address goes in brackets"}},
        TTypo{"rfc2217://[fe80::g]:2000", {"the IPv6 address 'fe80::g' holds 'g'"}},
        TTypo{"rfc2217://[fe80::1:2000", {"no closing ']'"}},
        TTypo{"rfc2217://[fe80::1]2000", {"'2000' follows the host '[fe80::1]'"}}));

// An empty result does not mean that the name is valid: ttyUSB0 and lab-pi:2000 are no device
// names either, but they have no scheme, so there is no URL mistake to explain.
TEST(RemoteUrlMistake, NoneForWhatIsTakenOrNotWrittenAsAUrl) {
  for (const char* name : {"rfc2217://lab-pi:2000", "RFC2217://[::1]:7000", "COM1", "/dev/ttyUSB0",
                           "ttyUSB0", "lab-pi:2000"}) {
    EXPECT_EQ(RemoteUrlMistake(name), "") << name;
  }
}

// The devices file's line with a typo in its URL says the same.
TEST(RemoteUrlMistake, InADeviceMapping) {
  // There is no fixture here, so the test sets up its own folder and clears the COM1 variable,
  // which would otherwise win over the file.
  TTempDir config;
  TScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
  TScopedEnv com1("VORNIC_DEVICE_COM1", std::nullopt);
  config.Write("vornic/devices", "COM1=rfc2217://lab-pi:abc\n");
  const std::string text = ErrorOf([] { ResolveDeviceName(u"COM1"); }).what();
  EXPECT_NE(text.find("line 1"), std::string::npos) << text;
  EXPECT_NE(text.find("the port 'abc' is not a number"), std::string::npos) << text;
}

}  // namespace
}  // namespace connector
