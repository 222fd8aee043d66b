#!/usr/bin/env python3
"""tools/pack_update_package.py on small installed folders: the package it writes, what it refuses.

    python3 tests/tst_pack_update_package.py PATH/TO/tools/pack_update_package.py
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = None  # set from the command line


def local_header(data, entry):
    """(name, CRC-32, compressed size, size) as the entry's local header states them."""
    signature, _, _, _, _, _, crc, compressed, size, name_length, _ = struct.unpack_from(
        "<IHHHHHIIIHH", data, entry.header_offset)
    if signature != 0x04034B50:
        raise AssertionError(f"no local header for {entry.filename}")
    name = data[entry.header_offset + 30:entry.header_offset + 30 + name_length].decode("utf-8")
    return name, crc, compressed, size


def write_files(root, files):
    """files: {path under root ("/"-separated): bytes}."""
    for path, content in files.items():
        full = os.path.join(root, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as handle:
            handle.write(content)


def run_script(*arguments):
    return subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)


class TestPackUpdatePackage(unittest.TestCase):
    def test_package_holds_the_folder_with_the_client_at_its_top(self):
        files = {"velmora.exe": b"MZ client", "Qt6Core.dll": b"core", "platforms/qwindows.dll": b"platform",
                 "tls/qschannelbackend.dll": b"tls", "qt.conf": b"[Paths]\nPrefix=.\n",
                 "imageformats/deep/er/qsvg.dll": b"x" * 100000}
        with tempfile.TemporaryDirectory() as root:
            install = os.path.join(root, "install")
            write_files(install, files)
            os.makedirs(os.path.join(install, "empty"))
            output = os.path.join(root, "out", "package.zip")
            run = run_script(install, output)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(output, "rb") as handle:
                data = handle.read()
            with zipfile.ZipFile(output) as archive:
                entries = archive.infolist()
                self.assertEqual([entry.filename for entry in entries], sorted(files))
                for entry in entries:
                    self.assertEqual(archive.read(entry), files[entry.filename])
                    self.assertEqual(entry.compress_type, zipfile.ZIP_DEFLATED)
                    # libzip's consistency check (the updater opens packages with it) refuses an
                    # entry whose local header disagrees with the central directory, e.g. one that
                    # states the size but not the checksum as some ZIP writers do.
                    self.assertEqual(local_header(data, entry),
                                     (entry.filename, entry.CRC, entry.compress_size, entry.file_size))
            self.assertEqual(os.listdir(os.path.dirname(output)), ["package.zip"])

    def test_client_name(self):
        # velmora.exe on Windows, velmora elsewhere, or the name given.
        runs = [("Windows folder", {"velmora.exe": b"c", "velmora": b"x"}, [], "velmora.exe at the top"),
                ("Linux folder", {"velmora": b"c"}, [], "velmora at the top"),
                ("named client", {"client.exe": b"c"}, ["--client", "client.exe"], "client.exe at the top")]
        for name, files, options, line in runs:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_files(os.path.join(root, "install"), files)
                run = run_script(os.path.join(root, "install"), os.path.join(root, "package.zip"), *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(run.stdout.strip().endswith(line), run.stdout)

    def test_refusals_write_nothing(self):
        # name, files, links to make (name -> target), output under the root, refusal expected
        runs = [("no client", {"Qt6Core.dll": b"core"}, {}, "package.zip", "no client program velmora.exe"),
                ("client only in a subfolder", {"bin/velmora.exe": b"c"}, {}, "package.zip",
                 "no client program velmora.exe"),
                ("output inside the folder", {"velmora.exe": b"c"}, {}, "install/package.zip",
                 "must not be written into the folder it packs"),
                ("no folder", None, {}, "package.zip", "no installed folder")]
        if os.name != "nt":
            runs += [("symbolic link", {"velmora.exe": b"c", "lib/real.dll": b"r"}, {"lib/link.dll": "real.dll"},
                      "package.zip", "lib/link.dll is a symbolic link"),
                     ("linked folder", {"velmora.exe": b"c", "lib/real.dll": b"r"}, {"plugins": "lib"},
                      "package.zip", "plugins is a symbolic link"),
                     ("backslash in a name", {"velmora.exe": b"c", "plugins\\qwindows.dll": b"p"}, {},
                      "package.zip", "refuses names with a backslash"),
                     ("trailing dot", {"velmora.exe": b"c", "velmora.exe.": b"x"}, {}, "package.zip",
                      "velmora.exe.: the updater refuses names that end in a dot"),
                     ("device name", {"velmora.exe": b"c", "tls/nul.dll": b"x"}, {}, "package.zip",
                      "tls/nul.dll: the updater refuses names that end in a dot")]
        for name, files, links, output, refusal in runs:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                install = os.path.join(root, "install")
                if files is not None:
                    write_files(install, files)
                for link, target in links.items():
                    os.symlink(target, os.path.join(install, *link.split("/")))
                run = run_script(install, os.path.join(root, *output.split("/")))
                self.assertEqual(run.returncode, 1, run.stdout)
                self.assertIn(refusal, run.stderr)
                written = [os.path.join(directory, file) for directory, _, names in os.walk(root)
                           for file in names if file.endswith(".zip")]
                self.assertEqual(written, [])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
