#!/usr/bin/env python3
"""Checks every arrow of the layering on the sources' #include lines.

Arrows point down only: app -> ui -> control -> vcl -> com; qt -> vcl; cli (the command
line, a host without a display) -> the contract and com, never the connector; the connector ->
com, and vcl for its dialogs; the contract (control's IDs and IVornic) -> com; the
connector and the simulator -> posix (owners of system resources). Qt's headers are
reached from platform/qt only, and from the build-time icon tool in packaging/, which has
Qt scale and write the control's picture.

Inside the connector, each folder is a layer of its own: the component (component/) may
use every other folder; the link (link/) never asks which kind of link it holds, so it
reaches no transport; each transport (transports/serial, tcp, remote) reaches the link's
interfaces, settings and texts but no other transport, except that a remote port is a TCP
connection and reports its modem lines with the serial port's bits; only transports/open_transport.cpp knows
them all. The recording of a session (capture/) is used by the link and uses only the
ground floor, so it never reaches back into the link it records. Settings and texts are the ground floor: they reach each other and nothing else
of the connector. A file may include its own layer and what the arrows
reach from it, directly or through the headers it includes. Each offending file is named
with the chain of includes that leads out of its layer.

Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

# Folders in which a quoted include is looked for after the including file's own folder:
# the include roots the build gives.
ROOTS = ["platform", "control", "ui", "connector"]

CONTRACT = {
    "control/VORNIC2Lib_TLB/IVornic.h",
    "control/VORNIC2Lib_TLB/IVornicHeadless.h",
    "control/VORNIC2Lib_TLB/VornicIds.h",
    "control/VORNIC2Lib_TLB/VornicProperties.h",
}

# The connector's ground floor, and the whole connector but its dialogs.
CONNECTOR_BASE = {"connector settings", "connector texts", "contract", "com", "posix"}
CONNECTOR_ALL = CONNECTOR_BASE | {
    "connector keystrokes", "connector capture", "connector link", "connector transports",
    "connector serial", "connector tcp", "connector remote", "connector component",
}

# What each layer may reach, itself included.
ALLOWED = {
    "com": {"com"},
    "vcl": {"vcl", "com"},
    "qt": {"qt", "vcl", "com", "Qt"},
    "contract": {"contract", "com"},
    "control": {"control", "contract", "vcl", "com"},
    "posix": {"posix"},
    "connector texts": {"connector texts", "connector settings", "contract", "com"},
    "connector settings": {"connector settings", "connector texts", "contract", "com"},
    "connector keystrokes": {"connector keystrokes", "connector texts", "com", "posix"},
    "connector capture": CONNECTOR_BASE | {"connector capture"},
    "connector link": CONNECTOR_BASE | {"connector link", "connector keystrokes", "connector capture"},
    "connector serial": CONNECTOR_BASE | {"connector link", "connector serial"},
    "connector tcp": CONNECTOR_BASE | {"connector link", "connector tcp"},
    "connector remote": CONNECTOR_BASE
    | {"connector link", "connector remote", "connector serial", "connector tcp"},
    "connector transports": CONNECTOR_BASE
    | {"connector link", "connector transports", "connector serial", "connector tcp", "connector remote"},
    "connector component": CONNECTOR_ALL | {"connector dialogs"},
    "connector dialogs": CONNECTOR_ALL | {"connector dialogs", "vcl"},
    "ui": {"ui", "control", "contract", "vcl", "com"},
    "app": {"app", "ui", "control", "contract", "vcl", "com", "qt"},
    # The command line is a host like the window, without a display: what the program may
    # use but the window and the toolkit, plus the owners of system resources for its own
    # descriptors. The control it reaches through the contract's interfaces alone, never
    # the connector's folders.
    "cli": {"cli", "control", "contract", "vcl", "com", "posix"},
    "sim": {"sim", "posix"},
    "packaging": CONNECTOR_ALL | {"packaging", "connector dialogs", "vcl", "Qt"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
QT_HEADER = re.compile(r"^Q[A-Za-z]+(/|$)|^Qt[A-Za-z]*/")


CONNECTOR_FOLDERS = {
    "texts": "connector texts",
    "settings": "connector settings",
    "keystrokes": "connector keystrokes",
    "capture": "connector capture",
    "link": "connector link",
    "component": "connector component",
}


def connector_layer(parts):
    """The layer of a file inside connector/, given its path below it."""
    if parts[0] == "component" and (parts[1] == "dialogs" or parts[-1] == "vornic_dialogs.cpp"):
        return "connector dialogs"
    if parts[0] == "transports":
        if len(parts) == 2:
            return "connector transports"
        return {"serial": "connector serial", "tcp": "connector tcp", "remote": "connector remote"}.get(parts[1])
    return CONNECTOR_FOLDERS.get(parts[0]) if len(parts) > 1 else None


def layer_of(path):
    """The layer of a file given relative to the source folder, or None."""
    if path in CONTRACT:
        return "contract"
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return parts[1] if parts[1] in ("com", "vcl", "qt", "posix") else None
    if parts[0] == "connector":
        return connector_layer(parts[1:])
    return parts[0] if parts[0] in ("control", "ui", "app", "cli", "sim", "packaging") else None


class Tree:
    def __init__(self, source_dir):
        self.source_dir = source_dir
        self.includes = {}  # file -> [(included file or "Qt", written include)]

    def resolve(self, including, name):
        for base in [os.path.dirname(including)] + ROOTS:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(os.path.join(self.source_dir, candidate)):
                return candidate
        return None

    def direct(self, path):
        if path not in self.includes:
            with open(os.path.join(self.source_dir, path), encoding="utf-8") as f:
                text = f.read()
            found = []
            for quote, name in INCLUDE.findall(text):
                if quote == "<":
                    if QT_HEADER.match(name):
                        found.append(("Qt", name))
                    continue
                target = self.resolve(path, name)
                if target is None:
                    raise SystemExit(f"{path}: cannot find the included \"{name}\"")
                found.append((target, name))
            self.includes[path] = found
        return self.includes[path]

    def first_way_out(self, path, allowed):
        """The chain of includes from path to a layer outside allowed, or None."""
        seen = set()
        stack = [(path, [path])]
        while stack:
            current, chain = stack.pop()
            for target, name in self.direct(current):
                reached = "Qt" if target == "Qt" else layer_of(target)
                if reached not in allowed:
                    return chain + [f"{name} ({reached or 'no layer'})"]
                if target != "Qt" and target not in seen:
                    seen.add(target)
                    stack.append((target, chain + [target]))
        return None


def sources(source_dir):
    for top in ["platform", "connector", "control", "ui", "app", "cli", "sim", "packaging"]:
        for folder, _, files in os.walk(os.path.join(source_dir, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), source_dir)


def main():
    source_dir = sys.argv[1]
    tree = Tree(source_dir)
    offenders = []
    checked = 0
    for path in sources(source_dir):
        layer = layer_of(path)
        if layer is None:
            offenders.append(f"{path}: belongs to no layer")
            continue
        chain = tree.first_way_out(path, ALLOWED[layer])
        if chain is not None:
            offenders.append(f"{layer}: " + " -> ".join(chain))
        checked += 1
    if checked == 0:
        offenders.append(f"no sources found under {source_dir}")
    if offenders:
        print("Includes against the layering:\n" + "\n".join(offenders))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
