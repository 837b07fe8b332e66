// Received data typed through XTest on an X display of the test's own (Xvfb), into the
// text field of a receiving program that reads characters through its input method: what
// the device sent arrives exactly, on every layout, and the display is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "fixtures.h"
#include "keystrokes/xtest_keyboard.h"
#include "link/connection.h"
#include "support/x_display.h"
#include "texts/status.h"

namespace connector {
namespace {

using namespace std::chrono_literals;
using test::TRecordingEvents;
using Event = TRecordingEvents::TEvent;

std::string AsciiAndMore() {
  std::string text;
  for (char c = 0x20; c < 0x7F; ++c) {
    text += c;
  }
  return text + "äöüß€°µ§";
}

class XTestKeyboardTest : public ::testing::Test {
 protected:
  XTestKeyboardTest()
      : display_("DISPLAY", xvfb_.Display().c_str()),
        uinput_("VORNIC_UINPUT_PATH", "/nonexistent/uinput") {}

  // Sends `bytes` from the device while listening with keystrokes on, in frames of
  // `frameBytes`, and returns what the receiver got once it has `expected` bytes.
  std::string SendAndReceive(const std::string& bytes, std::size_t expected,
                             std::size_t frameBytes = 7) {
    TKeystrokeReceiver receiver(xvfb_.DisplayEnv());
    TConnection connection(events_);
    TSettings settings = test::SerialSettings(pty_.SlavePath());
    settings.sendKeyStrokes = true;
    settings.noOfBytes = static_cast<LONG>(frameBytes);
    settings.timeout = 50;
    connection.Open(settings);
    connection.StartListen(settings);
    pty_.Send(bytes);
    const std::string got = receiver.WaitFor(expected, 30s);
    connection.Close();  // the keyboard puts back what it lent
    return got;
  }

  TXvfb xvfb_;
  test::TScopedEnv display_;
  test::TScopedEnv uinput_;
  test::TPty pty_;
  TRecordingEvents events_;
};

TEST_F(XTestKeyboardTest, EveryLayoutTypesTheWholeTextExactly) {
  const std::string text = AsciiAndMore();
  const struct {
    const char* layout;
    const char* variant;
    bool capsLock;  // locked before, and still locked after
  } cases[] = {
      {"us", "", false},
      {"de", "", false},
      {"fr", "", false},
      {"cz", "", false},
      {"us", "dvorak", false},
      {"de", "", true},
      // Latin letters only in the second group: typed there, and the first put back.
      {"ru,us", "", false},
      // Levels 3 to 6, through the level-3 and level-5 keys.
      {"de", "neo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ")" + (c.capsLock ? " caps" : ""));
    xvfb_.SetLayout(c.layout, c.variant);
    SetCapsLock(xvfb_.Display(), c.capsLock);
    const TKeyboardState before = KeyboardStateOf(xvfb_.Display());
    events_.Clear();
    EXPECT_EQ(SendAndReceive(text, text.size()), text);
    EXPECT_EQ(events_.Count(Event::Error), 0);
    EXPECT_EQ(KeyboardStateOf(xvfb_.Display()), before);
  }
}

// Line ends press Return once, Tab presses Tab; a character the display has no key for is
// typed on a spare key, and a control character is left out with one error for the burst.
TEST_F(XTestKeyboardTest, LineEndsTabsAndWhatNoKeyGives) {
  xvfb_.SetLayout("de", "");
  const TKeyboardState before = KeyboardStateOf(xvfb_.Display());
  const std::string sent = "a\r\nb\nc\rd\t\xf0\x9f\x98\x80\x01\x02z\r";
  const std::string typed = "a\rb\rc\rd\t\xf0\x9f\x98\x80z\r";
  EXPECT_EQ(SendAndReceive(sent, typed.size(), sent.size()), typed);
  ASSERT_EQ(events_.Count(Event::Error), 1);
  for (const Event& e : events_.Events()) {
    if (e.kind == Event::Error) {
      EXPECT_EQ(e.code, ErrorCode(TErrorKind::KeysLeftOut)) << e.text;
      EXPECT_NE(e.text.find("2 characters (the first: control character U+0001)"),
                std::string::npos)
          << e.text;
      EXPECT_NE(e.text.find("the X display " + xvfb_.Display()), std::string::npos) << e.text;
    }
  }
  const std::vector<LONG> codes = events_.StatusCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), stKeysLeftOut), 1);
  EXPECT_EQ(KeyboardStateOf(xvfb_.Display()), before);
}

// A new keymap while listening is followed: the same key now gives other characters.
TEST_F(XTestKeyboardTest, AKeymapChangedWhileTypingIsFollowed) {
  xvfb_.SetLayout("us", "");
  TKeystrokeReceiver receiver(xvfb_.DisplayEnv());
  std::string why;
  std::unique_ptr<TXTestKeyboard> keyboard = TXTestKeyboard::Open(&why);
  ASSERT_TRUE(keyboard) << why;
  TLeftOut leftOut;
  ASSERT_TRUE(keyboard->Type("yz@", &leftOut));
  EXPECT_EQ(receiver.WaitFor(3, 20s), "yz@");
  xvfb_.SetLayout("de", "");
  ASSERT_TRUE(keyboard->Type("yz@", &leftOut));
  EXPECT_EQ(receiver.WaitFor(6, 20s), "yz@yz@");
  EXPECT_EQ(leftOut.count, 0u);
}

}  // namespace
}  // namespace connector
