#!/usr/bin/env python3
"""tools/check_layers.py on small source trees: what it refuses, what it lets through.

    python3 tests/tst_check_layers.py PATH/TO/tools/check_layers.py
"""

import importlib
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None  # set from the command line


def load_script():
    sys.dont_write_bytecode = True  # nothing written beside the script in the source tree
    sys.path.insert(0, os.path.dirname(SCRIPT))
    try:
        return importlib.import_module(os.path.splitext(os.path.basename(SCRIPT))[0])
    finally:
        sys.path.pop(0)


def write_tree(root, files):
    """files: {path under src/: [included paths]}; each file includes the others by name."""
    for path, includes in files.items():
        full = os.path.join(root, "src", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write("#pragma once\n" if path.endswith(".h") else "")
            for target in includes:
                handle.write(f'#include "{target}"\n')
            handle.write("#include <QWidget>\n")


# name, files, layer findings expected (substrings, in order), cycles expected (sorted groups)
CASES = [
    ("clean tree",
     {"utils/clock.h": [], "utils/clock.cpp": ["utils/clock.h"],
      "widgets/common/navigator.cpp": ["widgets/common/navigator.h", "utils/clock.h"],
      "widgets/common/navigator.h": []},
     [], []),
    ("utils includes a widget",
     {"utils/route.h": ["widgets/common/navigator.h"], "widgets/common/navigator.h": []},
     ["utils/route.h -> widgets/common/navigator.h (upward)"], []),
    ("services include a screen from their source file",
     {"services/update.cpp": ["screens/auth/login_screen.h"], "screens/auth/login_screen.h": []},
     ["services/update.cpp -> screens/auth/login_screen.h (upward)"], []),
    ("models include a screen",
     {"models/user.h": ["screens/home/home_screen.h"], "screens/home/home_screen.h": []},
     ["models/user.h -> screens/home/home_screen.h (upward)"], []),
    ("include relative to the including file",
     {"utils/a.cpp": ["../widgets/common/b.h"], "widgets/common/b.h": []},
     ["utils/a.cpp -> widgets/common/b.h (upward)"], []),
    ("a screen folder includes another's header",
     {"screens/recharge/page.cpp": ["screens/auth/login_screen.h"], "screens/auth/login_screen.h": []},
     ["screens/recharge/page.cpp -> screens/auth/login_screen.h (another screen folder)"], []),
    ("screens include the route table and common widgets",
     {"screens/auth/login.cpp": ["screens/app_routes.h", "widgets/common/button.h"],
      "screens/app_routes.h": [], "screens/app_routes.cpp": ["screens/app_routes.h"],
      "widgets/common/button.h": []},
     [], []),
    ("the route table includes pages",
     {"screens/app_routes.cpp": ["screens/auth/login.h", "screens/home/home.h"],
      "screens/auth/login.h": [], "screens/home/home.h": []},
     [], []),
    ("the page tables include pages",
     {"screens/home/home_pages.cpp": ["screens/recharge/recharge_page.h"],
      "screens/page_table.cpp": ["screens/recharge/recharge_page.h"],
      "screens/recharge/recharge_page.h": []},
     [], []),
    ("another file of the home folder is no page table",
     {"screens/home/home_screen.cpp": ["screens/recharge/recharge_page.h"],
      "screens/recharge/recharge_page.h": []},
     ["screens/home/home_screen.cpp -> screens/recharge/recharge_page.h (another screen folder)"], []),
    ("widgets include utils, screens include widgets",
     {"widgets/common/a.cpp": ["utils/theme.h"], "screens/auth/b.cpp": ["widgets/common/a.h"],
      "utils/theme.h": [], "widgets/common/a.h": []},
     [], []),
    ("unknown and system includes are ignored",
     {"utils/a.cpp": ["build_config.h", "nowhere/x.h"]},
     [], []),
    ("two class pairs include each other",
     {"widgets/common/dialog.h": [], "widgets/common/dialog.cpp": ["widgets/common/tab.h"],
      "widgets/common/tab.h": ["widgets/common/dialog.h"]},
     [], [["widgets/common/dialog", "widgets/common/tab"]]),
    ("a header and its own source are one node",
     {"utils/a.h": [], "utils/a.cpp": ["utils/a.h"]},
     [], []),
    ("a cycle of three beside one of two",
     {"screens/a.cpp": ["screens/b.h"], "screens/b.cpp": ["screens/c.h"], "screens/c.cpp": ["screens/a.h"],
      "screens/a.h": [], "screens/b.h": [], "screens/c.h": [],
      "utils/x.cpp": ["utils/y.h"], "utils/y.cpp": ["utils/x.h"], "utils/x.h": [], "utils/y.h": []},
     [], [["screens/a", "screens/b", "screens/c"], ["utils/x", "utils/y"]]),
    ("a chain is no cycle",
     {"utils/a.cpp": ["utils/b.h"], "utils/b.cpp": ["utils/c.h"], "utils/a.h": [], "utils/b.h": [],
      "utils/c.h": []},
     [], []),
]


class TestCheckLayers(unittest.TestCase):
    def test_cases(self):
        module = load_script()
        for name, files, layers, groups in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                violations, cycles = module.check(root)
                self.assertEqual(len(violations), len(layers), violations)
                for line, expected in zip(violations, layers):
                    self.assertIn(expected, line)
                self.assertEqual(cycles, groups)

    def test_exit_status_and_counts(self):
        # name, files, exit status, count lines printed
        runs = [
            ("clean", {"utils/a.h": [], "widgets/common/b.cpp": ["utils/a.h"]}, 0,
             ["upward or cross-screen includes: 0", "include cycles: 0"]),
            ("upward", {"utils/a.h": ["widgets/common/b.h"], "widgets/common/b.h": []}, 1,
             ["upward or cross-screen includes: 1", "include cycles: 0"]),
            ("cycle", {"utils/a.cpp": ["utils/b.h"], "utils/b.cpp": ["utils/a.h"], "utils/a.h": [], "utils/b.h": []},
             1, ["upward or cross-screen includes: 0", "include cycles: 1"]),
        ]
        for name, files, status, lines in runs:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                for line in lines:
                    self.assertIn(line, run.stdout.splitlines())

    def test_allowed_list(self):
        files = {"screens/home/home_screen.cpp": ["screens/recharge/recharge_page.h"],
                 "screens/recharge/recharge_page.h": []}
        allowed_line = "screens/home/home_screen.cpp -> screens/recharge/recharge_page.h"
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            allowed_file = os.path.join(root, "allowed.txt")
            # An allowed include passes; one the sources no longer have is reported as stale.
            with open(allowed_file, "w", encoding="utf-8") as handle:
                handle.write("# waiting for the page table\n" + allowed_line + "\n"
                             "screens/home/home_screen.cpp -> screens/auth/gone.h\n")
            run = subprocess.run([sys.executable, SCRIPT, root, "--allowed", allowed_file],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout)
            self.assertIn("upward or cross-screen includes: 0", run.stdout.splitlines())
            self.assertIn("allowed for now: 1", run.stdout.splitlines())
            self.assertIn("stale allowed includes: 1", run.stdout.splitlines())
            with open(allowed_file, "w", encoding="utf-8") as handle:
                handle.write(allowed_line + "\n")
            run = subprocess.run([sys.executable, SCRIPT, root, "--allowed", allowed_file],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
