"""Synchronous Write and Read against the pty: typed lines arrive byte for byte, bytes from
the device come back in the box, and bad fields are refused before the control is asked."""

import unittest

from case import DemoTestCase

BAD_FIELDS = "Enter valid data (Bytes and Timeout)"

# Typed lines and the bytes the device gets: the count is of the 8-bit (UTF-8) text.
LINES = [
    ("hello world", b"hello world"),
    ("Gr\u00fc\u00dfe", b"Gr\xc3\xbc\xc3\x9fe"),
    ("", b""),
    ("  *IDN? ; MEAS?  ", b"  *IDN? ; MEAS?  "),
]

# (bytes, seconds) that are not whole 32-bit numbers, or whose milliseconds are not.
BAD = [
    ("abc", "5"),
    ("20", ""),
    ("", "5"),
    ("20 ", "5"),
    ("20", "5 "),
    ("2147483648", "5"),
    ("$123456789", "5"),
    ("20", "2147484"),
    ("0x", "5"),
]


class ReadWriteTest(DemoTestCase):
    def read(self, count, seconds):
        self.ui.type_into(self.ui.edit("eBytes"), count)
        self.ui.type_into(self.ui.edit("eTimeout"), seconds)
        self.click("Read")

    def test_write_of_a_typed_line_reaches_the_device_byte_for_byte(self):
        ui = self.start()
        self.open_connection()
        for typed, sent in LINES:
            with self.subTest(line=typed):
                ui.type_into(ui.edit("eWriteData"), typed)
                self.click("Write")
                self.expect_box("Information", f"{len(sent)} Bytes written to: COM1")
                if sent:
                    self.assertEqual(self.pty.read_exactly(len(sent), 5), sent)
                # Nothing more: no line ending of its own, nothing sent twice.
                self.assertEqual(self.pty.quiet_for(0.1), b"")
                self.assertEqual(ui.edit("eWriteData").text, typed)
        self.close_and_expect_clean_exit()

    def test_read_shows_what_the_device_sent(self):
        ui = self.start()
        self.open_connection()
        # Waiting bytes, exactly as many as asked for.
        self.pty.write(b"0123456789abcdefghij")
        self.click("Read")
        self.expect_box("Information", "20 Bytes received: 0123456789abcdefghij")
        # More than asked for: the rest waits for the next Read, "$14" asks for 20.
        self.pty.write(b"ABCDEFGHIJKLMNOPQRSTUVWXY")
        self.read("$14", "5")
        self.expect_box("Information", "20 Bytes received: ABCDEFGHIJKLMNOPQRST")
        self.read("5", "5")
        self.expect_box("Information", "5 Bytes received: UVWXY")
        # Fewer than asked for: what came within the time-out.
        self.pty.write(b"short")
        self.read(" 20", "1")
        self.expect_box("Information", "5 Bytes received: short")
        # Nothing at all, not waiting.
        self.read("20", "0")
        self.expect_box("Information", "0 Bytes received: ")
        # The count is of bytes, the text is the characters they make.
        self.pty.write(b"Gr\xc3\xbc\xc3\x9fe")
        self.read("7", "5")
        self.expect_box("Information", "7 Bytes received: Gr\u00fc\u00dfe")
        self.assertEqual(self.pty.quiet_for(0.1), b"", "Read sends nothing")
        self.close_and_expect_clean_exit()

    def test_read_waits_for_bytes_that_arrive_meanwhile(self):
        ui = self.start()
        self.open_connection()
        self.click("Read")
        # The window is inside the control's Read now; the device answers late, in two
        # parts, with more than was asked for.
        self.pty.quiet_for(0.3)
        first, second = b"late", b", then the rest: 0123"
        self.pty.write(first)
        self.pty.quiet_for(0.3)
        self.pty.write(second)
        sent = first + second
        self.expect_box("Information", f"20 Bytes received: {sent[:20].decode()}")
        self.read("5", "0")
        self.expect_box("Information", f"{len(sent) - 20} Bytes received: {sent[20:].decode()}")
        self.close_and_expect_clean_exit()

    def test_bad_fields_are_refused_before_the_connection_is_asked(self):
        ui = self.start()
        # Closed: the bad fields win over "Open connection first !".
        for count, seconds in BAD:
            with self.subTest(bytes=count, seconds=seconds, open=False):
                self.read(count, seconds)
                self.expect_box("Warning", BAD_FIELDS)
        self.open_connection()
        self.pty.write(b"kept")
        for count, seconds in BAD:
            with self.subTest(bytes=count, seconds=seconds, open=True):
                self.read(count, seconds)
                self.expect_box("Warning", BAD_FIELDS)
                # The fields keep what was typed.
                self.assertEqual((ui.edit("eBytes").text, ui.edit("eTimeout").text),
                                 (count, seconds))
        # None of them read anything: the bytes are all still there.
        self.read("4", "5")
        self.expect_box("Information", "4 Bytes received: kept")
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
