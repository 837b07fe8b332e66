"""How the program ends when Qt's D-Bus thread (the accessibility bridge's) ends after QtCore
has dropped its thread data: Qt then loses that thread's data. The leak check sees it, and
the suppressions, which name Qt's own functions only, let the program end cleanly."""

import os
import unittest

from case import DemoTestCase

FIXTURE = os.environ.get("VORNIC_E2E_LATE_BUS_EXIT", "")


@unittest.skipUnless(FIXTURE, "needs a build with leak checks (the asan preset)")
class ExitTest(DemoTestCase):
    def preloaded(self, **env):
        # The fixture comes before the sanitizer's runtime in the list of loaded libraries,
        # which the runtime would otherwise refuse.
        options = os.environ.get("ASAN_OPTIONS", "")
        return {"LD_PRELOAD": FIXTURE,
                "ASAN_OPTIONS": f"{options}:verify_asan_link_order=0", **env}

    def test_a_late_ending_bus_thread_is_qts_leak_not_ours(self):
        with self.subTest("without the suppressions, the leak is seen"):
            self.start(extra_env=self.preloaded(LSAN_OPTIONS="print_suppressions=0"))
            self.ui.close_window()
            status = self.session.demo.wait(timeout=20)
            output = self.session.demo_output()
            self.assertNotEqual(status, 0, output)
            self.assertIn("ERROR: LeakSanitizer", output)
            self.assertIn("QDaemonThread", output)

        with self.subTest("with them, the program ends cleanly"):
            self.start(extra_env=self.preloaded())
            self.close_and_expect_clean_exit()


if __name__ == "__main__":
    unittest.main()
