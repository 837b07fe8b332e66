"""The processes of one end-to-end run: a private X server, a session bus with the
accessibility bus on it, a pty pair whose slave the program opens as COM1, and the real
vornic-demo. Everything started here is stopped by process id, also when a test fails, times
out or the runner is told to stop.

One test case per Python process: the accessibility library keeps its bus connection for the
life of the process, so a second session in the same process would talk to a dead bus.
"""

import ctypes
import fcntl
import os
import select
import signal
import subprocess
import tempfile
import time
import tty

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

_libc = ctypes.CDLL(None, use_errno=True)


def _prctl(option, value):
    if _libc.prctl(option, value, 0, 0, 0) != 0:
        err = ctypes.get_errno()
        raise OSError(err, os.strerror(err))


def become_subreaper():
    """Orphans of what this process starts (the session bus's services, the accessibility
    bus) are re-parented here instead of to init, so the clean-up still finds them."""
    _prctl(PR_SET_CHILD_SUBREAPER, 1)


def _die_with_parent():
    # Runs in the child between fork and exec: should the runner be killed outright (a CTest
    # time-out), the kernel ends the child too.
    _prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _children_by_parent():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    return parents


def descendants(pid):
    """Every live process below pid, children before grandchildren."""
    parents = _children_by_parent()
    found = []
    todo = [pid]
    while todo:
        for child in parents.get(todo.pop(0), []):
            found.append(child)
            todo.append(child)
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            state = stat.read().rsplit(b")", 1)[1].split()[0]
    except OSError:
        return False
    return state not in (b"Z", b"X")


def _reap(pid):
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def stop_processes(pids, grace=3.0):
    """SIGTERM to each pid, SIGKILL to those still alive after grace seconds. Only pids this
    process started or inherited as subreaper reach here, never a name."""
    pids = [p for p in pids if _alive(p)]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(_alive(p) for p in pids):
        time.sleep(0.02)
    for pid in pids:
        if _alive(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class StartError(RuntimeError):
    pass


def _read_line(fd, timeout, what):
    """The first line written to fd, waiting at most timeout seconds."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise StartError(f"{what} did not report within {timeout} s (got {data!r})")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise StartError(f"{what} ended before reporting (got {data!r})")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Pty:
    """A pty pair held by the test: the program opens the slave by its path, the test reads
    and writes the master. The test keeps the slave open too, so that the line stays up
    between the program's opens and nothing the test writes is lost."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        # Raw before anyone opens it: no echo, no line editing, no CR/LF translation.
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)

    def write(self, data):
        view = memoryview(data)
        while view:
            select.select([], [self.master], [], 5)
            view = view[os.write(self.master, view) :]

    def read_exactly(self, count, timeout):
        """count bytes from the line, or AssertionError with what did arrive."""
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise AssertionError(
                    f"expected {count} bytes on {self.path} within {timeout} s, got {data!r}"
                )
            try:
                chunk = os.read(self.master, count - len(data))
            except BlockingIOError:
                continue
            data += chunk
        return data

    def quiet_for(self, seconds):
        """The bytes that arrive within seconds (normally none)."""
        data = b""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            if select.select([self.master], [], [], left)[0]:
                try:
                    data += os.read(self.master, 4096)
                except (BlockingIOError, OSError):
                    break
        return data

    def hang_up(self):
        """The far end goes away: the master is closed, the slave sees a hang-up."""
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def lock_like_another_program(self):
        """Opens the slave a second time and takes the exclusive lock that a serial program
        holds on its port. Returns the descriptor; closing it frees the port."""
        fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY | os.O_CLOEXEC)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return fd

    def close(self):
        self.hang_up()
        if self.slave >= 0:
            os.close(self.slave)
            self.slave = -1


