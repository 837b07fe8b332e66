"""vornic, the command line, as a script runs it: each command against a pty this test
holds, a loopback TCP peer and (where ser2net is installed) a remote port it serves.

    python3 test_cli.py VORNIC [unittest arguments]
"""

import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

VORNIC = ""
SER2NET = shutil.which("ser2net", path="/usr/sbin:/sbin:/usr/bin") or ""


def clean_env(home):
    """The environment without the user's mappings, with `home` as the configuration."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORNIC_DEVICE_")}
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    return env


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Pty:
    """A pty pair: the command opens the slave's path, the test plays the device on the
    master."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        self.path = os.ttyname(self.slave)

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def read_for(self, seconds):
        got = b""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                got += os.read(self.master, 4096)
        return got

    def keep_sending(self, data, stop):
        """Sends `data` every 50 ms until `stop` is set: whatever the command's open purges,
        a whole piece follows."""
        while not stop.is_set():
            os.write(self.master, data)
            stop.wait(0.05)


class TcpPeer:
    """A loopback server that sends `greeting` to each client and keeps what it gets."""

    def __init__(self, greeting=b""):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.greeting = greeting
        self.received = b""
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        try:
            conn, _ = self.server.accept()
        except OSError:
            return
        with conn:
            conn.sendall(self.greeting)
            conn.settimeout(5)
            try:
                while chunk := conn.recv(4096):
                    self.received += chunk
            except OSError:
                pass

    def close(self):
        self.server.close()


class CliCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vornic-cli-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.env = clean_env(self.home)
        self.pty = Pty()
        self.addCleanup(self.pty.close)

    def vornic(self, *args, env=None, timeout=20):
        proc = subprocess.run([VORNIC, *args], capture_output=True, env=env or self.env,
                              stdin=subprocess.DEVNULL, timeout=timeout)
        return proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(
            errors="replace")

    def check_table(self, table):
        """Each row: (arguments, exit status, pattern on stdout, pattern on stderr)."""
        for args, status, out, err in table:
            with self.subTest(args=args):
                code, stdout, stderr = self.vornic(*args)
                self.assertEqual(code, status, stderr)
                self.assertRegex(stdout, out)
                self.assertRegex(stderr, err)

    def map_file(self, text):
        folder = os.path.join(self.home, ".config", "vornic")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "devices"), "w") as f:
            f.write(text)
        return os.path.join(folder, "devices")


