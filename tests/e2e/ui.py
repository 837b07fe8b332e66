"""The program as a user meets it: widgets found and read through the accessibility tree,
driven with real X input (xdotool's XTest clicks and keystrokes), the screen captured, and
the window closed the way a window manager asks.

Import only after the session's DISPLAY and DBUS_SESSION_BUS_ADDRESS are in os.environ: the
accessibility library connects on first use and keeps that connection.
"""

import ctypes
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402

POLL = 0.02


class Timeout(AssertionError):
    pass


def _pump():
    # Lets the library take in the signals that queued up meanwhile.
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(probe, timeout, what, until=bool):
    """Polls probe() until until(its value) holds and returns the value; the last value is
    in the message of a time-out. A probe that raises (the program busy in a synchronous
    call, a widget not there yet) counts as not yet."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        _pump()
        try:
            value = probe()
            if until(value):
                return value
            last = value
        except Exception as error:  # noqa: BLE001 - any failure of a probe means "not yet"
            last = error
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what} (last: {last!r})")
        time.sleep(POLL)


class Widget:
    """One accessible object, read live each time."""

    def __init__(self, acc):
        self.acc = acc

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def name(self):
        return self.acc.name

    @property
    def text(self):
        text = self.acc.queryText()
        return text.getText(0, -1)

    @property
    def extents(self):
        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    @property
    def centre(self):
        x, y, w, h = self.extents
        return (x + w // 2, y + h // 2)

    def has(self, state):
        return self.acc.getState().contains(state)

    @property
    def states(self):
        """The state names: "enabled", "focused", "read only", "multi line"..."""
        return {pyatspi.stateToString(s) for s in self.acc.getState().getStates()}

    @property
    def enabled(self):
        return self.has(pyatspi.STATE_ENABLED) and self.has(pyatspi.STATE_SENSITIVE)

    @property
    def checked(self):
        return self.has(pyatspi.STATE_CHECKED)

    @property
    def focused(self):
        return self.has(pyatspi.STATE_FOCUSED)

    @property
    def showing(self):
        return self.has(pyatspi.STATE_SHOWING)

    @property
    def children(self):
        return [Widget(c) for c in self.acc if c is not None]

    @property
    def items(self):
        """A list's rows, by their text."""
        return [c.name for c in self.children if c.role == "list item"]

    def find_all(self, role=None, name=None):
        def match(acc):
            return (role is None or acc.getRoleName() == role) and (
                name is None or acc.name == name)

        return [Widget(a) for a in pyatspi.findAllDescendants(self.acc, match)]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        if len(found) != 1:
            raise LookupError(f"{len(found)} widgets with role {role!r} and name {name!r}")
        return found[0]

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"


class MessageBox:
    def __init__(self, ui, widget):
        self.ui = ui
        self.widget = widget
        self.title = widget.name
        labels = [w for w in widget.find_all(role="label")]
        self.text = "\n".join(_label_text(w) for w in labels)
        self.buttons = [b.name for b in widget.find_all(role="push button")]

    def press(self, button="OK"):
        """Clicks the button and waits until the box is gone."""
        target = self.widget.find(role="push button", name=button)
        self.ui.click(target)
        wait_for(lambda: not self.ui.boxes(), self.ui.timeout, f"the box {self.title!r} to close")

    def __repr__(self):
        return f"<box {self.title!r}: {self.text!r} {self.buttons}>"


def _label_text(widget):
    try:
        return widget.text
    except Exception:  # noqa: BLE001 - a label without the text interface has its name
        return widget.name


