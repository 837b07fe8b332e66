"""Received data typed as keystrokes into another window: with SendKeyStrokes on and no
uinput device to open, the control types through the X display's XTest extension, and
xev, a window of its own with the focus, reads the keys."""

import os
import re
import select
import subprocess
import time
import unittest

from case import DemoTestCase

DIALOG = "Vornic connector - configuration"


class TypedText:
    """xev with the keyboard focus; what its key presses type, as text."""

    def __init__(self, session, ui):
        self.proc = session.spawn(
            ["stdbuf", "-oL", "xev", "-geometry", "160x90+840+640", "-name", "typed-text"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.out = self.proc.stdout.fileno()
        os.set_blocking(self.out, False)
        self.lines = []
        self._partial = b""
        window = self._wait_line(r"Outer window is (0x[0-9a-f]+)").group(1)
        ui.xdotool("windowfocus", "--sync", window)
        self._wait_line(r"^FocusIn event")

    def _read(self, timeout):
        if select.select([self.out], [], [], timeout)[0]:
            chunk = os.read(self.out, 65536)
            lines = (self._partial + chunk).split(b"\n")
            self._partial = lines.pop()
            self.lines += [line.decode(errors="replace") for line in lines]

    def _wait_line(self, pattern, timeout=10):
        deadline = time.monotonic() + timeout
        seen = 0
        while time.monotonic() < deadline:
            for line in self.lines[seen:]:
                if m := re.search(pattern, line):
                    return m
            seen = len(self.lines)
            self._read(0.1)
        raise AssertionError(f"xev said nothing like {pattern!r}: {self.lines[-20:]}")

    def text(self):
        """What the key presses so far typed (key releases type nothing)."""
        self._read(0)
        typed = b""
        pressing = False
        for line in self.lines:
            if line.startswith(("KeyPress event", "KeyRelease event")):
                pressing = line.startswith("KeyPress")
            elif pressing and (m := re.search(r"XLookupString gives \d+ bytes: \(([0-9a-f ]+)\)",
                                               line)):
                typed += bytes.fromhex(m.group(1))
        return typed.decode()


class KeystrokesTest(DemoTestCase):
    def test_received_data_are_typed_into_the_focused_window_through_xtest(self):
        # The control's uinput device is missing, as on most desktops and here.
        ui = self.start(extra_env={"VORNIC_UINPUT_PATH": "/nonexistent/uinput"})
        self.click("Configuration")
        dialog = ui.wait_for(lambda: [w for w in ui.top_levels() if w.name == DIALOG],
                             "the configuration dialog")[0]
        ui.click(dialog.find(role="check box", name="Type received data as keystrokes"))
        ui.click(dialog.find(role="push button", name="OK"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")
        self.open_connection()
        self.click("Start Listen")
        ui.wait_for(lambda: not ui.button("Start Listen").enabled, "Start Listen to be disabled")

        typed = TypedText(self.session, ui)
        sent = "Reading: +5.0312 V, *IDN? ok\r"
        self.pty.write(sent.encode())
        ui.wait_for(typed.text, "the data typed into xev", timeout=15,
                    until=lambda text: text == sent)
        # Reception went on as well, and nothing went wrong on the way.
        ui.wait_for(lambda: ui.edit("meListenData").text, "the data in the memo",
                    until=lambda memo: memo.endswith(sent))
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
