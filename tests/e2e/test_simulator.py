"""The window against the simulated instrument, started as scripts/demo.sh starts it: the
readings it sends unasked show up while listening, and a command typed into the write field
(which cannot hold a line end) is echoed and answered."""

import os
import re
import subprocess
import unittest

from case import DemoTestCase

# One unasked reading, as one data event: "(11/11) Bytes: +5.0312 V" and its CR LF.
READING = r"\((\d+)/\1\) Bytes: [+-]\d+\.\d+ V\r\n"
SEPARATOR = "- - - - - - - - -"


class SimulatorTest(DemoTestCase):
    def start_simulator(self):
        if not self.config.sim:
            self.skipTest("vornic-sim is not built")
        link = os.path.join(self.session.workdir, "COM1")
        # As scripts/demo.sh runs it, with the default interval between readings.
        sim = self.session.spawn([self.config.sim, "--link", link],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        served = sim.stdout.readline().decode().strip()
        self.assertTrue(served.startswith("/dev/pts/"), served)
        self.assertEqual(os.path.realpath(link), served)
        return link

    def test_listening_shows_the_instruments_readings_and_answer(self):
        ui = self.start(com1=self.start_simulator())
        self.open_connection()
        self.click("Start Listen")
        memo = ui.edit("meListenData")
        for count in (1, 2):
            with self.subTest(reading=count):
                text = ui.wait_for(lambda: memo.text, f"reading {count} in the memo",
                                   timeout=10,
                                   until=lambda t: re.fullmatch(f"(?:{READING}){{{count}}}", t))
                self.assertEqual(ui.widget("list", "lbStatus").items[2:], [SEPARATOR] * count)
        ui.type_into(ui.edit("eWriteData"), "*IDN?")
        self.click("Write")
        self.expect_box("Information", "5 Bytes written to: COM1")
        # The echo, then the answer on a line of its own; a reading that comes at the same
        # moment may share their event, or come between them.
        answer = re.compile(r"\*IDN\?\r\n(?:[+-]\d+\.\d+ V\r\n)?"
                            r"Quobbin Instruments,QM-100 Simulated Meter,SIM0001,1\.0\r\n")
        ui.wait_for(lambda: memo.text, "the answer in the memo", timeout=10,
                    until=lambda t: t.startswith(text) and answer.search(t, len(text)))
        self.click("Stop Listen")
        ui.wait_for(lambda: ui.button("Start Listen").enabled, "Start Listen to be enabled")
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
