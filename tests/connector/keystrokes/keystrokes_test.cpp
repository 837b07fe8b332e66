#include "keystrokes/keystrokes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cerrno>

#include "fixtures.h"
#include "texts/error.h"

namespace connector {
namespace {

TEST(KeystrokesTest, CharactersMapToUsLayoutKeys) {
  std::size_t skipped = 99;
  std::vector<TKeyStroke> keys = KeyStrokesFor("aZ0!\r\t -_", &skipped);
  std::vector<TKeyStroke> expected = {
      {KEY_A, false},     {KEY_Z, true},      {KEY_0, false},
      {KEY_1, true},      {KEY_ENTER, false}, {KEY_TAB, false},
      {KEY_SPACE, false}, {KEY_MINUS, false}, {KEY_MINUS, true},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(skipped, 0u);
}

TEST(KeystrokesTest, BytesWithoutKeyAreCounted) {
  std::size_t skipped = 0;
  std::vector<TKeyStroke> keys = KeyStrokesFor("a\xc3\xa9\x01z", &skipped);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(skipped, 3u);
}

TEST(KeystrokesTest, EveryPrintableAsciiCharacterHasAKey) {
  for (char c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(KeyStrokesFor(std::string(1, c)).size(), 1u) << c;
  }
}

TEST(KeystrokesTest, UnavailableDeviceSaysWhy) {
  test::TTempDir dir;
  try {
    TVirtualKeyboard::Open(dir.Path() + "/uinput");
    FAIL();
  } catch (const TConnectorError& e) {
    EXPECT_EQ(e.Kind(), TErrorKind::Keystrokes);
    EXPECT_EQ(e.Errno(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("modprobe uinput"), std::string::npos) << e.what();
  }
  // A file that is not the keyboard device refuses its requests.
  std::string plain = dir.Write("plain", "");
  EXPECT_THROW(TVirtualKeyboard::Open(plain), TConnectorError);
}

// Without uinput the keystrokes go through X; where that cannot be had either, the error
// says why for both ways.
TEST(KeystrokesTest, WithoutUinputOrXTheErrorSaysWhyForBoth) {
  test::TTempDir dir;
  const struct {
    const char* display;
    const char* expected;
  } cases[] = {
      {nullptr, "there is no X display to type on instead (DISPLAY is not set)"},
      {"", "there is no X display"},
      {":65000", "the X display :65000 cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display == nullptr ? "unset" : c.display);
    test::TScopedEnv display("DISPLAY", c.display);
    const std::string path = dir.Path() + "/uinput";
    try {
      OpenKeyboard(path);
      FAIL();
    } catch (const TConnectorError& e) {
      EXPECT_EQ(e.Kind(), TErrorKind::Keystrokes);
      EXPECT_EQ(e.Errno(), ENOENT);
      const std::string text = e.what();
      EXPECT_NE(text.find("Through " + path + ": "), std::string::npos) << text;
      EXPECT_NE(text.find("modprobe uinput"), std::string::npos) << text;
      EXPECT_NE(text.find(std::string("Nor through X: ") + c.expected), std::string::npos) << text;
    }
  }
}

TEST(KeystrokesTest, DevicePathComesFromTheEnvironment) {
  {
    test::TScopedEnv env("VORNIC_UINPUT_PATH", "/tmp/elsewhere");
    EXPECT_EQ(KeyboardDevicePath(), "/tmp/elsewhere");
  }
  test::TScopedEnv env("VORNIC_UINPUT_PATH", std::nullopt);
  EXPECT_EQ(KeyboardDevicePath(), "/dev/uinput");
}

}  // namespace
}  // namespace connector
