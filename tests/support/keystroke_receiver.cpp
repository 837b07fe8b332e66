// The receiving program of the keystroke tests and benchmark: a small text field of its
// own that takes the keyboard focus on $DISPLAY, says "ready" on stdout once it has it, and
// then writes to stdout, as UTF-8, the text each key press types: what the locale's input
// method (XIM, composing dead keys as every Xlib program does) gives for it through
// Xutf8LookupString. Like every Xlib program it takes up a changed keyboard mapping when
// told (MappingNotify), and it reads a key that Xlib finds no keysym for from the server
// again, so that it reads each key as the keymap was when it was pressed, not as a cache
// of it had it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

namespace {

bool WriteAll(const char* data, int size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, static_cast<std::size_t>(size));
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<int>(n);
  }
  return true;
}

Window OpenField(Display* display) {
  const int screen = DefaultScreen(display);
  Window field = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 240, 32, 1,
                                     BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, field, "keystroke receiver");
  XSelectInput(display, field,
               KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
  XMapWindow(display, field);
  XEvent ev;
  do {
    XNextEvent(display, &ev);
  } while (ev.type != MapNotify);
  XSetInputFocus(display, field, RevertToParent, CurrentTime);
  return field;
}

}  // namespace

int main() {
  if (std::setlocale(LC_ALL, "") == nullptr || !XSupportsLocale()) {
    std::fprintf(stderr, "keystroke receiver: the locale is not supported\n");
    return 1;
  }
  XSetLocaleModifiers("@im=none");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "keystroke receiver: no display\n");
    return 1;
  }
  const Window field = OpenField(display);
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIC ic = im == nullptr ? nullptr
                         : XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                     XNClientWindow, field, XNFocusWindow, field, nullptr);
  if (ic == nullptr) {
    std::fprintf(stderr, "keystroke receiver: no input method\n");
    return 1;
  }
  XSetICFocus(ic);
  bool ready = false;
  for (;;) {
    XEvent ev;
    XNextEvent(display, &ev);
    if (XFilterEvent(&ev, None)) {
      continue;
    }
    if (ev.type == MappingNotify) {
      XRefreshKeyboardMapping(&ev.xmapping);  // as every Xlib program does
    }
    if (ev.type == FocusIn && !ready) {
      ready = true;
      if (!WriteAll("ready\n", 6)) {
        return 1;
      }
    }
    if (ev.type == KeyPress) {
      char text[256];
      KeySym sym = NoSymbol;
      Status status = 0;
      int n = Xutf8LookupString(ic, &ev.xkey, text, sizeof text, &sym, &status);
      if (status == XLookupNone) {
        // Xlib may still hold the key's old mapping when the change came just before the
        // press: read this key's mapping again, as the server has it now.
        XMappingEvent change{};
        change.type = MappingNotify;
        change.display = display;
        change.request = MappingKeyboard;
        change.first_keycode = static_cast<int>(ev.xkey.keycode);
        change.count = 1;
        XRefreshKeyboardMapping(&change);
        n = Xutf8LookupString(ic, &ev.xkey, text, sizeof text, &sym, &status);
      }
      if ((status == XLookupChars || status == XLookupBoth) && !WriteAll(text, n)) {
        return 1;
      }
    }
  }
}
