#include "keystrokes/xtest_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace connector {

struct TXTestKeyboard::TDisplays {
  Display* main = nullptr;
  Display* restorer = nullptr;  // the spare keys' own, for giving them back
  xkb_context* context = nullptr;
  TDisplays() = default;
  TDisplays(const TDisplays&) = delete;
  TDisplays& operator=(const TDisplays&) = delete;
  ~TDisplays() {
    if (context != nullptr) {
      xkb_context_unref(context);
    }
    for (Display* d : {restorer, main}) {
      if (d != nullptr) {
        XCloseDisplay(d);
      }
    }
  }
};

namespace {

// Whether a change of the keymap touched only keys that are spare (the lending's own).
bool OnlySpareKeys(const XkbMapNotifyEvent& m, const TSpareKeys& spare) {
  if ((m.changed & (XkbKeyTypesMask | XkbVirtualModsMask)) != 0) {
    return false;
  }
  const struct {
    unsigned mask;
    int first;
    int count;
  } ranges[] = {
      {XkbKeySymsMask, m.first_key_sym, m.num_key_syms},
      {XkbKeyActionsMask, m.first_key_act, m.num_key_acts},
      {XkbKeyBehaviorsMask, m.first_key_behavior, m.num_key_behaviors},
      {XkbExplicitComponentsMask, m.first_key_explicit, m.num_key_explicit},
      {XkbModifierMapMask, m.first_modmap_key, m.num_modmap_keys},
      {XkbVirtualModMapMask, m.first_vmodmap_key, m.num_vmodmap_keys},
  };
  for (const auto& r : ranges) {
    if ((m.changed & r.mask) != 0 && r.count > 0 &&
        !spare.AllSpare(static_cast<std::uint32_t>(r.first), static_cast<std::uint32_t>(r.count))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TXTestKeyboard> TXTestKeyboard::Open(std::string* why) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') {
    *why = "there is no X display to type on instead (DISPLAY is not set)";
    return nullptr;
  }
  auto displays = std::make_unique<TDisplays>();
  displays->main = XOpenDisplay(name);
  if (displays->main == nullptr) {
    *why = std::string("the X display ") + name + " cannot be opened";
    return nullptr;
  }
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(displays->main, &event, &error, &major, &minor)) {
    *why = std::string("the X display ") + name + " has no XTest extension to type through";
    return nullptr;
  }
  int opcode = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(displays->main, &opcode, &event, &error, &major, &minor) ||
      !xkb_x11_setup_xkb_extension(XGetXCBConnection(displays->main), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                   nullptr)) {
    *why = std::string("the X display ") + name + " has no XKB extension to read its keymap from";
    return nullptr;
  }
  displays->restorer = XOpenDisplay(name);
  displays->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (displays->restorer == nullptr || displays->context == nullptr) {
    *why = std::string("the X display ") + name + " cannot be opened";
    return nullptr;
  }
  const unsigned changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(displays->main, XkbUseCoreKbd, changes, changes);
  auto keyboard = std::unique_ptr<TXTestKeyboard>(new TXTestKeyboard(std::move(displays), name));
  keyboard->xkbEvent_ = event;
  return keyboard;
}

TXTestKeyboard::TXTestKeyboard(std::unique_ptr<TDisplays> displays, std::string name)
    : displays_(std::move(displays)), name_(std::move(name)), spare_(displays_->restorer) {}

TXTestKeyboard::~TXTestKeyboard() = default;

void TXTestKeyboard::Follow() {
  Display* d = displays_->main;
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MappingNotify) {
      const XMappingEvent& m = ev.xmapping;
      stale_ |= m.request == MappingKeyboard &&
                !spare_.AllSpare(static_cast<std::uint32_t>(m.first_keycode),
                                 static_cast<std::uint32_t>(m.count));
      XRefreshKeyboardMapping(&ev.xmapping);
    } else if (ev.type == xkbEvent_) {
      const auto& x = reinterpret_cast<const XkbEvent&>(ev);
      stale_ |= x.any.xkb_type == XkbNewKeyboardNotify ||
                (x.any.xkb_type == XkbMapNotify && !OnlySpareKeys(x.map, spare_));
    }
  }
}