class Ui:
    def __init__(self, pid, display, title, timeout=10.0):
        self.pid = pid
        self.title = title
        self.display = display
        self.timeout = timeout
        self._app = None
        self._widgets = {}

    def wait_for(self, probe, what, timeout=None, until=bool):
        return wait_for(probe, timeout or self.timeout, what, until)

    # --- reading -------------------------------------------------------------------------

    def app(self):
        if self._app is None:
            desktop = pyatspi.Registry.getDesktop(0)
            for acc in desktop:
                if acc is not None and acc.get_process_id() == self.pid:
                    # Nothing cached: every read asks the program as it is now.
                    acc.set_cache_mask(Atspi.Cache.NONE)
                    self._app = Widget(acc)
                    break
        if self._app is None:
            raise LookupError(f"process {self.pid} is not in the accessibility tree")
        return self._app

    def top_levels(self):
        return [w for w in self.app().children if w.showing]

    def window(self):
        """The main window, by its title."""
        found = [w for w in self.top_levels() if w.name == self.title]
        if len(found) != 1:
            raise LookupError(f"{len(found)} windows titled {self.title!r}")
        return found[0]

    def wait_window(self, program, timeout=None):
        def ready():
            window = self.window()
            # Built to the end: the window description's last widgets are in place.
            return window if window.find_all(role="label", name="Import ActiveX Vornic") else None

        return self._wait_alive(program, ready, timeout or self.timeout, "the main window")

    def _wait_alive(self, program, probe, timeout, what):
        def guarded():
            if program.poll() is not None:
                raise _Ended(program.returncode)
            return probe()

        try:
            return wait_for(guarded, timeout, what)
        except _Ended as ended:
            raise AssertionError(f"the program ended (status {ended.status}) "
                                 f"while waiting for {what}") from None

    def boxes(self):
        return [w for w in self.top_levels() if w.role == "alert"]

    def wait_box(self, timeout=None):
        """The message box the program shows next."""
        box = wait_for(lambda: self.boxes(), timeout or self.timeout, "a message box")
        if len(box) != 1:
            raise AssertionError(f"{len(box)} message boxes at once: {box}")
        return wait_for(lambda: MessageBox(self, box[0]), self.timeout, "the box's contents")

    def widget(self, role, name):
        """A widget of the main window; the window's widgets live as long as it does, so
        each is looked up once."""
        key = (role, name)
        if key not in self._widgets:
            self._widgets[key] = self.window().find(role=role, name=name)
        return self._widgets[key]

    def button(self, caption):
        return self.widget("push button", caption)

    def edit(self, name):
        return self.widget("text", name)

    # --- input ---------------------------------------------------------------------------

    def _x_env(self):
        # xdotool reads the text it types in the locale's encoding.
        return {"DISPLAY": self.display, "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=self.timeout, env=self._x_env())

    def click(self, widget):
        x, y = widget.centre
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def focus(self, widget):
        self.click(widget)
        wait_for(lambda: widget.focused, self.timeout, f"{widget} to take the focus")

    def type_into(self, edit, text):
        """Replaces the edit's text by typing, as a user does: click into it, select all,
        type. One xdotool run, so the keys follow the click in the same input stream."""
        x, y = edit.centre
        steps = ["mousemove", str(x), str(y), "click", "1", "key", "--clearmodifiers", "ctrl+a"]
        if text:
            steps += ["type", "--clearmodifiers", "--delay", "2", "--", text]
        else:
            steps += ["key", "--clearmodifiers", "BackSpace"]
        self.xdotool(*steps)
        wait_for(lambda: edit.text, self.timeout, f"{edit} to read {text!r}",
                 until=lambda typed: typed == text)

    def set_text(self, edit, text):
        """Replaces the edit's text the way assistive technology does (a screen reader's
        or a dictation tool's), through the accessibility interface, without any key."""
        if not edit.acc.queryEditableText().setTextContents(text):
            raise AssertionError(f"{edit} refused the text {text[:40]!r}...")
        wait_for(lambda: edit.text, self.timeout, f"{edit} to read {text[:40]!r}...",
                 until=lambda shown: shown == text)

    def act(self, widget, action):
        """Runs one of the widget's accessible actions by its name ("Toggle", "Press")."""
        actions = widget.acc.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise LookupError(f"{widget} has no action {action!r}, only {names}")
        actions.doAction(names.index(action))

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    # --- the screen ----------------------------------------------------------------------

    def screenshot(self, path, widget=None):
        """Saves the screen, or the part of it a widget covers, as an image file."""
        args = ["import", "-display", self.display, "-window", "root"]
        if widget is not None:
            x, y, w, h = widget.extents
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(args + [path], check=True, timeout=self.timeout,
                       capture_output=True)
        return path

    def close_window(self):
        """Asks the main window to close as a window manager does, with WM_DELETE_WINDOW."""
        title = self.title
        out = subprocess.run(
            ["xdotool", "search", "--all", "--pid", str(self.pid), "--name", f"^{title}$"],
            capture_output=True, text=True, timeout=self.timeout, env=self._x_env())
        windows = [int(w) for w in out.stdout.split()]
        if not windows:
            raise LookupError(f"no X window of process {self.pid} named {title!r}")
        for window in windows:
            _send_delete_window(self.display, window)


class _Ended(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


# The WM_DELETE_WINDOW client message, through libX11 itself: there is no window manager
# to send it, and xdotool of this vintage cannot.
class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33


def _send_delete_window(display, window):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    conn = x11.XOpenDisplay(display.encode())
    if not conn:
        raise OSError(f"cannot open display {display}")
    try:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(conn, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(conn, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(conn, window, 0, 0, ctypes.byref(event)):
            raise OSError("XSendEvent failed")
        x11.XFlush(conn)
    finally:
        x11.XCloseDisplay(conn)
