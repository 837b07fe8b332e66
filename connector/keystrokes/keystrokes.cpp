#include "keystrokes/keystrokes.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "keystrokes/xtest_keyboard.h"
#include "texts/error.h"

namespace connector {

namespace {

struct TKeyOf {
  char ch;
  int code;
  bool shift;
};

// The punctuation of the US layout; letters and digits are computed.
constexpr TKeyOf kPunctuation[] = {
    {' ', KEY_SPACE, false},      {'\n', KEY_ENTER, false},     {'\r', KEY_ENTER, false},
    {'\t', KEY_TAB, false},       {'-', KEY_MINUS, false},      {'_', KEY_MINUS, true},
    {'=', KEY_EQUAL, false},      {'+', KEY_EQUAL, true},       {'[', KEY_LEFTBRACE, false},
    {'{', KEY_LEFTBRACE, true},   {']', KEY_RIGHTBRACE, false}, {'}', KEY_RIGHTBRACE, true},
    {';', KEY_SEMICOLON, false},  {':', KEY_SEMICOLON, true},   {'\'', KEY_APOSTROPHE, false},
    {'"', KEY_APOSTROPHE, true},  {'`', KEY_GRAVE, false},      {'~', KEY_GRAVE, true},
    {'\\', KEY_BACKSLASH, false}, {'|', KEY_BACKSLASH, true},   {',', KEY_COMMA, false},
    {'<', KEY_COMMA, true},       {'.', KEY_DOT, false},        {'>', KEY_DOT, true},
    {'/', KEY_SLASH, false},      {'?', KEY_SLASH, true},       {'!', KEY_1, true},
    {'@', KEY_2, true},           {'#', KEY_3, true},           {'$', KEY_4, true},
    {'%', KEY_5, true},           {'^', KEY_6, true},           {'&', KEY_7, true},
    {'*', KEY_8, true},           {'(', KEY_9, true},           {')', KEY_0, true},
};

constexpr int kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                            KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                            KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
constexpr int kDigits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

bool KeyOf(char ch, TKeyStroke* key) {
  if (ch >= 'a' && ch <= 'z') {
    *key = {kLetters[ch - 'a'], false};
    return true;
  }
  if (ch >= 'A' && ch <= 'Z') {
    *key = {kLetters[ch - 'A'], true};
    return true;
  }
  if (ch >= '0' && ch <= '9') {
    *key = {kDigits[ch - '0'], false};
    return true;
  }
  for (const TKeyOf& k : kPunctuation) {
    if (k.ch == ch) {
      *key = {k.code, k.shift};
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TKeyStroke> KeyStrokesFor(std::string_view bytes, std::size_t* skipped) {
  std::vector<TKeyStroke> keys;
  std::size_t none = 0;
  for (char ch : bytes) {
    TKeyStroke key{};
    if (KeyOf(ch, &key)) {
      keys.push_back(key);
    } else {
      ++none;
    }
  }
  if (skipped != nullptr) {
    *skipped = none;
  }
  return keys;
}

std::string KeyboardDevicePath() {
  const char* path = std::getenv("VORNIC_UINPUT_PATH");
  return path != nullptr && path[0] != '\0' ? path : "/dev/uinput";
}

std::unique_ptr<TVirtualKeyboard> TVirtualKeyboard::Open(const std::string& path) {
  TFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  auto fail = [&] {
    const int err = errno;
    throw TConnectorError(TErrorKind::Keystrokes, err, path);
  };
  if (!fd.Valid()) {
    fail();
  }
  if (::ioctl(fd.Get(), UI_SET_EVBIT, EV_KEY) != 0 ||
      ::ioctl(fd.Get(), UI_SET_EVBIT, EV_SYN) != 0) {
    fail();
  }
  for (int code = KEY_ESC; code <= KEY_CAPSLOCK; ++code) {
    if (::ioctl(fd.Get(), UI_SET_KEYBIT, code) != 0) {
      fail();
    }
  }
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.vendor = 0x1209;
  setup.id.product = 0x0001;
  std::strncpy(setup.name, "Vornic connector keyboard", UINPUT_MAX_NAME_SIZE - 1);
  if (::ioctl(fd.Get(), UI_DEV_SETUP, &setup) != 0 || ::ioctl(fd.Get(), UI_DEV_CREATE) != 0) {
    fail();
  }
  return std::unique_ptr<TVirtualKeyboard>(new TVirtualKeyboard(std::move(fd), path));
}

std::unique_ptr<IKeyboard> OpenKeyboard(const std::string& uinputPath) {
  try {
    return TVirtualKeyboard::Open(uinputPath);
  } catch (const TConnectorError& uinput) {
    std::string why;
    if (std::unique_ptr<IKeyboard> x = TXTestKeyboard::Open(&why)) {
      return x;
    }
    throw TConnectorError(TErrorKind::Keystrokes, uinput.Errno(), uinputPath, why);
  }
}

TVirtualKeyboard::~TVirtualKeyboard() {
  if (fd_.Valid()) {
    ::ioctl(fd_.Get(), UI_DEV_DESTROY);
  }
}

bool TVirtualKeyboard::Emit(int type, int code, int value) {
  input_event ev{};
  ev.type = static_cast<__u16>(type);
  ev.code = static_cast<__u16>(code);
  ev.value = value;
  for (;;) {
    ssize_t n = ::write(fd_.Get(), &ev, sizeof ev);
    if (n == static_cast<ssize_t>(sizeof ev)) {
      return true;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n >= 0) {
      errno = EIO;
    }
    return false;
  }
}

bool TVirtualKeyboard::Type(std::string_view bytes) {
  for (const TKeyStroke& key : KeyStrokesFor(bytes)) {
    bool ok = (!key.shift || Emit(EV_KEY, KEY_LEFTSHIFT, 1)) && Emit(EV_KEY, key.code, 1) &&
              Emit(EV_SYN, SYN_REPORT, 0) && Emit(EV_KEY, key.code, 0) &&
              (!key.shift || Emit(EV_KEY, KEY_LEFTSHIFT, 0)) && Emit(EV_SYN, SYN_REPORT, 0);
    if (!ok) {
      return false;
    }
  }
  return true;
}

}  // namespace connector
