#!/usr/bin/env python3
"""tools/windows/windows_folder.py on the installed Windows folder: the check passes on it, and
fails, naming the file and the DLL, when a DLL it imports is missing, lies only in a sub-folder or a
file is not a program at all.

    python3 tests/tst_windows_folder.py PATH/TO/tools/windows/windows_folder.py INSTALL_DIR
"""

import importlib
import io
import os
import shutil
import sys
import tempfile
import unittest

TOOL = None  # the module, loaded from the command line
INSTALL_DIR = None


class WindowsFolderCheck(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="velmora-windows-folder-")
        self.folder = os.path.join(self.scratch, "install")
        shutil.copytree(INSTALL_DIR, self.folder, symlinks=True)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def faults(self):
        return TOOL.check(self.folder, out=io.StringIO())

    def test_the_installed_folder_holds_every_import(self):
        self.assertEqual(self.faults(), [])
        imports = TOOL.imported_dlls(os.path.join(self.folder, "velmora.exe"))
        # The client's own libraries are among what it imports; the test reads real tables.
        self.assertIn("Qt6Core.dll", imports)
        self.assertIn("kernel32.dll", [name.lower() for name in imports])

    def test_a_missing_dll_is_named_with_each_file_that_imports_it(self):
        cases = {
            # A library the client and the other libraries import.
            "Qt6Core.dll": ("velmora.exe imports Qt6Core.dll", "platforms/qwindows.dll imports Qt6Core.dll"),
            # A library only the TLS plugin imports (the client loads it at run time).
            "libssl-3-x64.dll": ("tls/qopensslbackend.dll imports libssl-3-x64.dll",),
        }
        for dll, expected in cases.items():
            with self.subTest(dll=dll):
                moved = os.path.join(self.scratch, dll)
                shutil.move(os.path.join(self.folder, dll), moved)
                try:
                    faults = self.faults()
                    for text in expected:
                        self.assertTrue(any(fault.startswith(text.replace("/", os.sep)) for fault in faults),
                                        f"{text!r} not among {faults}")
                finally:
                    shutil.move(moved, os.path.join(self.folder, dll))
        self.assertEqual(self.faults(), [])

    def test_a_dll_in_a_plugin_folder_is_not_found_by_the_program(self):
        # Windows looks beside the program, not in the plugins' folders.
        shutil.move(os.path.join(self.folder, "Qt6Svg.dll"), os.path.join(self.folder, "imageformats", "Qt6Svg.dll"))
        faults = self.faults()
        self.assertTrue(any("imports Qt6Svg.dll" in fault for fault in faults), faults)

    def test_a_damaged_library_is_reported(self):
        path = os.path.join(self.folder, "zlib1.dll")
        with open(path, "r+b") as f:
            f.truncate(200)
        faults = self.faults()
        self.assertTrue(any(fault.startswith(path) for fault in faults), faults)

    def test_deploy_copies_what_is_missing_and_nothing_else(self):
        source = os.path.join(self.scratch, "libraries")
        os.mkdir(source)
        for dll in ("Qt6Core.dll", "zlib1.dll"):
            shutil.move(os.path.join(self.folder, dll), os.path.join(source, dll))
        # A library nothing imports stays where it is.
        shutil.copy2(os.path.join(self.folder, "Qt6Svg.dll"), os.path.join(source, "unused.dll"))
        copied = TOOL.deploy(self.folder, [source])
        self.assertEqual(sorted(copied), ["Qt6Core.dll", "zlib1.dll"])
        self.assertEqual(self.faults(), [])


def main():
    global TOOL, INSTALL_DIR
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    # The tool's folder first on the module path: the tool imports its PE reader from there.
    sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
    TOOL = importlib.import_module(os.path.splitext(os.path.basename(sys.argv[1]))[0])
    INSTALL_DIR = sys.argv[2]
    if not os.path.isfile(os.path.join(INSTALL_DIR, "velmora.exe")):
        print(f"{INSTALL_DIR} holds no velmora.exe: install the Windows build first (./dev windows)", file=sys.stderr)
        return 1
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
