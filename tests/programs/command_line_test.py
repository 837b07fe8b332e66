"""Each installed program's command line as a first-day user tries it: --help and --version
print to stdout and end with 0 without any display, an unknown option ends with 2 and the
usage on stderr, and a program with a window says in one line that no display could be
opened, naming DISPLAY and WAYLAND_DISPLAY, and ends with 1 (no abort, no core).

    command_line_test.py --version X.Y.Z --program NAME=PATH [--program NAME=PATH...]
"""

import argparse
import os
import subprocess
import sys
import unittest

PROGRAMS = {}
VERSION = ""
# The programs that open a window.
WINDOWED = {"vornic-demo"}


def without_display(**extra):
    """The environment with no display of any kind, plus `extra`."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(extra)
    return env


def run(path, args, env):
    return subprocess.run([path] + args, capture_output=True, text=True, env=env,
                          stdin=subprocess.DEVNULL, timeout=60)


def unused_display():
    """An X display number with no server behind it."""
    n = 97
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


class CommandLineTest(unittest.TestCase):
    def each(self):
        self.assertTrue(PROGRAMS, "no program to try")
        for name, path in sorted(PROGRAMS.items()):
            with self.subTest(program=name):
                yield name, path

    def test_help_and_version_need_no_display(self):
        for name, path in self.each():
            for option, expected in (("--help", "usage: " + name),
                                     ("--version", f"{name} {VERSION}\n")):
                proc = run(path, [option], without_display())
                self.assertEqual(proc.returncode, 0, f"{option}: {proc.stderr}")
                self.assertEqual(proc.stderr, "", option)
                if option == "--help":
                    self.assertIn(expected, proc.stdout.lower())
                else:
                    self.assertEqual(proc.stdout, expected)

    def test_an_unknown_option_is_refused_with_the_usage(self):
        for name, path in self.each():
            for args in (["--no-such-option"], ["--no-such-option=1"], ["-Z"]):
                proc = run(path, args, without_display())
                self.assertEqual(proc.returncode, 2, f"{args}: {proc.stdout}{proc.stderr}")
                self.assertEqual(proc.stdout, "", args)
                self.assertTrue(proc.stderr.startswith(name + ": "), proc.stderr)
                self.assertIn(args[0].split("=")[0], proc.stderr)
                self.assertIn("usage: " + name, proc.stderr.lower())

    def test_no_display_is_one_line_and_exit_status_1(self):
        windowed = {n: p for n, p in PROGRAMS.items() if n in WINDOWED}
        self.assertTrue(windowed, "no program with a window to try")
        for name, path in sorted(windowed.items()):
            display = unused_display()
            for env, words in ((without_display(), ["DISPLAY", "WAYLAND_DISPLAY"]),
                               (without_display(DISPLAY=display), [f'DISPLAY="{display}"'])):
                with self.subTest(program=name, display=env.get("DISPLAY")):
                    proc = run(path, [], env)
                    self.assertEqual(proc.returncode, 1, proc.stderr)
                    lines = proc.stderr.splitlines()
                    self.assertEqual(len(lines), 1, proc.stderr)
                    self.assertTrue(lines[0].startswith(name + ": "), lines[0])
                    for word in words + ["display"]:
                        self.assertIn(word, lines[0])
                    self.assertNotIn("Reinstalling", lines[0])


def main():
    global VERSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--program", action="append", default=[])
    args, rest = parser.parse_known_args()
    VERSION = args.version
    for entry in args.program:
        name, _, path = entry.partition("=")
        PROGRAMS[name] = path
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
