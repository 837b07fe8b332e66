"""The window's start when its control cannot be had: not registered anywhere the program
looks, or registered with a library that is not there. The box, on the real display, says
in a user's words what is wrong, where the control was looked for and what to do, with the
technical text on a line of its own; the program then ends with status 1."""

import glob
import os
import shutil
import unittest

from case import TITLE, DemoTestCase


class ControlMissingTest(DemoTestCase):
    def folder(self, name):
        path = os.path.join(self.session.workdir, name)
        os.makedirs(path, exist_ok=True)
        return path

    def start_expecting_box(self, extra_env):
        import ui  # only now: the accessibility client connects on import

        demo = self.session.start_demo(self.config.demo, None,
                                       os.path.join(self.artifacts, "vornic-demo.log"), extra_env)
        self.ui = ui.Ui(demo.pid, self.session.display, TITLE)
        box = self.ui.wait_box(timeout=30)
        self.ui.screenshot(os.path.join(self.artifacts, "box.png"), box.widget)
        words, _, detail = box.text.partition("\n")
        self.assertEqual(box.buttons, ["OK"], box)
        # The program ends with the box, so the box is not waited for to close.
        self.ui.click(box.widget.find(role="push button", name="OK"))
        self.assertEqual(demo.wait(timeout=20), 1, self.session.demo_output())
        # The same two lines on stderr, for whoever started it from a terminal.
        self.assertIn(f"vornic-demo: {words}\n{detail}", self.session.demo_output())
        return words, detail

    def connector_entry(self):
        """The file name of the control's registration entry in the build's registry."""
        for path in glob.glob(os.path.join(os.path.dirname(self.config.demo), "..", "registry",
                                           "*.inproc")):
            with open(path) as f:
                if "libvornic-connector" in f.read():
                    return os.path.basename(path)
        raise AssertionError("the build's registry holds no entry for the control")

    def expect_what_to_do(self, words):
        self.assertIn("Reinstall the vornic-demo package", words)
        self.assertIn("VORNIC_COM_REGISTRY", words)

    def test_not_registered(self):
        # The component library copied elsewhere looks for its installation's registry
        # beside itself, so that the build's own registry is out of reach too.
        libs = self.folder("lib")
        shutil.copy(os.path.join(os.path.dirname(self.config.demo), "..", "lib",
                                 "libvornic-com.so"), libs)
        empty = self.folder("empty")
        words, detail = self.start_expecting_box({
            "LD_LIBRARY_PATH": libs, "VORNIC_COM_REGISTRY": empty, "XDG_DATA_DIRS": empty})
        self.assertIn("The Vornic connector control is not installed", words)
        self.assertIn(f"not registered in any of {empty}, ", words)
        self.expect_what_to_do(words)
        self.assertIn("Class not registered", detail)
        self.assertIn("Vornic2", detail)

    def test_library_not_found(self):
        registry = self.folder("registry")
        entry = self.connector_entry()
        missing = os.path.join(registry, "moved-connector.so")
        with open(os.path.join(registry, entry), "w") as f:
            f.write(f"InprocServer={missing}\n")
        words, detail = self.start_expecting_box({"VORNIC_COM_REGISTRY": registry})
        self.assertIn("The Vornic connector control was not found", words)
        self.assertIn("library cannot be loaded", words)
        self.expect_what_to_do(words)
        self.assertIn(missing, detail)


if __name__ == "__main__":
    unittest.main()
