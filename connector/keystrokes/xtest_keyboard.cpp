#include "keystrokes/xtest_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace connector {

namespace {

// The keysym of a character: for printable ASCII its own code, as X defines them.
KeySym KeySymOf(char ch) {
  switch (ch) {
    case '\r':
    case '\n':
      return XK_Return;
    case '\t':
      return XK_Tab;
    default:
      return ch >= 0x20 && ch < 0x7F ? static_cast<KeySym>(ch) : NoSymbol;
  }
}

}  // namespace

std::unique_ptr<TXTestKeyboard> TXTestKeyboard::Open(std::string* why) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') {
    *why = "there is no X display to type on instead (DISPLAY is not set)";
    return nullptr;
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    *why = std::string("the X display ") + name + " cannot be opened";
    return nullptr;
  }
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    *why = std::string("the X display ") + name + " has no XTest extension to type through";
    return nullptr;
  }
  return std::unique_ptr<TXTestKeyboard>(new TXTestKeyboard(display, name));
}

TXTestKeyboard::~TXTestKeyboard() {
  XCloseDisplay(display_);
}

bool TXTestKeyboard::Type(std::string_view bytes) {
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (char ch : bytes) {
    const KeySym sym = KeySymOf(ch);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) {
      continue;  // no key for it on this keyboard map
    }
    // The key gives the character by itself or with Shift; other levels are left out.
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    if (shifted && (shift == 0 || XkbKeycodeToKeysym(display_, code, 0, 1) != sym)) {
      continue;
    }
    if (shifted) {
      XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) {
      XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
  }
  // A round trip: the keys are with the server before the data are reported.
  XSync(display_, False);
  return true;
}

}  // namespace connector
