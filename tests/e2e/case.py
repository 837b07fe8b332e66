"""The base of every end-to-end test: a fresh session per test (display, buses, a pty held by
the test), the program started against it, a screenshot of the window at start, and on
failure a screenshot of the moment and the program's output. Each test ends by closing the
window and checking that the program ended cleanly.
"""

import atexit
import contextlib
import os
import shutil
import signal
import sys
import tempfile
import unittest

from harness import Pty, Session, become_subreaper

TITLE = "Korvath Vornic ActiveX 2.2 Demo - www.korvath.example"

# What a sanitizer or the C++ runtime writes when the program goes wrong.
FAULT_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
               "terminate called", "Segmentation fault", "QObject::~QObject: Timers")

# Longest a single test may take before it is stopped and fails.
CASE_TIMEOUT = int(os.environ.get("VORNIC_E2E_CASE_TIMEOUT", "90"))


class Config:
    def __init__(self):
        self.demo = os.environ["VORNIC_E2E_DEMO"]
        self.sim = os.environ.get("VORNIC_E2E_SIM", "")
        self.out = os.environ["VORNIC_E2E_OUT"]


class _Stop(Exception):
    """The test must end now: it ran out of time, or the runner was told to stop. Raised as
    an exception so that the clean-ups still run."""


def _on_alarm(signum, frame):
    raise _Stop(f"the test took longer than {CASE_TIMEOUT} s")


def _on_term(signum, frame):
    raise _Stop(f"stopped by signal {signum}")


class DemoTestCase(unittest.TestCase):
    """Starts the display and the buses and opens the pty in setUp; a test then calls
    start() (optionally with another COM1 mapping) and drives self.ui."""

    def setUp(self):
        self.config = Config()
        self.case = self.id()
        self.artifacts = os.path.join(self.config.out, self.case)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        become_subreaper()
        signal.signal(signal.SIGALRM, _on_alarm)
        signal.signal(signal.SIGTERM, _on_term)
        signal.alarm(CASE_TIMEOUT)
        self.addCleanup(signal.alarm, 0)

        workdir = tempfile.mkdtemp(prefix="vornic-e2e.")
        self.addCleanup(shutil.rmtree, workdir, True)
        self.session = Session(workdir, self.artifacts)
        atexit.register(self.session.stop)
        self.addCleanup(self.session.stop)
        self.addCleanup(self._report_failure)
        self.session.start_desktop()
        self.pty = Pty()
        self.addCleanup(self.pty.close)
        self.ui = None
        self.starts = 0

    def start(self, com1=True, extra_env=None):
        """Starts vornic-demo with COM1 mapped to the test's pty (com1=True), to another
        path, or not at all (com1=None), and waits until its window is in the tree."""
        import ui  # only now: the accessibility client connects on import

        path = self.pty.path if com1 is True else com1
        self.starts += 1
        suffix = "" if self.starts == 1 else f"-{self.starts}"
        demo = self.session.start_demo(
            self.config.demo, path, os.path.join(self.artifacts, f"vornic-demo{suffix}.log"),
            extra_env)
        self.ui = ui.Ui(demo.pid, self.session.display, TITLE)
        # Generous: a sanitizer build on a busy machine starts slowly.
        self.ui.wait_window(demo, timeout=30)
        shot = self.ui.screenshot(
            os.path.join(self.artifacts, f"window-at-start{suffix}.png"), self.ui.window())
        print(f"\n  screenshot of the window at start: {shot}", file=sys.stderr)
        return self.ui

    @contextlib.contextmanager
    def subTest(self, *args, **params):  # noqa: N802 - unittest's name
        # A sub-test records a failure and lets the test go on; a stop must end the whole
        # test instead.
        stop = None
        with super().subTest(*args, **params):
            try:
                yield
            except _Stop as error:
                stop = error
                raise
        if stop is not None:
            raise stop

    # --- steps many tests share ----------------------------------------------------------

    def click(self, caption):
        self.ui.click(self.ui.button(caption))

    def expect_box(self, title, text, press="OK"):
        """The next message box has this title and text; it is dismissed with press."""
        box = self.ui.wait_box()
        self.assertEqual((box.title, box.text), (title, text), box)
        self.assertEqual(box.buttons, ["OK"], box)
        if press:
            box.press(press)
        return box

    def expect_about_box(self):
        """About shows the control's own box; it is dismissed."""
        self.click("About...")
        box = self.ui.wait_box()
        self.assertEqual(box.title, "About Vornic connector control")
        self.assertIn("Version 2.2.0", box.text)
        box.press()

    def open_connection(self):
        self.click("Open")
        self.ui.wait_for(lambda: not self.ui.button("Open").enabled, "Open to be disabled")

    def close_and_expect_clean_exit(self):
        """Closes the window as a window manager would and expects the program to end with
        status 0 and without a fault report."""
        self.assertEqual(len(self.ui.top_levels()), 1,
                         f"more than the main window is up: {self.ui.top_levels()}")
        self.ui.close_window()
        demo = self.session.demo
        try:
            status = demo.wait(timeout=20)
        except Exception:
            self.fail("the program did not end within 20 s of its window being closed")
        output = self.session.demo_output()
        self.assertEqual(status, 0, f"exit status {status}; output:\n{output}")
        for mark in FAULT_MARKS:
            self.assertNotIn(mark, output)

    # --- on failure ----------------------------------------------------------------------

    def _failed(self):
        result = getattr(self._outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)

    def _report_failure(self):
        if not self._failed():
            return
        if self.ui is not None and self.session.demo and self.session.demo.poll() is None:
            try:
                shot = self.ui.screenshot(os.path.join(self.artifacts, "at-failure.png"))
                print(f"\n  screenshot at the failure: {shot}", file=sys.stderr)
            except Exception as error:  # noqa: BLE001 - the report must not hide the failure
                print(f"\n  no screenshot at the failure: {error}", file=sys.stderr)
        output = self.session.demo_output()
        if output:
            tail = "\n".join(output.splitlines()[-40:])
            print(f"\n  the program's output ({self.session.demo_log}):\n{tail}",
                  file=sys.stderr)
