"""Fields filled in by assistive technology instead of the keyboard: the text the field shows
is the one Write sends, Read takes its numbers from and the configuration dialog applies."""

import termios
import unittest

from case import DemoTestCase

DIALOG = "Vornic connector - configuration"

# A line longer than the 32,767 characters a line edit keeps unless told otherwise, in
# characters of one, two and three bytes.
LONG_LINE = "".join(f"line {i:04} \u00e9\u20ac; " for i in range(5000))

# Lines set into the write field, and the bytes the device gets.
LINES = [
    ("set, not typed", b"set, not typed"),
    ("Gr\u00fc\u00dfe", b"Gr\xc3\xbc\xc3\x9fe"),
    (LONG_LINE, LONG_LINE.encode()),
    ("", b""),
]


class AssistiveInputTest(DemoTestCase):
    def test_write_sends_and_read_uses_what_the_fields_show(self):
        ui = self.start()
        self.open_connection()
        write_data = ui.edit("eWriteData")
        for shown, sent in LINES:
            with self.subTest(line=shown[:20], length=len(shown)):
                ui.set_text(write_data, shown)
                self.click("Write")
                # The device reads while the control writes: a long line fills the pty.
                self.assertEqual(self.pty.read_exactly(len(sent), 10), sent)
                self.expect_box("Information", f"{len(sent)} Bytes written to: COM1")
                self.assertEqual(self.pty.quiet_for(0.1), b"")
                self.assertEqual(write_data.text, shown)
        self.pty.write(b"0123456789")
        ui.set_text(ui.edit("eBytes"), "$4")
        ui.set_text(ui.edit("eTimeout"), "1")
        self.click("Read")
        self.expect_box("Information", "4 Bytes received: 0123")
        ui.set_text(ui.edit("eBytes"), "six")
        self.click("Read")
        self.expect_box("Warning", "Enter valid data (Bytes and Timeout)")
        self.close_and_expect_clean_exit()

    def test_the_configuration_dialog_applies_what_its_fields_show(self):
        # COM1 leads nowhere; the port, its speed and its flow control are set in the dialog.
        ui = self.start(com1="/nonexistent/port")
        self.click("Configuration")
        dialog = ui.wait_for(lambda: [w for w in ui.top_levels() if w.name == DIALOG],
                             "the configuration dialog")[0]
        ui.set_text(dialog.find(role="combo box", name="COM1").find(role="text"),
                    self.pty.path)
        ui.set_text(dialog.find(role="combo box", name="9600").find(role="text"), "19200")
        xon_xoff = dialog.find(role="check box", name="XON/XOFF")
        ui.act(xon_xoff, "Toggle")
        ui.wait_for(lambda: xon_xoff.checked, "XON/XOFF to show as checked")
        ui.click(dialog.find(role="push button", name="OK"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")
        self.open_connection()
        iflag, _, _, _, ispeed, ospeed, _ = termios.tcgetattr(self.pty.slave)
        self.assertEqual((ispeed, ospeed), (termios.B19200, termios.B19200))
        self.assertEqual(iflag & (termios.IXON | termios.IXOFF), termios.IXON | termios.IXOFF)
        ui.set_text(ui.edit("eWriteData"), "to the port set")
        self.click("Write")
        self.expect_box("Information", f"15 Bytes written to: {self.pty.path}")
        self.assertEqual(self.pty.read_exactly(15, 5), b"to the port set")
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