class CommandTable(CliCase):
    def test_each_command_against_a_pty_and_a_tcp_peer(self):
        """Output and exit status of each command, the failures included."""
        refused = f"tcp://127.0.0.1:{free_port()}"
        pty = self.pty.path
        usage = r"usage: vornic \w+"
        # (arguments, exit status, pattern on stdout, pattern on stderr)
        table = [
            (["check", pty, "--baud", "115200"], 0,
             "Device " + pty + r"\nBaud 115200, Data 8, Parity N, Stop 1\n"
             r"XOnXOff off, RTSCTS off, DTRDSR off\n"
             r"Modem lines: .*(no modem-control lines|DTR (on|off) RTS (on|off))", r"^$"),
            (["check", "/dev/vornic-no-such-port"], 1, r"^$", r"vornic check: .*vornic-no-such-port"),
            (["read", refused, "1"], 1, r"^$", r"vornic read: .*127\.0\.0\.1"),
            (["check", pty, "--baud", "fast"], 2, r"^$", r"fast(.|\n)*" + usage),
            (["listen", pty, "--count", "many"], 2, r"^$", r"--count: 'many'(.|\n)*" + usage),
            (["listen", pty, "--timestamps=later"], 2, r"^$", r"later(.|\n)*" + usage),
            (["listen", pty, "--delimiter", "\\n", "--bytes-per-event", "4"], 2, r"^$", usage),
            (["read", pty], 2, r"^$", r"missing COUNT\n" + usage),
            (["write"], 2, r"^$", r"missing DEVICE TEXT\n" + usage),
            (["write", pty, "bad \\x4"], 2, r"^$", r"TEXT: (.|\n)*" + usage),
            (["listen", pty, "--no-such-option"], 2, r"^$", r"unknown option --no-such-option"),
            (["check", "tcp://127.0.0.1"], 2, r"^$", r"no :PORT"),
            (["frobnicate"], 2, r"^$", r"unknown command 'frobnicate'"),
        ]
        self.check_table(table)

    def test_help_and_version_on_every_command(self):
        for command in ["ports", "resolve", "read", "write", "listen", "check"]:
            with self.subTest(command=command):
                code, stdout, _ = self.vornic(command, "--help")
                self.assertEqual(code, 0)
                self.assertIn(f"usage: vornic {command}", stdout)
                self.assertRegex(stdout, r"Exit status:(.|\n)*143")
                code, stdout, _ = self.vornic(command, "--version")
                self.assertEqual((code, stdout), (0, stdout))
                self.assertRegex(stdout, r"^vornic \d+\.\d+\.\d+\n$")

    def test_first_day_mistakes_and_ways_of_asking_for_help(self):
        """What a new user types: help by word, -V, an optional value after a blank, a
        device node without its folder, and what DEVICE may be in each command's help."""
        pty = self.pty.path
        # (arguments, exit status, pattern on stdout, pattern on stderr)
        table = [
            (["help", "read"], 0, r"^usage: vornic read DEVICE COUNT ", r"^$"),
            (["help", "frobnicate"], 2, r"^$", r"unknown command 'frobnicate'"),
            (["-V"], 0, r"^vornic \d+\.\d+\.\d+\n$", r"^$"),
            (["listen", "-V"], 0, r"^vornic \d+\.\d+\.\d+\n$", r"^$"),
            (["listen", pty, "--timestamps", "iso"], 2, r"^$",
             r"unexpected argument 'iso' \(.*as in --timestamps=iso\)\nusage: vornic listen"),
            (["check", "ttyUSB0"], 2, r"^$", r"'ttyUSB0' is refused: .*did you mean /dev/ttyUSB0\?"),
            (["read", "dev/ttyACM0", "1"], 2, r"^$", r"did you mean /dev/ttyACM0\?"),
            (["ports", "--root", os.path.join(self.home, "no-such-folder")], 2, r"^$",
             r"--root: '.*no-such-folder' is not a folder\nusage: vornic ports"),
            (["listen", pty, "--delimiter", ""], 2, r"^$",
             r"--delimiter: an empty TEXT ends no frame(.|\n)*usage: vornic listen"),
        ]
        self.check_table(table)
        for command in ["read", "write", "listen", "check"]:
            with self.subTest(command=command):
                _, stdout, _ = self.vornic(command, "--help")
                self.assertIn("DEVICE is COMn", stdout)
                self.assertIn("tcp-listen://[HOST]:PORT", stdout)
                self.assertLessEqual(max(len(line) for line in stdout.splitlines()), 88, stdout)

    def test_a_control_not_installed_is_told_in_a_users_words(self):
        # The component library copied elsewhere looks for its installation's registry
        # beside itself, so that the build's own registry is out of reach too.
        libs = os.path.join(self.home, "lib")
        empty = os.path.join(self.home, "empty")
        os.makedirs(libs)
        os.makedirs(empty)
        shutil.copy(os.path.join(os.path.dirname(VORNIC), "..", "lib", "libvornic-com.so"), libs)
        env = dict(self.env, LD_LIBRARY_PATH=libs, VORNIC_COM_REGISTRY=empty, XDG_DATA_DIRS=empty)
        code, stdout, stderr = self.vornic("resolve", "COM1", env=env)
        self.assertEqual((code, stdout), (1, ""))
        words, detail = stderr.splitlines()
        self.assertRegex(words, r"^vornic resolve: The Vornic connector control is not installed.*"
                         f"not registered in any of {re.escape(empty)}, .*"
                         r"Reinstall the vornic-demo package.*VORNIC_COM_REGISTRY")
        self.assertIn("is not registered", detail)

    def test_output_that_cannot_be_written_is_a_failure(self):
        """Standard output on /dev/full: the help, an answer and a listen's frames are lost,
        so each ends with exit status 1 and the reason instead of success."""
        stop = threading.Event()
        sender = threading.Thread(target=self.pty.keep_sending, args=(b"frame\r\n", stop))
        sender.start()
        self.addCleanup(sender.join)
        self.addCleanup(stop.set)
        for args in (["--help"], ["-V"], ["read", "--help"], ["resolve", "COM1"],
                     ["listen", self.pty.path, "--delimiter", "\\r\\n", "--duration", "10"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                proc = subprocess.run([VORNIC, *args], stdout=full, stderr=subprocess.PIPE,
                                      stdin=subprocess.DEVNULL, env=self.env, timeout=20)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertRegex(proc.stderr.decode(),
                                 r"vornic( \w+)?: cannot write to standard output: No space")

    def test_write_sends_the_escaped_text(self):
        code, _, stderr = self.vornic("write", self.pty.path, "MEAS?\\r\\n\\x00\\xff\\\\\u00e9")
        self.assertEqual(code, 0, stderr)
        self.assertEqual(self.pty.read_for(0.3), b"MEAS?\r\n\x00\xff\\\xc3\xa9")

    def test_write_to_a_tcp_peer(self):
        peer = TcpPeer()
        self.addCleanup(peer.close)
        code, _, stderr = self.vornic("write", f"tcp://127.0.0.1:{peer.port}", "*IDN?\\n")
        self.assertEqual(code, 0, stderr)
        peer.thread.join(5)
        self.assertEqual(peer.received, b"*IDN?\n")

    def test_read_from_a_pty_and_a_tcp_peer(self):
        stop = threading.Event()
        sender = threading.Thread(target=self.pty.keep_sending, args=(b"hello", stop))
        sender.start()
        try:
            code, stdout, stderr = self.vornic("read", self.pty.path, "5", "--timeout", "5")
        finally:
            stop.set()
            sender.join()
        self.assertEqual((code, stdout), (0, "hello"), stderr)

        peer = TcpPeer(b"\x01bytes\xff")
        self.addCleanup(peer.close)
        proc = subprocess.run([VORNIC, "read", f"tcp://127.0.0.1:{peer.port}", "7"],
                              capture_output=True, env=self.env, timeout=20)
        self.assertEqual((proc.returncode, proc.stdout), (0, b"\x01bytes\xff"), proc.stderr)

    def test_read_says_when_fewer_bytes_came(self):
        code, stdout, stderr = self.vornic("read", self.pty.path, "4", "--timeout", "0.2")
        self.assertEqual((code, stdout), (0, ""))
        self.assertIn("0 of 4 bytes", stderr)


class Resolve(CliCase):
    def test_what_a_name_stands_for_and_where_it_came_from(self):
        path = self.map_file("# lab\nCOM1=/dev/ttyUSB0\nCOM7=rfc2217://lab-pi:2000\n")
        env = dict(self.env, VORNIC_DEVICE_COM3="/dev/ttyACM3")
        cases = [
            ("COM1", "/dev/ttyUSB0\nmapped by the file " + path + "\n"),
            ("com7", "rfc2217://lab-pi:2000\nmapped by the file " + path + "\n"),
            ("COM3", "/dev/ttyACM3\nmapped by the variable VORNIC_DEVICE_COM3\n"),
            ("COM2", "/dev/ttyS1\nnot mapped: the default for COM2\n"),
            ("/dev/ttyAMA0", "/dev/ttyAMA0\nused as given\n"),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.vornic("resolve", name, env=env), (0, expected, ""))
        code, stdout, _ = self.vornic("resolve", "--json", "COM3", env=env)
        self.assertEqual(json.loads(stdout), {"name": "COM3", "target": "/dev/ttyACM3",
                                              "origin": "variable",
                                              "where": "VORNIC_DEVICE_COM3"})

    def test_a_refused_mapping_fails_with_the_controls_text(self):
        path = self.map_file("COM1 /dev/ttyUSB0\n")
        code, stdout, stderr = self.vornic("resolve", "COM1")
        self.assertEqual((code, stdout), (1, ""))
        self.assertIn(path, stderr)
        self.assertIn("line 1", stderr)


    def test_the_problems_of_other_names_are_listed_and_leave_the_name_alone(self):
        """A bad line for another name, a line without a name and a bad variable are listed
        (file, line, reason) as not affecting the name asked about, which still resolves."""
        path = self.map_file("COM2=dev/ttyUSB1  # typo\nCOM1=/dev/ttyUSB0\nPORT3=/dev/x\n")
        env = dict(self.env, VORNIC_DEVICE_COM4="ttyACM0")
        bad = [(f"{path}, line 1 maps COM2 to 'dev/ttyUSB1'", "COM2", 1),
               (f"{path}, line 3 names 'PORT3'", None, 3),
               ("The variable VORNIC_DEVICE_COM4 maps COM4 to 'ttyACM0'", "COM4", None)]
        code, stdout, stderr = self.vornic("resolve", "COM1", env=env)
        self.assertEqual((code, stdout), (0, f"/dev/ttyUSB0\nmapped by the file {path}\n"))
        lines = stderr.splitlines()
        self.assertEqual(len(lines), 3, stderr)
        for line, (text, _, _) in zip(lines, bad):
            self.assertTrue(line.startswith("vornic resolve: does not affect COM1: " + text), line)

        code, stdout, stderr = self.vornic("resolve", "--json", "COM1", env=env)
        self.assertEqual((code, stderr), (0, ""))
        got = json.loads(stdout)
        self.assertEqual((got["target"], got["origin"]), ("/dev/ttyUSB0", "file"))
        self.assertEqual([(p["name"], p["line"], p["affects"]) for p in got["problems"]],
                         [(name, line, False) for _, name, line in bad])
        self.assertTrue(all(p["text"].startswith(text) for p, (text, _, _)
                            in zip(got["problems"], bad)))

        # The name of a bad line is refused with its own text; the others are still listed.
        code, stdout, stderr = self.vornic("resolve", "COM2", env=env)
        self.assertEqual((code, stdout), (1, ""))
        lines = stderr.splitlines()
        self.assertRegex(lines[0], r"^vornic resolve: The device mapping for COM2 is not valid: "
                         + re.escape(bad[0][0]))
        self.assertEqual([l.split(": ", 2)[1] for l in lines[1:]], ["does not affect COM2"] * 2)
        code, stdout, _ = self.vornic("resolve", "--json", "COM2", env=env)
        got = json.loads(stdout)
        self.assertEqual(code, 1)
        self.assertIn(bad[0][0], got["refused"])
        self.assertEqual([p["affects"] for p in got["problems"]], [True, False, False])
        # A line without a name stands in the way of a name that no line maps.
        code, stdout, _ = self.vornic("resolve", "--json", "COM5", env=env)
        self.assertEqual([p["affects"] for p in json.loads(stdout)["problems"]],
                         [False, True, False])

    def test_without_a_name_every_mapping_and_every_problem(self):
        path = self.map_file("COM1=/dev/ttyUSB0\ncom2 /dev/ttyUSB1\nCOM7=rfc2217://lab-pi:2000\n")
        env = dict(self.env, VORNIC_DEVICE_COM3="/dev/ttyACM3")
        code, stdout, stderr = self.vornic("resolve", env=env)
        self.assertEqual(stdout.splitlines(), [
            f"COM1\t/dev/ttyUSB0\tmapped by the file {path}",
            "COM3\t/dev/ttyACM3\tmapped by the variable VORNIC_DEVICE_COM3",
            f"COM7\trfc2217://lab-pi:2000\tmapped by the file {path}",
        ])
        self.assertEqual(code, 1)
        self.assertRegex(stderr, "^vornic resolve: " + re.escape(path) +
                         r", line 2 is not of the form COMn=/path: 'com2 /dev/ttyUSB1'\n$")
        code, stdout, _ = self.vornic("resolve", "--json", env=env)
        got = json.loads(stdout)
        self.assertEqual([m["name"] for m in got["mappings"]], ["COM1", "COM3", "COM7"])
        self.assertEqual([(p["name"], p["line"]) for p in got["problems"]], [("COM2", 2)])
        # A file with nothing wrong: exit 0 and nothing on stderr.
        self.map_file("COM1=/dev/ttyUSB0\n")
        self.assertEqual(self.vornic("resolve"),
                         (0, f"COM1\t/dev/ttyUSB0\tmapped by the file {path}\n", ""))


class Ports(CliCase):
    def test_mapped_names_then_stable_names_then_other_ports(self):
        root = os.path.join(self.home, "root")
        usb = os.path.join(root, "sys/devices/pci0000:00/usb1/1-1")
        interface = os.path.join(usb, "1-1:1.0/ttyUSB0")
        os.makedirs(interface)
        for name, text in [("idVendor", "0403"), ("idProduct", "6001"),
                           ("manufacturer", "FTDI"), ("product", "FT232R USB UART"),
                           ("serial", "A10K1234")]:
            with open(os.path.join(usb, name), "w") as f:
                f.write(text + "\n")
        os.makedirs(os.path.join(root, "sys/class/tty/ttyUSB0"))
        os.symlink(interface, os.path.join(root, "sys/class/tty/ttyUSB0/device"))
        os.makedirs(os.path.join(root, "dev/serial/by-id"))
        open(os.path.join(root, "dev/ttyUSB0"), "w").close()
        by_id = os.path.join(root, "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0")
        os.symlink("../../ttyUSB0", by_id)
        env = dict(self.env, VORNIC_DEVICE_COM4=by_id)

        code, stdout, stderr = self.vornic("ports", "--root", root, env=env)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(stdout.splitlines(), [
            f"COM4\tCOM4 = {by_id} (FTDI FT232R USB UART, serial A10K1234)",
            f"{by_id}\tFTDI FT232R USB UART, serial A10K1234 (ttyUSB0)",
        ])
        code, stdout, _ = self.vornic("ports", "--root", root, "--json", env=env)
        self.assertEqual([(p["device"], p["kind"]) for p in json.loads(stdout)],
                         [("COM4", "mapped"), (by_id, "stable")])

    def test_bad_lines_of_the_devices_file(self):
        """A bad line shows as its name, not usable; one without a name goes to stderr."""
        path = self.map_file("COM2=dev/ttyUSB1\nPORT3=/dev/x\n")
        root = os.path.join(self.home, "root")
        os.makedirs(os.path.join(root, "dev"))
        code, stdout, stderr = self.vornic("ports", "--root", root)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(stdout, f"COM2\tCOM2: not usable ({path}, line 1 maps COM2 to "
                                 "'dev/ttyUSB1', which is neither an absolute path nor "
                                 "rfc2217://host:port)\n")
        self.assertEqual(stderr, f"vornic ports: {path}, line 2 names 'PORT3', which is not a "
                                 "COMn name\n")


class Listen(CliCase):
    FRAMES = [f"frame {i:02d} \u00e9\t\\" for i in range(20)]

    def start(self, *args):
        # Unbuffered, so that what select sees is all there is.
        proc = subprocess.Popen([VORNIC, "listen", self.pty.path, *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=self.env,
                                bufsize=0)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        # Listening once the control raised its status of the opening.
        self.assertTrue(proc.stderr.readline(), "no status line before listening")
        return proc

    def read_lines(self, proc, count, timeout=10):
        """`count` lines as they come through the pipe: each is flushed on its own."""
        lines = []
        end = time.monotonic() + timeout
        while len(lines) < count and time.monotonic() < end:
            ready, _, _ = select.select([proc.stdout], [], [], 0.1)
            if ready:
                line = proc.stdout.readline()
                if not line:
                    break
                lines.append(line.decode())
        return lines

    def test_timestamped_frames_through_a_pipe_until_sigterm(self):
        proc = self.start("--delimiter", "\\n", "--timestamps=relative", "--quiet-ms", "60000")
        data = "".join(f + "\n" for f in self.FRAMES) + "tail without its end"
        time.sleep(0.3)
        os.write(self.pty.master, data.encode())
        lines = self.read_lines(proc, len(self.FRAMES))
        time.sleep(0.3)
        proc.send_signal(signal.SIGTERM)
        rest, stderr = proc.communicate(timeout=10)
        lines += rest.decode().splitlines(keepends=True)
        self.assertEqual(proc.returncode, 143, stderr)
        texts = [line.rstrip("\n").split("\t", 1)[1] for line in lines]
        expected = [f.replace("\\", "\\\\").replace("\t", "\\t") for f in self.FRAMES]
        self.assertEqual(texts, expected + ["tail without its end"])
        stamps = [float(line.split("\t", 1)[0]) for line in lines]
        self.assertEqual(stamps, sorted(stamps))
        self.assertIn(b"21 frames", stderr)
        self.assertIn(b"SIGTERM", stderr)

    def test_count_ends_it_with_hex_and_iso_times(self):
        proc = self.start("--bytes-per-event", "3", "--hex", "--timestamps", "--count", "2")
        time.sleep(0.3)
        os.write(self.pty.master, b"ab\rxyz123")
        out, stderr = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 0, stderr)
        lines = out.decode().splitlines()
        self.assertEqual([line.split("\t")[1:] for line in lines],
                         [["61 62 0d", "ab\\r"], ["78 79 7a", "xyz"]])
        for line in lines:
            self.assertRegex(line, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\t")

    def test_a_lost_device_ends_it_without_reconnecting(self):
        proc = self.start("--no-reconnect", "--bytes-per-event", "2")
        time.sleep(0.3)
        os.write(self.pty.master, b"ok")
        self.assertEqual(self.read_lines(proc, 1), ["ok\n"])
        os.close(self.pty.master)
        self.pty.master = os.open("/dev/null", os.O_RDONLY)  # for the cleanup to close
        out, stderr = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 1, stderr)
        self.assertIn(b"the connection ended", stderr)
        self.assertIn(self.pty.path.encode(), stderr)

    def line_chunks(self, path):
        """What tshark shows of a recording's line: (direction, length) of each chunk."""
        out = subprocess.run(["tshark", "-r", path, "-T", "fields", "-e", "frame.interface_id",
                              "-e", "frame.packet_flags_direction", "-e", "frame.len"],
                             capture_output=True, text=True, check=True, timeout=60).stdout
        rows = [line.split("\t") for line in out.splitlines()]
        return [(row[1], int(row[2])) for row in rows if row[0] == "0"]

    def test_capture_records_the_session_and_the_simulator_replays_it(self):
        first = os.path.join(self.home, "first.pcapng")
        second = os.path.join(self.home, "second.pcapng")
        proc = self.start("--bytes-per-event", "3", "--count", "2", "--capture", first)
        time.sleep(0.3)
        os.write(self.pty.master, b"ab\rxyz123")
        out, stderr = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 0, stderr)
        chunks = self.line_chunks(first)
        self.assertEqual({d for d, _ in chunks}, {"0x00000001"})  # all received
        self.assertEqual(sum(n for _, n in chunks), 9)

        sim = subprocess.Popen([os.path.join(os.path.dirname(VORNIC), "vornic-sim"), "--replay",
                                first], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL)
        self.addCleanup(lambda: sim.poll() is None and sim.kill())
        device = sim.stdout.readline().decode().strip()
        code, replayed, stderr = self.vornic("listen", device, "--bytes-per-event", "3",
                                             "--count", "2", "--capture", second)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(replayed, out.decode())
        self.assertEqual(sim.wait(timeout=10), 0, sim.stderr.read())
        self.assertEqual(sum(n for _, n in self.line_chunks(second)), 9)

        code, _, stderr = self.vornic("listen", self.pty.path, "--capture", "")
        self.assertEqual(code, 2)
        self.assertIn("--capture wants the path", stderr)

    def test_sigint_and_duration(self):
        proc = self.start()
        proc.send_signal(signal.SIGINT)
        _, stderr = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 130, stderr)
        start = time.monotonic()
        code, _, stderr = self.vornic("listen", self.pty.path, "--duration", "0.5")
        self.assertEqual(code, 0, stderr)
        self.assertGreaterEqual(time.monotonic() - start, 0.5)
        self.assertIn("0 frames", stderr)