class Session:
    """Xvfb, the session bus, the accessibility bus and, once start_demo is called, the
    program. stop() ends all of them; it is safe to call more than once."""

    def __init__(self, workdir, logdir):
        self.workdir = workdir
        self.logdir = logdir
        self.display = None
        self.bus_address = None
        self._started = []  # Popen objects, in start order
        self._runtime = tempfile.mkdtemp(prefix="runtime.", dir=workdir)
        self._config = tempfile.mkdtemp(prefix="config.", dir=workdir)
        self.demo = None
        self.demo_log = None

    # The environment every helper and the program see: this session's display and bus,
    # and nothing of the caller's desktop or device mapping.
    def env(self, extra=None):
        env = {
            k: v
            for k, v in os.environ.items()
            # The caller's Qt settings (scale, fonts, platform) would move the widgets.
            if not k.startswith(("VORNIC_DEVICE_", "QT_"))
            and k not in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER")
        }
        env.update(
            DISPLAY=self.display or "",
            XDG_RUNTIME_DIR=self._runtime,
            XDG_CONFIG_HOME=self._config,
            XDG_SESSION_TYPE="x11",
            LC_ALL="C.UTF-8",
        )
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra or {})
        return env

    def write_config(self, name, text):
        """A file in the session's configuration folder (XDG_CONFIG_HOME), such as the
        control's device map vornic/devices."""
        path = os.path.join(self._config, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        proc = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self._started.append(proc)
        return proc

    def start_desktop(self, timeout=10.0):
        with open(os.path.join(self.logdir, "desktop.log"), "wb") as log:
            self._start_desktop(log, timeout)

    def _spawn_reporting(self, argv, what, timeout, **kwargs):
        """Starts a helper that writes one line (its display, its address) to the
        descriptor put in place of {fd} in argv, and returns that line."""
        read_end, write_end = os.pipe()
        try:
            self._spawn([a.format(fd=write_end) for a in argv], pass_fds=(write_end,),
                        **kwargs)
            os.close(write_end)
            write_end = -1
            return _read_line(read_end, timeout, what)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def _start_desktop(self, log, timeout):
        self.display = ":" + self._spawn_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset"], "Xvfb", timeout, stdout=log, stderr=log)
        # A layout that has the letters the tests type (umlauts, sharp s on AltGr) and no
        # dead keys, so that xdotool never remaps a key while the program reads the map.
        subprocess.run(["setxkbmap", "-display", self.display, "us", "-variant", "altgr-intl"],
                       check=True, timeout=timeout, stdout=log, stderr=log)

        self.bus_address = self._spawn_reporting(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
            "dbus-daemon", timeout, env=self.env(), stdout=log, stderr=log)

        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    env=self.env(), stdout=log, stderr=log)
        self._wait_for_bus_name("org.a11y.Bus", timeout)
        # The accessibility client in this process finds both buses through these.
        os.environ.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def _wait_for_bus_name(self, name, timeout):
        deadline = time.monotonic() + timeout
        while True:
            out = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal",
                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                env=self.env(), capture_output=True, text=True, timeout=timeout)
            if "true" in out.stdout:
                return
            if time.monotonic() > deadline:
                raise StartError(f"{name} did not appear on the session bus: {out.stderr}")
            time.sleep(0.02)

    def start_demo(self, program, com1, log_path, extra_env=None):
        """Starts the program with COM1 mapped to com1 (a path) through the control's own
        mapping; None leaves COM1 unmapped."""
        env = {
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        }
        if com1 is not None:
            env["VORNIC_DEVICE_COM1"] = com1
        env.update(extra_env or {})
        self.demo_log = log_path
        log = open(log_path, "wb")
        self.demo = self._spawn([program], env=self.env(env), stdout=log,
                                stderr=subprocess.STDOUT, cwd=self.workdir)
        log.close()
        return self.demo

    def spawn(self, argv, **kwargs):
        """Another helper process of the test (the simulator), stopped with the session."""
        kwargs.setdefault("env", self.env())
        return self._spawn(argv, **kwargs)

    def demo_output(self):
        if not self.demo_log or not os.path.exists(self.demo_log):
            return ""
        with open(self.demo_log, "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        # Newest first: the program before its buses, the buses before the display. Then
        # whatever they left behind, found as this process's descendants.
        for proc in reversed(self._started):
            if proc.poll() is None:
                stop_processes([proc.pid] + descendants(proc.pid))
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        self._started.clear()
        left = descendants(os.getpid())
        stop_processes(left)
        for pid in left:
            _reap(pid)
