"""A port on another machine: COM1 mapped to an rfc2217:// URL that ser2net serves from the
test's pty. Open, Write, Read and Listen behave as they do with the port itself."""

import os
import shutil
import socket
import subprocess
import time
import unittest

from case import DemoTestCase

SEPARATOR = "- - - - - - - - -"
SER2NET = shutil.which("ser2net", path="/usr/sbin:/sbin:/usr/bin:/bin")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_listener(port, timeout=10.0):
    """Waits until something listens on 127.0.0.1:port, read from /proc/net/tcp so that the
    check makes no connection of its own."""
    wanted = f":{port:04X}"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/net/tcp") as table:
            for line in list(table)[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[1].endswith(wanted):
                    return
        time.sleep(0.02)
    raise AssertionError(f"ser2net does not listen on port {port}")


class RemotePortTest(DemoTestCase):
    def serve_pty_with_ser2net(self):
        """ser2net serving the test's pty with Telnet and the COM port option; its URL."""
        if SER2NET is None:
            self.fail("ser2net is not installed (scripts/deps.sh installs it)")
        port = free_port()
        config = os.path.join(self.artifacts, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("%YAML 1.1\n---\n"
                    "connection: &com1\n"
                    f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
                    f"  connector: serialdev,{self.pty.path},9600n81,local\n"
                    "  options:\n"
                    "    mdns: false\n")
        with open(os.path.join(self.artifacts, "ser2net.log"), "wb") as log:
            self.session.spawn([SER2NET, "-n", "-u", "-c", config], stdout=log,
                               stderr=subprocess.STDOUT)
        wait_for_listener(port)
        return f"rfc2217://127.0.0.1:{port}"

    def test_open_write_read_and_listen_as_with_a_local_port(self):
        ui = self.start(com1=self.serve_pty_with_ser2net())
        self.open_connection()

        ui.type_into(ui.edit("eWriteData"), "*IDN? Gr\u00fc\u00dfe")
        self.click("Write")
        self.expect_box("Information", "13 Bytes written to: COM1")
        self.assertEqual(self.pty.read_exactly(13, 5), b"*IDN? Gr\xc3\xbc\xc3\x9fe")

        self.pty.write(b"0123456789abcdefghij")
        self.click("Read")
        self.expect_box("Information", "20 Bytes received: 0123456789abcdefghij")

        self.click("Start Listen")
        ui.wait_for(lambda: not ui.button("Start Listen").enabled, "Start Listen to be disabled")
        self.pty.write(b"line one\r\n")
        ui.wait_for(lambda: ui.edit("meListenData").text, "the memo to show the data",
                    until=lambda memo: memo == "(10/10) Bytes: line one\r\n")
        self.assertEqual(ui.widget("list", "lbStatus").items,
                         ["COM1 open", "Listening", SEPARATOR])
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
