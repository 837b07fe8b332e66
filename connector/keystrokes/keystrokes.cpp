#include "keystrokes/keystrokes.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keystrokes/xtest_keyboard.h"
#include "texts/error.h"

namespace connector {

namespace {

// XKB numbers keys as the kernel does, 8 higher.
constexpr std::uint32_t kXkbOffset = 8;
// Every key code that an XKB keycode (at most 255) stands for.
constexpr int kLastKey = 255 - static_cast<int>(kXkbOffset);

void Emit(std::vector<input_event>& events, int type, int code, int value) {
  input_event ev{};
  ev.type = static_cast<__u16>(type);
  ev.code = static_cast<__u16>(code);
  ev.value = value;
  events.push_back(ev);
}

void Key(std::vector<input_event>& events, std::uint32_t xkbKey, bool down) {
  Emit(events, EV_KEY, static_cast<int>(xkbKey - kXkbOffset), down ? 1 : 0);
  Emit(events, EV_SYN, SYN_REPORT, 0);
}

void Press(std::vector<input_event>& events, const TStroke& stroke) {
  for (std::uint8_t i = 0; i < stroke.modCount; ++i) {
    Key(events, stroke.mods[i], true);
  }
  Key(events, stroke.key, true);
  Key(events, stroke.key, false);
  for (std::uint8_t i = stroke.modCount; i > 0; --i) {
    Key(events, stroke.mods[i - 1], false);
  }
}

}  // namespace

std::unique_ptr<TKeyMap> CompileLayout(const TLayoutNames& layout) {
  // The names are the ones asked for, not XKB_DEFAULT_* again behind them.
  std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(
      xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref);
  if (context) {
    // Why it fails is the error's to say, not a log on the program's stderr.
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  }
  const xkb_rule_names names{nullptr, layout.model.c_str(), layout.layout.c_str(),
                             layout.variant.c_str(), layout.options.c_str()};
  std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap(
      context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
              : nullptr,
      xkb_keymap_unref);
  if (!keymap) {
    throw TConnectorError(TErrorKind::KeyboardLayout, 0, LayoutLabel(layout), layout.source);
  }
  // The session's first group is the one the desktop starts in; a virtual keyboard cannot
  // tell which group the user switched to since.
  TKeyMapOptions options;
  options.composeLocale = ComposeLocale();
  return std::make_unique<TKeyMap>(keymap.get(), options);
}

std::string KeyboardDevicePath() {
  const char* path = std::getenv("VORNIC_UINPUT_PATH");
  return path != nullptr && path[0] != '\0' ? path : "/dev/uinput";
}

std::unique_ptr<TVirtualKeyboard> TVirtualKeyboard::Open(const std::string& path,
                                                         const TLayoutNames& layout) {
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
  for (int code = KEY_ESC; code <= kLastKey; ++code) {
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
  // Destroyed again (by the destructor) should the layout not compile.
  auto keyboard = std::make_unique<TVirtualKeyboard>(TFd(), path, layout);
  keyboard->fd_ = std::move(fd);
  keyboard->created_ = true;
  return keyboard;
}

TVirtualKeyboard::TVirtualKeyboard(TFd device, std::string path, const TLayoutNames& layout)
    : fd_(std::move(device)),
      path_(std::move(path)),
      layout_(LayoutLabel(layout)),
      map_(CompileLayout(layout)) {}

std::unique_ptr<IKeyboard> OpenKeyboard(const std::string& uinputPath) {
  try {
    return TVirtualKeyboard::Open(uinputPath);
  } catch (const TConnectorError& uinput) {
    if (uinput.Kind() != TErrorKind::Keystrokes) {
      throw;
    }
    std::string why;
    if (std::unique_ptr<IKeyboard> x = TXTestKeyboard::Open(&why)) {
      return x;
    }
    throw TConnectorError(TErrorKind::Keystrokes, uinput.Errno(), uinputPath, why);
  }
}

TVirtualKeyboard::~TVirtualKeyboard() {
  if (created_ && fd_.Valid()) {
    ::ioctl(fd_.Get(), UI_DEV_DESTROY);
  }
}

std::string TVirtualKeyboard::Name() const {
  return path_ + " (keyboard layout " + layout_ + ")";
}

bool TVirtualKeyboard::Write(const input_event* events, std::size_t count) {
  const char* data = reinterpret_cast<const char*>(events);
  std::size_t left = count * sizeof(input_event);
  while (left > 0) {
    const ssize_t n = ::write(fd_.Get(), data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_.Get(), POLLOUT, 0};
      if (::poll(&p, 1, 1000) > 0) {
        continue;
      }
      errno = EAGAIN;
    }
    if (n == 0) {
      errno = EIO;
    }
    return false;
  }
  return true;
}

bool TVirtualKeyboard::Type(std::string_view bytes, TLeftOut* leftOut) {
  std::vector<input_event> events;
  for (char32_t c : text_.Next(bytes)) {
    const TChord* chord = IsTypeable(c) ? map_->Find(c) : nullptr;
    if (chord == nullptr) {
      leftOut->Add(c);
      continue;
    }
    for (std::uint8_t i = 0; i < chord->count; ++i) {
      Press(events, chord->strokes[i]);
    }
  }
  return Write(events.data(), events.size());
}

}  // namespace connector
