"""Runs end-to-end tests of vornic-demo, each in a Python process of its own.

    /usr/bin/python3 run.py --demo BIN/vornic-demo [--sim BIN/vornic-sim] --out DIR [TEST...]

TEST is a module (test_listening), a class (test_listening.ListeningTest) or a single test
(test_listening.ListeningTest.test_data_arrive_in_the_memo); without one, every test_*.py
here runs. Screenshots and the program's output of each test go to DIR/<test id>/.
"""

import sys

# Nothing written into the source tree.
sys.dont_write_bytecode = True

import argparse  # noqa: E402
import importlib.util  # noqa: E402
import os  # noqa: E402
import subprocess  # noqa: E402
import unittest  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def test_ids(names):
    loader = unittest.TestLoader()
    if not names:
        suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    else:
        suite = loader.loadTestsFromNames(names)

    def flatten(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                yield from flatten(t)
            else:
                yield t.id()

    return list(flatten(suite))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--demo", required=True, help="the vornic-demo program")
    parser.add_argument("--sim", default="", help="the vornic-sim program")
    parser.add_argument("--out", required=True, help="where screenshots and logs go")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()

    sys.path.insert(0, HERE)
    os.makedirs(args.out, exist_ok=True)
    os.environ.update(VORNIC_E2E_DEMO=os.path.abspath(args.demo),
                      VORNIC_E2E_SIM=os.path.abspath(args.sim) if args.sim else "",
                      VORNIC_E2E_OUT=os.path.abspath(args.out))
    if not os.access(args.demo, os.X_OK):
        sys.exit(f"{args.demo} is not an executable program")
    if importlib.util.find_spec("pyatspi") is None:
        sys.exit(f"{sys.executable} has no pyatspi: run these tests with Debian's "
                 "/usr/bin/python3 (package python3-pyatspi)")

    ids = test_ids(args.tests)
    if len(ids) == 1:
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stderr).run(
            unittest.TestLoader().loadTestsFromName(ids[0]))
        sys.exit(0 if result.wasSuccessful() else 1)

    failed = []
    for test in ids:
        status = subprocess.run([sys.executable, "-B", __file__, "--demo", args.demo, "--sim",
                                 args.sim, "--out", args.out, test],
                                stdin=subprocess.DEVNULL).returncode
        if status != 0:
            failed.append(test)
    print(f"\n{len(ids) - len(failed)} of {len(ids)} passed", file=sys.stderr)
    for test in failed:
        print(f"FAILED {test}", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
