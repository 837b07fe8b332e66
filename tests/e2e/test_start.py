"""The window as it comes up: its title and place, every widget in its parent at its
geometry with its text, the initial state, and the tab order."""

import os
import shutil
import sys
import unittest

from case import TITLE, DemoTestCase

# The window's outer position and size, and the frame vcl assumes around the client area
# (left, top, right, bottom). Without a window manager the window sits where it asks to.
WINDOW = (238, 176, 546, 514)
FRAME = (8, 31, 8, 8)

# Every widget: accessible role and name (a caption, or the control's name for widgets
# without one), parent, left, top, width, height in its parent's client area, and its text
# where it holds one. The in-place view of Vornic2 is the connector's, found by role.
LAYOUT = [
    ("filler", "Image1", None, 13, 423, 153, 49, None),
    ("label", "Korvath Instruments Ltd.", None, 173, 423, 158, 13, None),
    ("label", "www.korvath.example", None, 173, 439, 104, 13, None),
    ("label", "Support: help@korvath.example", None, 173, 455, 139, 13, None),
    ("panel", " Open and Close the Device ", None, 8, 8, 513, 97, None),
    ("push button", "Open", " Open and Close the Device ", 16, 24, 97, 25, None),
    ("push button", "Close", " Open and Close the Device ", 16, 56, 97, 25, None),
    ("label", "Opens the configured device", " Open and Close the Device ", 128, 32, 137, 13,
     None),
    ("label", "Closes an already opened device connection", " Open and Close the Device ",
     128, 64, 213, 13, None),
    ("push button", "Configuration", " Open and Close the Device ", 288, 24, 105, 25, None),
    ("push button", "About...", " Open and Close the Device ", 408, 56, 89, 25, None),
    ("panel", " Synchron Read and Write ", None, 8, 112, 513, 97, None),
    ("push button", "Read", " Synchron Read and Write ", 16, 24, 97, 25, None),
    ("push button", "Write", " Synchron Read and Write ", 16, 56, 97, 25, None),
    ("label", "Read", " Synchron Read and Write ", 128, 32, 26, 13, None),
    ("text", "eBytes", " Synchron Read and Write ", 160, 26, 81, 21, "20"),
    ("label", "bytes within", " Synchron Read and Write ", 248, 32, 55, 13, None),
    ("text", "eTimeout", " Synchron Read and Write ", 312, 26, 81, 21, "5"),
    ("label", "seconds", " Synchron Read and Write ", 400, 32, 40, 13, None),
    ("label", "Write", " Synchron Read and Write ", 128, 64, 25, 13, None),
    ("text", "eWriteData", " Synchron Read and Write ", 160, 58, 281, 21, ""),
    ("filler", None, " Synchron Read and Write ", 464, 24, 32, 32, None),
    ("panel", " Asynchron Mode (Events) ", None, 8, 224, 513, 185, None),
    ("push button", "Start Listen", " Asynchron Mode (Events) ", 16, 24, 97, 25, None),
    ("push button", "Stop Listen", " Asynchron Mode (Events) ", 16, 56, 97, 25, None),
    ("label", "Start listen in async mode (wait for OnData event)",
     " Asynchron Mode (Events) ", 128, 32, 233, 13, None),
    ("label", "Stop listen in async mode (no OnData event)", " Asynchron Mode (Events) ",
     128, 64, 211, 13, None),
    ("label", "Status events:", " Asynchron Mode (Events) ", 402, 16, 68, 13, None),
    ("text", "meListenData", " Asynchron Mode (Events) ", 16, 96, 369, 73, ""),
    ("list", "lbStatus", " Asynchron Mode (Events) ", 400, 40, 97, 129, None),
    ("panel", "Vornic Demo... ", None, 344, 416, 177, 57, None),
    ("label", "Import ActiveX Vornic", "Vornic Demo... ", 9, 18, 128, 13, None),
    ("label", "into vornic/com registry", "Vornic Demo... ", 9, 34, 126, 13, None),
]

