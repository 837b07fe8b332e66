// The virtual keyboard's key events, without /dev/uinput: written to a file instead, then
// pressed into a keyboard state of the layout (libxkbcommon) with the compose table that a
// receiving program applies, which gives the text a program on that layout would get.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "com/text.h"
#include "fixtures.h"
#include "keystrokes/keystrokes.h"
#include "texts/error.h"

namespace connector {
namespace {

// The text to type: every printable ASCII character, then some that layouts place on other
// levels or on dead keys.
std::string AsciiAndMore() {
  std::string text;
  for (char c = 0x20; c < 0x7F; ++c) {
    text += c;
  }
  return text + "äöüß€°µ§";
}

// What a program on `layout` gets from the key events.
class TReceivingState {
 public:
  explicit TReceivingState(const TLayoutNames& layout) {
    const xkb_rule_names names{nullptr, nullptr, layout.layout.c_str(), layout.variant.c_str(),
                               layout.options.c_str()};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    state_ = xkb_state_new(keymap_);
    table_ = xkb_compose_table_new_from_locale(context_, "C.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    compose_ = xkb_compose_state_new(table_, XKB_COMPOSE_STATE_NO_FLAGS);
  }
  ~TReceivingState() {
    xkb_compose_state_unref(compose_);
    xkb_compose_table_unref(table_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  TReceivingState(const TReceivingState&) = delete;
  TReceivingState& operator=(const TReceivingState&) = delete;

  std::string Text(const std::vector<input_event>& events) {
    std::string text;
    for (const input_event& ev : events) {
      if (ev.type != EV_KEY) {
        continue;
      }
      const xkb_keycode_t key = ev.code + 8u;
      if (ev.value == 1) {
        Pressed(key, &text);
      }
      xkb_state_update_key(state_, key, ev.value != 0 ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    return text;
  }
  // Whether every key is up and no modifier is held, latched or locked.
  bool AtRest() const {
    return xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE) == 0 &&
           xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE) == 0;
  }

 private:
  void Pressed(xkb_keycode_t key, std::string* text) {
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, key);
    if (xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_IGNORED) {
      return;  // a modifier
    }
    char utf8[64];
    switch (xkb_compose_state_get_status(compose_)) {
      case XKB_COMPOSE_COMPOSING:
        return;
      case XKB_COMPOSE_COMPOSED:
        xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
        *text += utf8;
        break;
      case XKB_COMPOSE_CANCELLED:
        break;
      case XKB_COMPOSE_NOTHING:
        xkb_state_key_get_utf8(state_, key, utf8, sizeof utf8);
        *text += utf8;
        break;
    }
    xkb_compose_state_reset(compose_);
  }

  xkb_context* context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_table* table_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
};

std::vector<input_event> EventsIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<input_event> events(bytes.size() / sizeof(input_event));
  std::memcpy(events.data(), bytes.data(), events.size() * sizeof(input_event));
  return events;
}

struct TTyped {
  std::string text;
  TLeftOut leftOut;
  bool atRest;
};

TTyped TypeOn(const TLayoutNames& layout, const std::vector<std::string>& bursts) {
  test::TTempDir dir;
  const std::string path = dir.Write("events", "");
  TTyped typed{};
  {
    TVirtualKeyboard keyboard(TFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), path, layout);
    for (const std::string& burst : bursts) {
      EXPECT_TRUE(keyboard.Type(burst, &typed.leftOut));
    }
  }
  TReceivingState receiver(layout);
  typed.text = receiver.Text(EventsIn(path));
  typed.atRest = receiver.AtRest();
  return typed;
}

TLayoutNames Layout(const char* layout, const char* variant = "") {
  return {layout, variant, "", "", ""};
}

// Every character that the layout has on a key, at any level, or behind a dead key arrives
// exactly; each other one is counted and nothing is typed in its place. A virtual keyboard
// types through the session's keymap and cannot add keys to it.
TEST(VirtualKeyboardTest, EachLayoutTypesWhatItHasKeysForAndCountsTheRest) {
  test::TScopedEnv locale("LC_ALL", "C.UTF-8");
  const std::string text = AsciiAndMore();
  const struct {
    const char* layout;
    const char* variant;
    const char* missing;  // what no key of the layout gives, in the order of the text
  } cases[] = {
      {"us", "", "äöüß°µ§"},    {"de", "", ""},           {"fr", "", ""},
      {"cz", "", "µ"},          {"us", "dvorak", "ß°µ§"}, {"us", "altgr-intl", ""},
      {"de", "nodeadkeys", ""}, {"ch", "fr", ""},         {"de", "neo", "µ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ")");
    const TTyped typed = TypeOn(Layout(c.layout, c.variant), {text});
    std::string expected;
    std::size_t missing = 0;
    for (char32_t ch : CodePointsOf(text)) {
      std::string one;
      AppendUtf8(one, ch);
      const bool left = ch > 0x7F && std::string_view(c.missing).find(one) != std::string::npos;
      missing += left ? 1 : 0;
      expected += left ? "" : one;
    }
    EXPECT_EQ(typed.text, expected);
    EXPECT_EQ(typed.leftOut.count, missing);
    if (missing > 0) {
      EXPECT_EQ(typed.leftOut.first, CodePointsOf(c.missing)[0]);
    }
    EXPECT_TRUE(typed.atRest);
  }
}

// Bursts as they arrive: line ends press Return once, a character split between two bursts
// is typed once it is whole, and what the layout lacks (an emoji on any) is counted.
TEST(VirtualKeyboardTest, BurstsTypeLineEndsOnceAndCountWhatNoKeyGives) {
  test::TScopedEnv locale("LC_ALL", "C.UTF-8");
  const TTyped typed =
      TypeOn(Layout("de"), {"Gr\xc3", "\xbc\xc3\x9f\r", "\n\xf0\x9f\x98\x80z\r\n\ty\x01\n"});
  EXPECT_EQ(typed.text, "Grüß\rz\r\ty\r");
  EXPECT_EQ(typed.leftOut.count, 2u);
  EXPECT_EQ(typed.leftOut.first, U'\U0001F600');
  EXPECT_TRUE(typed.atRest);
}

// A character that no layout has: counted, named in the error, nothing typed in its place.
TEST(VirtualKeyboardTest, AnEmojiOnUsIsCountedReportedAndNotTyped) {
  const TTyped typed = TypeOn(Layout("us"), {"a\xf0\x9f\x98\x80"
                                             "b"});
  EXPECT_EQ(typed.text, "ab");
  ASSERT_EQ(typed.leftOut.count, 1u);
  const TConnectorError error(TErrorKind::KeysLeftOut, 0, "/dev/uinput (keyboard layout us)",
                              LeftOutDetail(typed.leftOut));
  EXPECT_STREQ(error.what(),
               "Not all received characters could be typed as keystrokes through /dev/uinput "
               "(keyboard layout us): 1 character (\"\xf0\x9f\x98\x80\", U+1F600) has no key "
               "there and was left out, with nothing typed in its place. The data still arrive "
               "in full as events.");
}

}  // namespace
}  // namespace connector
