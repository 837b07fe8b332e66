"""Listening: data from the device run on in the memo, a separator per data event and the
control's status lines in the list, Stop Listen, and a device that goes away meanwhile."""

import os
import unittest

from case import DemoTestCase
from harness import Pty

SEPARATOR = "- - - - - - - - -"


def memo_line(data):
    # What one data event adds: the byte count, "/", the length in characters, the data.
    text = data.decode()
    return f"({len(data)}/{len(text)}) Bytes: {text}"


class ListeningTest(DemoTestCase):
    def start_listening(self):
        self.click("Start Listen")
        self.ui.wait_for(lambda: not self.ui.button("Start Listen").enabled,
                         "Start Listen to be disabled")

    def memo(self):
        return self.ui.edit("meListenData").text

    def status(self):
        return self.ui.widget("list", "lbStatus").items

    def expect_memo(self, text, timeout=None):
        self.ui.wait_for(self.memo, f"the memo to read {text!r}", timeout,
                         until=lambda memo: memo == text)
        # The caret stands after the newest data, nothing selected.
        memo = self.ui.edit("meListenData").acc.queryText()
        self.assertEqual(memo.caretOffset, memo.characterCount)
        self.assertEqual(memo.getNSelections(), 0)

    def test_data_arrive_in_the_memo_and_separators_in_the_list(self):
        ui = self.start()
        self.open_connection()
        self.start_listening()
        self.assertEqual(self.status(), ["COM1 open", "Listening"])
        # The stored state frames by a quiet second or 100 bytes: each write here is one
        # event, and successive events run on in one text.
        expected = ""
        chunks = [b"AB", b"CD", b"line one\r\nline two\r\n", b"Gr\xc3\xbc\xc3\x9fe"]
        for count, chunk in enumerate(chunks, 1):
            with self.subTest(chunk=chunk):
                self.pty.write(chunk)
                expected += memo_line(chunk)
                self.expect_memo(expected)
                self.assertEqual(self.status()[2:], [SEPARATOR] * count)
        # 250 bytes at once: two full events of 100 bytes, then the rest after the quiet time.
        burst = bytes(ord("a") + i % 26 for i in range(250))
        self.pty.write(burst)
        expected += "".join(memo_line(burst[i:i + 100]) for i in range(0, 250, 100))
        self.expect_memo(expected)
        self.assertEqual(self.status()[2:], [SEPARATOR] * (len(chunks) + 3))
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()

    def test_64_kib_at_once_arrive_whole(self):
        ui = self.start()
        self.open_connection()
        self.start_listening()
        burst = bytes(ord("a") + i % 26 for i in range(64 * 1024))
        self.pty.write(burst)
        events = [burst[i:i + 100] for i in range(0, len(burst), 100)]
        ui.wait_for(self.status, "a separator per event", timeout=60,
                    until=lambda s: len(s) >= 2 + len(events))
        self.expect_memo("".join(memo_line(e) for e in events))
        self.assertEqual(self.status()[2:], [SEPARATOR] * len(events))
        # And the window still answers at once.
        self.expect_about_box()
        self.close_and_expect_clean_exit()

    def test_stop_listen_hands_the_data_back_to_read(self):
        ui = self.start()
        self.open_connection()
        self.start_listening()
        self.pty.write(b"heard")
        self.expect_memo(memo_line(b"heard"))
        self.click("Stop Listen")
        ui.wait_for(lambda: ui.button("Start Listen").enabled, "Start Listen to be enabled")
        ui.wait_for(self.status, "the stop in the list",
                    until=lambda s: s[-1] == "Not listening")
        # Not listening: the memo stays as it was, the bytes wait for Read.
        self.pty.write(b"waiting")
        self.click("Read")
        self.expect_box("Information", "7 Bytes received: waiting")
        self.assertEqual(self.memo(), memo_line(b"heard"))
        # Start Listen again empties the memo first.
        self.start_listening()
        self.expect_memo("")
        self.pty.write(b"again")
        self.expect_memo(memo_line(b"again"))
        self.close_and_expect_clean_exit()

    def test_close_while_listening_keeps_start_listen_disabled(self):
        ui = self.start()
        self.open_connection()
        self.start_listening()
        self.click("Close")
        ui.wait_for(lambda: ui.button("Open").enabled, "Open to be enabled")
        self.assertFalse(ui.button("Start Listen").enabled)
        self.assertEqual(ui.boxes(), [])
        # Only Stop Listen gives it back.
        self.click("Stop Listen")
        ui.wait_for(lambda: ui.button("Start Listen").enabled, "Start Listen to be enabled")
        self.close_and_expect_clean_exit()

    def buttons(self):
        return {c: self.ui.button(c).enabled
                for c in ("Open", "Close", "Configuration", "About...", "Read", "Write",
                          "Start Listen", "Stop Listen")}

    def turn_reconnecting_off(self):
        ui = self.ui
        self.click("Configuration")
        dialog = ui.wait_for(
            lambda: [w for w in ui.top_levels() if w.name == "Vornic connector - configuration"],
            "the configuration dialog")[0]
        switch = dialog.find(role="check box", name="Reconnect when the link drops")
        self.assertTrue(switch.checked, "reconnecting is on at first")
        ui.click(switch)
        ui.wait_for(lambda: not switch.checked, "the switch to go off")
        ui.click(dialog.find(role="push button", name="OK"))
        ui.wait_for(lambda: len(ui.top_levels()) == 1, "the dialog to close")

    def test_device_replugged_while_listening(self):
        # COM1 is a name that the test points at one pty after another, as udev points a
        # /dev/serial/by-id link at an adapter that was plugged in again.
        link = os.path.join(self.session.workdir, "ttyCOM1")
        os.symlink(self.pty.path, link)
        ui = self.start(com1=link)
        self.open_connection()
        self.start_listening()
        buttons = self.buttons()
        self.pty.write(b"before")
        self.expect_memo(memo_line(b"before"))

        os.remove(link)
        self.pty.hang_up()
        box = ui.wait_box()
        self.assertEqual(box.title, "Warning")
        self.assertTrue(box.text.startswith(f"The device COM1 ({link}) went away"), box.text)
        self.assertIn("waits for the device to come back", box.text)
        box.press()
        ui.wait_for(self.status, "the loss in the list", until=lambda s: s[-1] == "COM1 gone")

        replugged = Pty()
        self.addCleanup(replugged.close)
        os.symlink(replugged.path, link + ".new")
        os.rename(link + ".new", link)
        ui.wait_for(self.status, "the return in the list", until=lambda s: s[-1] == "COM1 back")
        replugged.write(b"after")
        self.expect_memo(memo_line(b"before") + memo_line(b"after"))
        # No call was needed and nothing else was shown: the buttons are as they were.
        self.assertEqual(self.buttons(), buttons)
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()

    def test_device_gone_while_listening_without_reconnecting(self):
        ui = self.start()
        self.turn_reconnecting_off()
        self.open_connection()
        self.start_listening()
        self.pty.write(b"last words")
        self.expect_memo(memo_line(b"last words"))
        self.pty.hang_up()
        subject = f"COM1 ({self.pty.path})"
        box = ui.wait_box()
        self.assertEqual(box.title, "Warning")
        self.assertTrue(box.text.startswith(f"The device {subject} went away"), box.text)
        self.assertIn("press Close and Open", box.text)
        box.press()
        ui.wait_for(self.status, "the status lines of the loss",
                    until=lambda s: s[-1] == "COM1 closed")
        self.assertIn("COM1 lost", self.status())
        # The error came once, and the window still answers: the memo kept its text, About
        # shows its box, Close and Stop Listen work without an error.
        self.assertEqual(ui.boxes(), [])
        self.assertEqual(self.memo(), memo_line(b"last words"))
        self.expect_about_box()
        self.click("Close")
        ui.wait_for(lambda: ui.button("Open").enabled, "Open to be enabled")
        self.click("Stop Listen")
        ui.wait_for(lambda: ui.button("Start Listen").enabled, "Start Listen to be enabled")
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
