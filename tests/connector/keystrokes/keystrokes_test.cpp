#include "keystrokes/keystrokes.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "fixtures.h"
#include "texts/error.h"

namespace connector {
namespace {

// The keys pressed for each character on the US layout, Shift held or not, as the kernel
// numbers them.
struct TUsKey {
  int code;
  bool shift;
  friend bool operator==(const TUsKey&, const TUsKey&) = default;
};

std::vector<TUsKey> UsKeysFor(std::string_view bytes, TLeftOut* leftOut) {
  test::TTempDir dir;
  const std::string path = dir.Write("events", "");
  {
    TVirtualKeyboard keyboard(TFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), path,
                              {"us", "", "", "", ""});
    EXPECT_TRUE(keyboard.Type(bytes, leftOut));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<TUsKey> keys;
  bool shift = false;
  input_event ev{};
  while (in.read(reinterpret_cast<char*>(&ev), sizeof ev)) {
    if (ev.type == EV_KEY && ev.code == KEY_LEFTSHIFT) {
      shift = ev.value != 0;
    } else if (ev.type == EV_KEY && ev.value == 1) {
      keys.push_back({ev.code, shift});
    }
  }
  return keys;
}

TEST(KeystrokesTest, CharactersMapToUsLayoutKeys) {
  TLeftOut leftOut;
  std::vector<TUsKey> keys = UsKeysFor("aZ0!\r\t -_", &leftOut);
  std::vector<TUsKey> expected = {
      {KEY_A, false},     {KEY_Z, true},      {KEY_0, false},
      {KEY_1, true},      {KEY_ENTER, false}, {KEY_TAB, false},
      {KEY_SPACE, false}, {KEY_MINUS, false}, {KEY_MINUS, true},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(leftOut.count, 0u);
}

// Characters, not bytes: é is one character (two bytes) without a key on this layout.
TEST(KeystrokesTest, CharactersWithoutKeyAreCounted) {
  TLeftOut leftOut;
  std::vector<TUsKey> keys = UsKeysFor("a\xc3\xa9\x01z", &leftOut);
  EXPECT_EQ(keys, (std::vector<TUsKey>{{KEY_A, false}, {KEY_Z, false}}));
  EXPECT_EQ(leftOut.count, 2u);
  EXPECT_EQ(leftOut.first, U'é');
  EXPECT_EQ(LeftOutDetail(leftOut), "2 characters (the first: \"é\", U+00E9)");
}

TEST(KeystrokesTest, LineEndsPressReturnOnceAndTextIsDecodedAcrossBursts) {
  const struct {
    std::vector<std::string> bursts;
    std::u32string typed;
  } cases[] = {
      {{"a\rb\nc\r\nd"}, U"a\rb\rc\rd"},
      {{"a\r", "\nb"}, U"a\rb"},       // CR LF split between bursts
      {{"\n\n"}, U"\r\r"},             // two line ends
      {{"x\t\xc3", "\xa4"}, U"x\tä"},  // a character split between bursts
      {{"\xe2\x82", "\xac!"}, U"€!"},
      {{"\xe9t\xc3"}, U"\xDCE9t"},          // no UTF-8: a byte of its own; its start waits
      {{"\xff", "\x80"}, U"\xDCFF\xDC80"},  // never valid: at once
  };
  for (const auto& c : cases) {
    TTypedText text;
    std::u32string typed;
    for (const std::string& burst : c.bursts) {
      typed += text.Next(burst);
    }
    EXPECT_EQ(typed, c.typed) << c.bursts[0];
  }
  TLeftOut byte;
  byte.Add(U'\xDCE9');
  EXPECT_EQ(LeftOutDetail(byte), "1 character (byte 0xE9, which is not UTF-8 text)");
  byte.Add(U'x');
  EXPECT_EQ(byte.first, U'\xDCE9');
  EXPECT_FALSE(IsTypeable(U'\x1b'));
  EXPECT_FALSE(IsTypeable(U'\x7f'));
  EXPECT_TRUE(IsTypeable(U'\t'));
}

TEST(KeystrokesTest, TheLayoutIsTheOneTheUserSet) {
  test::TTempDir dir;
  const std::string defaults =
      dir.Write("keyboard",
                "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n"
                "XKBVARIANT=\"nodeadkeys\"\nXKBOPTIONS=\"compose:ralt\"\n\nBACKSPACE=\"guess\"\n");
  test::TScopedEnv variant("XKB_DEFAULT_VARIANT", "dvorak");
  {
    test::TScopedEnv layout("XKB_DEFAULT_LAYOUT", "us");
    const TLayoutNames names = SessionLayout(defaults);
    EXPECT_EQ(LayoutLabel(names), "us(dvorak)");
    EXPECT_EQ(names.source, "XKB_DEFAULT_LAYOUT");
  }
  test::TScopedEnv layout("XKB_DEFAULT_LAYOUT", std::nullopt);
  const TLayoutNames names = SessionLayout(defaults);
  EXPECT_EQ(LayoutLabel(names), "de(nodeadkeys)");
  EXPECT_EQ(names.options, "compose:ralt");
  EXPECT_EQ(names.model, "pc105");
  EXPECT_EQ(names.source, defaults);
  EXPECT_EQ(LayoutLabel(SessionLayout(dir.Path() + "/none")), "us");
}

TEST(KeystrokesTest, AKeyboardSettingsFileThatCannotBeTakenIsRefusedWithAShortText) {
  struct TCase {
    const char* name;
    std::string content;  // empty: a folder stands there
    const char* said;     // in the text; nullptr: taken, the layout is de
  };
  const std::string endless(10'000'000, 'x');
  const TCase cases[] = {
      {"a layout 10 MB long", "XKBLAYOUT=\"" + endless + "\"\n", "line 1 of which is longer"},
      {"a NUL in the variant",
       "XKBLAYOUT=de\nXKBVARIANT=\"nodead" + std::string(1, '\0') + "keys\"\n",
       "line 2 of which holds a NUL byte"},
      {"a folder", "", "which is a folder, not a file"},
      {"a 10 MB comment and another setting",
       "# " + endless + "\nBACKSPACE=" + endless + "\nXKBLAYOUT=de\n", nullptr},
  };
  test::TScopedEnv layout("XKB_DEFAULT_LAYOUT", std::nullopt);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir dir;
    const std::string path = dir.Path() + "/keyboard";
    if (c.content.empty()) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else {
      std::ofstream(path, std::ios::binary) << c.content;
    }
    if (c.said == nullptr) {
      EXPECT_EQ(LayoutLabel(SessionLayout(path)), "de");
      continue;
    }
    try {
      SessionLayout(path);
      ADD_FAILURE() << "taken";
    } catch (const TConnectorError& e) {
      EXPECT_EQ(e.Kind(), TErrorKind::KeyboardLayout);
      const std::string text = e.what();
      EXPECT_NE(text.find(path + ", " + c.said), std::string::npos) << text.substr(0, 300);
      EXPECT_LT(text.size(), 600u);
    }
  }
}

TEST(KeystrokesTest, AnUnknownLayoutIsQuotedAsAShortPieceWithControlBytesShown) {
  const std::string name = "qq\x1b[2J" + std::string(100'000, 'q');
  try {
    TVirtualKeyboard(TFd(), "/dev/uinput", {name, "", "", "", "XKB_DEFAULT_LAYOUT"});
    FAIL();
  } catch (const TConnectorError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("'qq\\x1B[2Jqqq"), std::string::npos) << text.substr(0, 300);
    EXPECT_LT(text.size(), 600u);
  }
}

TEST(KeystrokesTest, AnUnknownLayoutSaysWhichAndWhereItWasNamed) {
  test::TTempDir dir;
  try {
    TVirtualKeyboard(TFd(), "/dev/uinput", {"qq", "", "", "", "XKB_DEFAULT_LAYOUT"});
    FAIL();
  } catch (const TConnectorError& e) {
    EXPECT_EQ(e.Kind(), TErrorKind::KeyboardLayout);
    const std::string text = e.what();
    EXPECT_NE(text.find("'qq' (named in XKB_DEFAULT_LAYOUT) is not known"), std::string::npos)
        << text;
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