void TXTestKeyboard::ReadKeymap() {
  Display* d = displays_->main;
  XFlush(d);
  xcb_connection_t* c = XGetXCBConnection(d);
  std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap(
      xkb_x11_keymap_new_from_device(displays_->context, c, xkb_x11_get_core_keyboard_device_id(c),
                                     XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  stale_ = false;
  if (!keymap) {
    map_.reset();  // every character goes through a spare key
    return;
  }
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  TKeyMapOptions options;
  options.group = state.group;
  options.otherGroups = true;
  // The programs on the display see the lent keys as keys of the keymap; they are not.
  const std::vector<std::uint32_t> lent = spare_.Forget([&](std::uint32_t key, unsigned long sym) {
    const xkb_keysym_t* syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap.get(), key, 0, 0, &syms) == 1 && syms[0] == sym;
  });
  options.ignoredKeys.insert(lent.begin(), lent.end());
  map_ = std::make_unique<TKeyMap>(keymap.get(), options);
  spare_.Reset(map_->EmptyKeys());
}

void TXTestKeyboard::Press(const TStroke& stroke, unsigned* group) {
  Display* d = displays_->main;
  if (stroke.group != *group) {
    XkbLockGroup(d, XkbUseCoreKbd, stroke.group);
    *group = stroke.group;
  }
  for (std::uint8_t i = 0; i < stroke.modCount; ++i) {
    XTestFakeKeyEvent(d, stroke.mods[i], True, CurrentTime);
  }
  XTestFakeKeyEvent(d, stroke.key, True, CurrentTime);
  XTestFakeKeyEvent(d, stroke.key, False, CurrentTime);
  for (std::uint8_t i = stroke.modCount; i > 0; --i) {
    XTestFakeKeyEvent(d, stroke.mods[i - 1], False, CurrentTime);
  }
}

// A lock (Caps Lock) or a latched modifier would change what the keys give: off for the
// burst, and back after it, as the group in force.
TXTestKeyboard::TLocks TXTestKeyboard::Unlock() {
  Display* d = displays_->main;
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  if (state.locked_mods != 0) {
    XkbLockModifiers(d, XkbUseCoreKbd, state.locked_mods, 0);
  }
  if (state.latched_mods != 0) {
    XkbLatchModifiers(d, XkbUseCoreKbd, state.latched_mods, 0);
  }
  return {state.locked_mods, state.latched_mods, state.locked_group, state.group};
}

void TXTestKeyboard::PutBack(const TLocks& locks, unsigned group) {
  Display* d = displays_->main;
  if (group != locks.group) {
    XkbLockGroup(d, XkbUseCoreKbd, locks.lockedGroup);
  }
  if (locks.lockedMods != 0) {
    XkbLockModifiers(d, XkbUseCoreKbd, locks.lockedMods, locks.lockedMods);
  }
  if (locks.latchedMods != 0) {
    XkbLatchModifiers(d, XkbUseCoreKbd, locks.latchedMods, locks.latchedMods);
  }
}

bool TXTestKeyboard::TypeOne(char32_t c, unsigned* group) {
  if (const TChord* chord = map_ && IsTypeable(c) ? map_->Find(c) : nullptr) {
    Press(chord->strokes[0], group);
    return true;
  }
  const xkb_keysym_t sym = IsTypeable(c) ? xkb_utf32_to_keysym(c) : XKB_KEY_NoSymbol;
  const std::uint32_t key = sym != XKB_KEY_NoSymbol ? spare_.Lend(displays_->main, sym) : 0;
  if (key == 0) {
    return false;
  }
  // A lent key has one group, which every group in force reaches.
  Press(TStroke{key, *group, {}, 0}, group);
  return true;
}

bool TXTestKeyboard::Type(std::string_view bytes, TLeftOut* leftOut) {
  const std::u32string chars = text_.Next(bytes);
  if (chars.empty()) {
    return true;
  }
  std::unique_lock hold = spare_.Hold();
  Follow();
  if (stale_) {
    ReadKeymap();
  }
  const TLocks locks = Unlock();
  unsigned group = locks.group;
  for (char32_t c : chars) {
    if (!TypeOne(c, &group)) {
      leftOut->Add(c);
    }
  }
  PutBack(locks, group);
  // A round trip: the keys are with the server before the data are reported.
  XSync(displays_->main, False);
  spare_.Used();
  return true;
}

}  // namespace connector
