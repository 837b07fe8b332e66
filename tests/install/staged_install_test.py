"""The installation of this build, staged: `cmake --install` into a DESTDIR of its own, its
files, the desktop's validators, and the staged vornic-demo started under a private X server
with nothing pointing it at its control, so that it finds it through the staged registry
entry or not at all.

    /usr/bin/python3 staged_install_test.py --layout LAYOUT.json --out DIR

LAYOUT.json (written by CMake) says where the install rules put things; DIR receives the
staging folder, the program's logs and a screenshot of the staged window.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from harness import Session, become_subreaper, stop_processes  # noqa: E402

WINDOW_TITLE = "Vornic ActiveX 2.2 Demo"
LAYOUT = {}
OUT = ""


def run(argv, **kwargs):
    """argv's output; a failure shows what it said."""
    proc = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          timeout=120, **kwargs)
    if proc.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} exited with {proc.returncode}:\n"
                             f"{proc.stdout}{proc.stderr}")
    return proc


def raw_pixels(image):
    """The RGBA bytes of an image file as ImageMagick decodes it, and its size."""
    size = run(["identify", "-format", "%w %h", image]).stdout.split()
    pixels = subprocess.run(["convert", image, "-depth", "8", "rgba:-"], capture_output=True,
                            check=True, timeout=60).stdout
    return int(size[0]), int(size[1]), pixels


def svg_pixels(svg, width, height):
    """The RGBA bytes of the icon's SVG, drawn square by square (it holds only one-pixel
    high rectangles on a whole-pixel grid, as the writer makes them)."""
    pixels = bytearray(width * height * 4)
    for rect in ElementTree.parse(svg).getroot():
        x, y, w = (int(rect.get(k)) for k in ("x", "y", "width"))
        colour = bytes.fromhex(rect.get("fill")[1:])
        alpha = round(float(rect.get("fill-opacity", "1")) * 255)
        for column in range(x, x + w):
            at = (y * width + column) * 4
            pixels[at:at + 4] = colour + bytes([alpha])
    return bytes(pixels)


class StagedInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = os.path.join(OUT, "stage")
        shutil.rmtree(cls.stage, ignore_errors=True)
        env = dict(os.environ, DESTDIR=cls.stage)
        run(["cmake", "--install", LAYOUT["build"]], env=env)

    def staged(self, path):
        return self.stage + path

    def test_files_land_where_a_desktop_looks(self):
        app = LAYOUT["app_id"]
        data = LAYOUT["datadir"]
        expected = [
            (f"{LAYOUT['bindir']}/vornic-demo", True),
            (f"{LAYOUT['bindir']}/vornic-sim", True),
            (f"{LAYOUT['bindir']}/vornic", True),
            (f"{LAYOUT['private_libdir']}/{LAYOUT['connector']}", False),
            (f"{LAYOUT['registry']}/{LAYOUT['connector_entry']}", False),
            (f"{data}/applications/{app}.desktop", False),
            (f"{data}/metainfo/{app}.metainfo.xml", False),
            (f"{data}/icons/hicolor/scalable/apps/{app}.svg", False),
            (f"{LAYOUT['mandir']}/man1/vornic-demo.1.gz", False),
            (f"{LAYOUT['mandir']}/man1/vornic-sim.1.gz", False),
            (f"{LAYOUT['mandir']}/man1/vornic.1.gz", False),
            (f"{data}/bash-completion/completions/vornic", False),
            (f"{LAYOUT['docdir']}/copyright", False),
            (f"{LAYOUT['docdir']}/changelog.gz", False),
            (f"{LAYOUT['docdir']}/README.md.gz", False),
        ]
        expected += [(f"{LAYOUT['private_libdir']}/{lib}", False) for lib in LAYOUT["libraries"]]
        expected += [(f"{data}/icons/hicolor/{s}x{s}/apps/{app}.png", False)
                     for s in LAYOUT["icon_sizes"]]
        for path, program in expected:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(self.staged(path)), f"{path} is not installed")
                self.assertEqual(os.access(self.staged(path), os.X_OK), program,
                                 f"{path} should {'' if program else 'not '}be executable")

    def test_programs_find_their_libraries_relative_to_themselves(self):
        """Only $ORIGIN-relative search paths (no build folder, nothing lintian objects to),
        and every library of ours resolves inside the staging folder."""
        binaries = [f"{LAYOUT['bindir']}/{p}" for p in ("vornic-demo", "vornic-sim", "vornic")]
        binaries += [f"{LAYOUT['private_libdir']}/{lib}"
                     for lib in LAYOUT["libraries"] + [LAYOUT["connector"]]]
        for binary in binaries:
            with self.subTest(binary=binary):
                dynamic = run(["readelf", "-d", self.staged(binary)]).stdout
                for path in re.findall(r"\((?:RPATH|RUNPATH)\).*\[(.*)\]", dynamic):
                    for entry in path.split(":"):
                        self.assertTrue(entry.startswith("$ORIGIN"), f"{binary}: {entry}")
                resolved = run(["ldd", self.staged(binary)],
                               env={"PATH": os.environ["PATH"]}).stdout
                for name, where in re.findall(r"(libvornic-\S+) => (\S+)", resolved):
                    self.assertTrue(
                        os.path.realpath(where).startswith(os.path.realpath(self.stage)),
                        f"{binary}: {name} resolves to {where}")
                self.assertNotIn("not found", resolved)

    def test_desktop_entry_metadata_and_manual_pages_validate(self):
        app = LAYOUT["app_id"]
        data = self.staged(LAYOUT["datadir"])
        run(["desktop-file-validate", f"{data}/applications/{app}.desktop"])
        # No network here: the screenshot's address is checked for its form only.
        run(["appstreamcli", "validate", "--no-net", f"{data}/metainfo/{app}.metainfo.xml"])
        for page in ("vornic-demo.1.gz", "vornic-sim.1.gz", "vornic.1.gz"):
            with self.subTest(page=page):
                # As lintian reads a manual page: every groff warning is a fault.
                proc = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                            self.staged(f"{LAYOUT['mandir']}/man1/{page}")],
                           env=dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="",
                                    MANWIDTH="80"))
                self.assertEqual(proc.stderr, "")

    def test_every_program_is_described(self):
        """Each installed program has its manual page and is among the programs the
        software centre's metadata says the package provides, and no other is."""
        programs = sorted(os.listdir(self.staged(LAYOUT["bindir"])))
        metainfo = self.staged(f"{LAYOUT['datadir']}/metainfo/{LAYOUT['app_id']}.metainfo.xml")
        provided = sorted(b.text for b in ElementTree.parse(metainfo).getroot().iter("binary"))
        self.assertEqual(provided, programs)
        for program in programs:
            with self.subTest(program=program):
                page = self.staged(f"{LAYOUT['mandir']}/man1/{program}.1.gz")
                self.assertTrue(os.path.isfile(page), f"{program} has no manual page")

    def test_icons_are_one_picture_at_every_size(self):
        """Decoded by another program: each PNG has its size, the doubled size repeats each
        pixel of the 24-pixel one, and the scalable image is that same picture."""
        theme = self.staged(f"{LAYOUT['datadir']}/icons/hicolor")
        app = LAYOUT["app_id"]
        decoded = {}
        for size in LAYOUT["icon_sizes"]:
            with self.subTest(size=size):
                width, height, pixels = raw_pixels(f"{theme}/{size}x{size}/apps/{app}.png")
                self.assertEqual((width, height), (size, size))
                self.assertEqual(len(pixels), size * size * 4)
                decoded[size] = pixels
        small, large = decoded[24], decoded[48]
        for y in range(48):
            for x in range(48):
                at, source = (y * 48 + x) * 4, ((y // 2) * 24 + x // 2) * 4
                self.assertEqual(large[at:at + 4], small[source:source + 4], f"at {x},{y}")
        self.assertEqual(svg_pixels(f"{theme}/scalable/apps/{app}.svg", 24, 24), small)

    def test_staged_program_uses_the_staged_control_only(self):
        """Without its staged entry the program finds no control (so nothing else, least of
        all the build's registry, stands in for it); with it, the window shows and the
        control loaded is the staged library."""
        entry = self.staged(f"{LAYOUT['registry']}/{LAYOUT['connector_entry']}")
        program = self.staged(f"{LAYOUT['bindir']}/vornic-demo")
        workdir = tempfile.mkdtemp(prefix="session.", dir=OUT)
        session = Session(workdir, OUT)
        try:
            session.start_desktop()
            aside = entry + ".aside"
            os.rename(entry, aside)
            try:
                self.expect_control_not_found(session, program)
            finally:
                os.rename(aside, entry)
            self.expect_window_with_staged_control(session, program)
        finally:
            session.stop()
            shutil.rmtree(workdir, ignore_errors=True)

    def test_staged_command_line_creates_the_staged_control(self):
        """The command line finds its control as the window does, through the staged entry
        alone, and needs no display for it."""
        program = self.staged(f"{LAYOUT['bindir']}/vornic")
        entry = self.staged(f"{LAYOUT['registry']}/{LAYOUT['connector_entry']}")
        home = tempfile.mkdtemp(prefix="home.", dir=OUT)
        empty = tempfile.mkdtemp(prefix="data.", dir=OUT)
        env = {"PATH": os.environ["PATH"], "HOME": home, "XDG_DATA_DIRS": empty,
               "VORNIC_DEVICE_COM2": "/dev/ttyUSB5"}
        try:
            self.assertEqual(run([program, "resolve", "COM2"], env=env).stdout,
                             "/dev/ttyUSB5\nmapped by the variable VORNIC_DEVICE_COM2\n")
            os.rename(entry, entry + ".aside")
            try:
                proc = subprocess.run([program, "resolve", "COM2"], capture_output=True,
                                      text=True, env=env, timeout=60)
            finally:
                os.rename(entry + ".aside", entry)
            self.assertEqual(proc.returncode, 1)
            self.assertIn("not registered", proc.stderr)
            self.assertNotIn(LAYOUT["build_registry"], proc.stderr)
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(empty, ignore_errors=True)

    def program_env(self, session):
        """Nothing that leads to a control: no registry list, an empty home, and system
        data folders that hold nothing (so a copy installed on this machine stays out)."""
        home = tempfile.mkdtemp(prefix="home.", dir=session.workdir)
        empty = tempfile.mkdtemp(prefix="data.", dir=session.workdir)
        for name in ("VORNIC_COM_REGISTRY", "XDG_DATA_HOME", "LD_LIBRARY_PATH"):
            os.environ.pop(name, None)
        return {"HOME": home, "XDG_DATA_DIRS": empty}

    def expect_control_not_found(self, session, program):
        log = os.path.join(OUT, "vornic-demo-without-entry.log")
        demo = session.start_demo(program, None, log, self.program_env(session))
        try:
            message = self.wait_for_output(session, demo, "vornic-demo: ")
        finally:
            stop_processes([demo.pid])
            demo.wait(timeout=10)
        self.assertIn("not registered", message)
        self.assertIn(self.staged(LAYOUT["registry"]), message)
        self.assertNotIn(LAYOUT["build_registry"], message)

    def expect_window_with_staged_control(self, session, program):
        log = os.path.join(OUT, "vornic-demo-staged.log")
        demo = session.start_demo(program, None, log, self.program_env(session))
        try:
            window = self.wait_for_window(session, demo)
            loaded = self.loaded_libraries(demo.pid)
            subprocess.run(["import", "-display", session.display, "-window", window,
                            os.path.join(OUT, "vornic-demo-window.png")],
                           check=True, timeout=30, stdin=subprocess.DEVNULL)
        finally:
            stop_processes([demo.pid])
            demo.wait(timeout=10)
        stage = os.path.realpath(self.stage)
        for library in LAYOUT["libraries"] + [LAYOUT["connector"]]:
            with self.subTest(library=library):
                paths = [p for p in loaded if os.path.basename(p) == library]
                self.assertEqual(len(paths), 1, f"{library} loaded from {paths}")
                self.assertTrue(os.path.realpath(paths[0]).startswith(stage + "/"), paths[0])

    def wait_for_output(self, session, demo, marker, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in session.demo_output().splitlines():
                if line.startswith(marker):
                    return line
            if demo.poll() is not None and marker not in session.demo_output():
                self.fail(f"vornic-demo ended without '{marker}':\n{session.demo_output()}")
            time.sleep(0.05)
        self.fail(f"vornic-demo wrote no '{marker}' within {timeout} s:\n"
                  f"{session.demo_output()}")

    def wait_for_window(self, session, demo, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE],
                                   capture_output=True, text=True, timeout=10,
                                   env=session.env(), stdin=subprocess.DEVNULL).stdout.split()
            if found:
                return found[0]
            if demo.poll() is not None:
                self.fail(f"vornic-demo ended before its window showed:\n"
                          f"{session.demo_output()}")
            time.sleep(0.05)
        self.fail(f"no window '{WINDOW_TITLE}' within {timeout} s:\n{session.demo_output()}")

    @staticmethod
    def loaded_libraries(pid):
        with open(f"/proc/{pid}/maps") as maps:
            return sorted({line.split(None, 5)[5].strip() for line in maps
                           if len(line.split(None, 5)) == 6 and "/" in line})


def main():
    global LAYOUT, OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layout", required=True)
    parser.add_argument("--out", required=True)
    args, rest = parser.parse_known_args()
    with open(args.layout) as layout:
        LAYOUT = json.load(layout)
    OUT = os.path.abspath(args.out)
    os.makedirs(OUT, exist_ok=True)
    become_subreaper()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