class TcpForms(CliCase):
    def test_listen_as_a_tcp_server_and_check_as_a_client(self):
        port = free_port()
        proc = subprocess.Popen([VORNIC, "listen", f"tcp-listen://127.0.0.1:{port}",
                                 "--delimiter", "\\r\\n", "--count", "2"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=self.env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        end = time.monotonic() + 10
        while True:
            try:
                client = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                self.assertLess(time.monotonic(), end, "the server never listened")
                time.sleep(0.05)
        with client:
            client.sendall(b"one\r\ntwo\r\nthree\r\n")
            out, stderr = proc.communicate(timeout=10)
        self.assertEqual((proc.returncode, out), (0, b"one\ntwo\n"), stderr)

        peer = TcpPeer()
        self.addCleanup(peer.close)
        code, stdout, stderr = self.vornic("check", f"tcp://127.0.0.1:{peer.port}")
        self.assertEqual(code, 0, stderr)
        self.assertTrue(stdout.endswith(f"Host 127.0.0.1, Service {peer.port}\n"), stdout)


    def test_a_server_on_port_0_says_which_port_it_got(self):
        proc = subprocess.Popen([VORNIC, "listen", "tcp-listen://127.0.0.1:0", "--count", "1",
                                 "--delimiter", "\\r\\n"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=self.env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        line = proc.stderr.readline().decode()
        found = re.fullmatch(r"vornic listen: the TCP server is on port (\d+)\n", line)
        self.assertTrue(found, line)
        with socket.create_connection(("127.0.0.1", int(found.group(1))), timeout=5) as client:
            client.sendall(b"ping\r\n")
            out, stderr = proc.communicate(timeout=10)
        self.assertEqual((proc.returncode, out), (0, b"ping\n"), stderr)
        code, stdout, stderr = self.vornic("check", "tcp-listen://127.0.0.1:0")
        self.assertEqual(code, 0, stderr)
        self.assertRegex(stdout, r"\nHost 127\.0\.0\.1, Service 0, listening on port [1-9]\d*\n$")

@unittest.skipUnless(SER2NET, "ser2net is not installed")
class RemotePort(CliCase):
    """A remote port served by ser2net as the README sets it up, in front of the pty."""

    def setUp(self):
        super().setUp()
        self.port = free_port()
        config = os.path.join(self.home, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("%YAML 1.1\n---\nconnection: &vornic\n"
                    f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{self.port}\n"
                    f"  connector: serialdev,{self.pty.path},9600n81,local\n"
                    "  options:\n    kickolduser: true\n    mdns: false\n")
        log = open(os.path.join(self.home, "ser2net.log"), "w")
        self.addCleanup(log.close)
        server = subprocess.Popen([SER2NET, "-n", "-u", "-c", config], stdout=log, stderr=log,
                                  stdin=subprocess.DEVNULL)
        self.addCleanup(lambda: (server.terminate(), server.wait(10)))
        end = time.monotonic() + 10
        while time.monotonic() < end:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    break
            time.sleep(0.05)
        self.url = f"rfc2217://127.0.0.1:{self.port}"

    def test_check_reports_the_settings_the_server_confirmed(self):
        code, stdout, stderr = self.vornic("check", self.url, "--baud", "19200", "--parity", "O")
        self.assertEqual(code, 0, stderr)
        self.assertIn("Baud 19200, Data 8, Parity O, Stop 1", stdout)
        self.assertIn(f"Device {self.url}\n", stdout)

    def test_write_and_listen_through_the_server(self):
        code, _, stderr = self.vornic("write", self.url, "*IDN?\\r\\n")
        self.assertEqual(code, 0, stderr)
        self.assertEqual(self.pty.read_for(0.5), b"*IDN?\r\n")
        stop = threading.Event()
        sender = threading.Thread(target=self.pty.keep_sending, args=(b"reading\n", stop))
        sender.start()
        try:
            code, stdout, stderr = self.vornic("listen", self.url, "--delimiter", "\\n",
                                               "--count", "3")
        finally:
            stop.set()
            sender.join()
        # Whole lines after the first, which may begin within a piece sent before the open.
        lines = stdout.splitlines()
        self.assertEqual((code, len(lines), lines[1:]), (0, 3, ["reading"] * 2), stderr)
        self.assertTrue("reading".endswith(lines[0]), lines[0])

    def test_read_through_the_server(self):
        stop = threading.Event()
        sender = threading.Thread(target=self.pty.keep_sending, args=(b"12345", stop))
        sender.start()
        try:
            code, stdout, stderr = self.vornic("read", self.url, "5", "--timeout", "5")
        finally:
            stop.set()
            sender.join()
        # Five bytes in a row of what was sent, wherever the open cut into it.
        self.assertEqual((code, len(stdout)), (0, 5), stderr)
        self.assertIn(stdout, "1234512345")


if __name__ == "__main__":
    VORNIC = sys.argv.pop(1)
    unittest.main()
