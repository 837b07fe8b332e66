"""Open, Close, Configuration and About, and what a user sees when Open fails."""

import os
import unittest

from case import DemoTestCase

# What every button that needs a connection says while there is none. Start Listen has its
# own spelling, without the blank.
NEEDS_OPEN = [
    ("Read", "Open connection first !"),
    ("Write", "Open connection first !"),
    ("Start Listen", "Open connection first!"),
]


class ConnectionTest(DemoTestCase):
    def buttons(self):
        return {c: self.ui.button(c).enabled
                for c in ("Open", "Close", "Configuration", "About...")}

    def test_buttons_that_need_a_connection_say_so_and_send_nothing(self):
        ui = self.start()
        memo = ui.edit("meListenData")
        for caption, text in NEEDS_OPEN:
            with self.subTest(button=caption):
                self.click(caption)
                self.expect_box("Warning", text)
        self.assertTrue(ui.button("Start Listen").enabled)
        self.assertEqual(memo.text, "")
        self.assertEqual(self.pty.quiet_for(0.2), b"")
        self.close_and_expect_clean_exit()

    def test_open_and_close_switch_open_and_configuration(self):
        ui = self.start()
        opened = {"Open": False, "Close": True, "Configuration": False, "About...": True}
        closed = {"Open": True, "Close": True, "Configuration": True, "About...": True}
        self.open_connection()
        ui.wait_for(lambda: self.buttons() == opened, "the buttons of an open connection")
        self.assertEqual(ui.boxes(), [])
        self.click("Close")
        ui.wait_for(lambda: self.buttons() == closed, "the buttons of a closed connection")
        # Close while closed is no error either.
        self.click("Close")
        ui.wait_for(lambda: self.buttons() == closed, "the buttons to stay enabled")
        self.assertEqual(ui.boxes(), [])
        # And the port opens again.
        self.open_connection()
        self.close_and_expect_clean_exit()

    def test_open_fails_with_the_controls_text_in_a_warning(self):
        missing = os.path.join(self.session.workdir, "no-such-port")
        cases = [
            # (COM1 mapped to, what the warning starts with, what it says)
            (missing, f"Could not open serial port COM1 ({missing}): ", "does not exist"),
            ("/dev/null", "Could not open COM1 (/dev/null) as a serial port: ",
             "not a serial line"),
        ]
        for target, start, reason in cases:
            with self.subTest(com1=target):
                # A fresh program for each mapping: the control reads it when it opens.
                if self.ui is not None:
                    self.close_and_expect_clean_exit()
                ui = self.start(com1=target)
                self.click("Open")
                box = ui.wait_box()
                self.assertEqual(box.title, "Warning")
                self.assertTrue(box.text.startswith(start), box.text)
                self.assertIn(reason, box.text)
                box.press()
                self.assertEqual(self.buttons(), {c: True for c in self.buttons()})
        self.close_and_expect_clean_exit()

    def test_open_of_a_port_another_program_holds(self):
        ui = self.start()
        path = self.pty.path
        for holder in (self.hold_in_this_process, self.hold_in_another_process):
            with self.subTest(holder=holder.__name__):
                release = holder()
                try:
                    self.click("Open")
                    box = ui.wait_box()
                    self.assertEqual(box.title, "Warning")
                    self.assertTrue(box.text.startswith(
                        f"Could not open serial port COM1 ({path}): it is in use"),
                        box.text)
                    self.assertIn(f"fuser {path}", box.text)
                    box.press()
                    self.assertTrue(ui.button("Open").enabled)
                    self.assertTrue(ui.button("Configuration").enabled)
                finally:
                    release()
        # Once the other program lets go, the same window opens it.
        self.open_connection()
        self.close_and_expect_clean_exit()

    def hold_in_this_process(self):
        fd = self.pty.lock_like_another_program()
        return lambda: os.close(fd)

    def hold_in_another_process(self):
        # util-linux's flock(1) opens the port, locks it and runs sleep, which holds it.
        holder = self.session.spawn(["flock", "--exclusive", "--nonblock", "--no-fork",
                                     self.pty.path, "sleep", "60"])

        def held():
            try:
                os.close(self.pty.lock_like_another_program())
                return False
            except BlockingIOError:
                return True

        self.ui.wait_for(held, "the other program to hold the port")

        def release():
            holder.terminate()
            holder.wait(timeout=5)
        return release

    def test_configuration_dialog_opens_while_closed_only(self):
        ui = self.start()
        self.click("Configuration")
        dialog = ui.wait_for(
            lambda: [w for w in ui.top_levels() if w.name == "Vornic connector - configuration"],
            "the configuration dialog")[0]
        self.assertEqual(dialog.find(role="combo box", name="COM1").role, "combo box")
        ui.click(dialog.find(role="push button", name="Cancel"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")
        self.open_connection()
        self.assertFalse(ui.button("Configuration").enabled)
        self.close_and_expect_clean_exit()

    def test_a_device_chosen_in_the_configuration_dialog_is_used(self):
        # COM1 leads nowhere; the user types the port into the dialog instead.
        ui = self.start(com1=os.path.join(self.session.workdir, "no-such-port"))
        self.click("Configuration")
        dialog = ui.wait_for(
            lambda: [w for w in ui.top_levels() if w.name == "Vornic connector - configuration"],
            "the configuration dialog")[0]
        device = dialog.find(role="combo box", name="COM1").find(role="text")
        ui.type_into(device, self.pty.path)
        ui.click(dialog.find(role="push button", name="OK"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")
        self.open_connection()
        ui.type_into(ui.edit("eWriteData"), "to the chosen port")
        self.click("Write")
        self.expect_box("Information", f"18 Bytes written to: {self.pty.path}")
        self.assertEqual(self.pty.read_exactly(18, 5), b"to the chosen port")
        self.close_and_expect_clean_exit()

    def test_a_mapped_port_picked_from_the_list_is_used(self):
        # COM1 leads nowhere; COM2 is mapped in the devices file to the test's port, and the
        # list offers both with their targets, the mapped names first.
        missing = os.path.join(self.session.workdir, "no-such-port")
        self.session.write_config("vornic/devices", f"COM2={self.pty.path}\n")
        ui = self.start(com1=missing)
        self.click("Configuration")
        dialog = ui.wait_for(
            lambda: [w for w in ui.top_levels() if w.name == "Vornic connector - configuration"],
            "the configuration dialog")[0]
        self.assertFalse(dialog.find(role="text", name="eHost").enabled)
        combo = dialog.find(role="combo box", name="COM1")
        ui.focus(combo.find(role="text"))
        # Down twice: the first entry, then the second, as a keyboard user picks one.
        ui.key("Down", "Down")
        second = f"COM2 = {self.pty.path}"
        ui.wait_for(lambda: combo.name, "the second entry in the field",
                    until=lambda name: name == second)
        ui.click(dialog.find(role="push button", name="OK"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")
        self.open_connection()
        ui.type_into(ui.edit("eWriteData"), "picked")
        self.click("Write")
        self.expect_box("Information", "6 Bytes written to: COM2")
        self.assertEqual(self.pty.read_exactly(6, 5), b"picked")
        self.close_and_expect_clean_exit()

    def test_about_box(self):
        self.start()
        self.expect_about_box()
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