BUTTONS = ["Open", "Close", "Configuration", "About...", "Read", "Write", "Start Listen",
           "Stop Listen"]

# Focus order from eBytes on, once round: inside each group box as its tab order says, the
# group boxes in theirs.
TAB_CYCLE = ["eTimeout", "eWriteData", "Start Listen", "Stop Listen", "meListenData",
             "lbStatus", "Open", "Close", "Configuration", "About...", "Read", "Write",
             "eBytes"]


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def child(parent, role, name):
    found = [c for c in parent.children if c.role == role and (name is None or c.name == name)]
    if len(found) != 1:
        raise AssertionError(f"{len(found)} children {role!r} {name!r} in {parent}: "
                             f"{parent.children}")
    return found[0]


class StartTest(DemoTestCase):
    def test_title_and_geometry_of_the_window(self):
        ui = self.start()
        window = ui.window()
        self.assertEqual(window.name, TITLE)
        left, top, width, height = WINDOW
        self.assertEqual(window.extents, (left, top, width - FRAME[0] - FRAME[2],
                                          height - FRAME[1] - FRAME[3]))
        self.close_and_expect_clean_exit()

    def test_every_widget_in_its_parent_at_its_place_with_its_text(self):
        ui = self.start()
        window = ui.window()
        wx, wy, _, _ = window.extents
        placed = {None: (window, 0, 0)}
        for role, name, parent, left, top, width, height, text in LAYOUT:
            with self.subTest(widget=name or role, parent=parent):
                holder, px, py = placed[parent]
                widget = child(holder, role, name)
                self.assertEqual(widget.extents, (wx + px + left, wy + py + top, width, height))
                if text is not None:
                    self.assertEqual(widget.text, text)
                if role == "panel":
                    placed[name] = (widget, px + left, py + top)
        # The picture to look at after every run, under a name that says what it is.
        shot = os.path.join(self.config.out, "vornic-demo-window-at-start.png")
        shutil.copyfile(os.path.join(self.artifacts, "window-at-start.png"), shot)
        print(f"  the window at start, for a look: {shot}", file=sys.stderr)
        self.close_and_expect_clean_exit()

    def test_no_label_runs_into_another_widget(self):
        ui = self.start()
        window = ui.window()
        holders = [window] + [c for c in window.children if c.role == "panel"]
        for holder in holders:
            siblings = holder.children
            for label in (c for c in siblings if c.role == "label"):
                for other in siblings:
                    if other.acc == label.acc:
                        continue
                    with self.subTest(label=label.name, other=other.name or other.role):
                        self.assertFalse(overlap(label.extents, other.extents),
                                         f"{label.extents} and {other.extents}")
        self.close_and_expect_clean_exit()

    def test_initial_state(self):
        ui = self.start()
        for caption in BUTTONS:
            with self.subTest(button=caption):
                self.assertTrue(ui.button(caption).enabled)
        memo = ui.edit("meListenData")
        self.assertTrue({"multi line", "read only"} <= memo.states, memo.states)
        self.assertNotIn("editable", memo.states)
        bars = [b for b in memo.find_all(role="scroll bar") if b.showing]
        self.assertEqual(len(bars), 1, "the memo shows one scroll bar")
        _, _, w, h = bars[0].extents
        self.assertGreater(h, w, "the memo's scroll bar is vertical")
        for name in ("eBytes", "eTimeout", "eWriteData"):
            with self.subTest(edit=name):
                self.assertIn("editable", ui.edit(name).states)
        self.assertEqual(ui.widget("list", "lbStatus").items, [])
        self.assertEqual(ui.boxes(), [])
        self.close_and_expect_clean_exit()

    def test_tab_order(self):
        ui = self.start()
        ui.focus(ui.edit("eBytes"))
        seen = []
        for _ in TAB_CYCLE:
            ui.key("Tab")
            focused = ui.wait_for(
                lambda: [w for w in ui.window().find_all() if w.focused and w.role != "panel"],
                "a widget to have the focus")
            seen.append(focused[0].name)
        self.assertEqual(seen, TAB_CYCLE)
        self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
