#!/usr/bin/env python3
"""Packs an installed client folder (cmake --install) as an update package.

    python tools/pack_update_package.py INSTALL_DIR OUTPUT.zip [--client NAME]

The ZIP holds every file of INSTALL_DIR by its path relative to it ("/"-separated, deflated,
sorted), so that the client executable (NAME; by default velmora.exe, else velmora) lies at the
top, as the updater requires. What the updater would refuse is refused here first: no client at
the top, symbolic links, names with a backslash or a colon. Each entry's local header states its
checksum and sizes as the central directory does (libzip's consistency check, with which the updater
opens packages, compares the two; `cmake -E tar --format=zip` fails it). Python 3 standard library
only.
"""

import argparse
import os
import sys
import tempfile
import zipfile


class PackError(Exception):
    pass


def default_client(install_dir):
    for name in ("velmora.exe", "velmora"):
        if os.path.isfile(os.path.join(install_dir, name)):
            return name
    return "velmora.exe"


def inside(path, directory):
    try:
        return os.path.commonpath([directory, path]) == directory
    except ValueError:  # on another drive
        return False


WINDOWS_DEVICES = {"CON", "PRN", "AUX", "NUL"} | {f"{kind}{n}" for kind in ("COM", "LPT") for n in range(1, 10)}


def windows_would_rename(name):
    """True for a name Windows takes for another file (a trailing dot or space) or a device."""
    return name.endswith((".", " ")) or name.split(".", 1)[0].rstrip(" ").upper() in WINDOWS_DEVICES


def package_entries(install_dir):
    """(path on disk, name in the package) for every file under install_dir, sorted by name."""
    entries = []
    for directory, subdirectories, names in os.walk(install_dir):
        for name in subdirectories + names:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, install_dir).replace(os.sep, "/")
            if os.path.islink(path):
                raise PackError(f"{relative} is a symbolic link; the updater refuses links")
            if "\\" in relative or ":" in relative:
                raise PackError(f"{relative}: the updater refuses names with a backslash or a colon")
            if windows_would_rename(name):
                raise PackError(f"{relative}: the updater refuses names that end in a dot or a space and "
                                "Windows' device names (CON, NUL, COM1, ...)")
            if name in names:
                entries.append((path, relative))
    return sorted(entries, key=lambda entry: entry[1])


def pack(install_dir, output, client=None):
    install_dir = os.path.abspath(install_dir)
    output = os.path.abspath(output)
    if not os.path.isdir(install_dir):
        raise PackError(f"no installed folder at {install_dir}")
    client = client or default_client(install_dir)
    if not os.path.isfile(os.path.join(install_dir, client)) or os.path.islink(os.path.join(install_dir, client)):
        raise PackError(f"{install_dir} has no client program {client} at its top; the updater would refuse "
                        "the package")
    if inside(output, install_dir):
        raise PackError(f"the package must not be written into the folder it packs: {output}")
    entries = package_entries(install_dir)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    # Written beside the output and renamed over it, so that a failed run leaves no half package.
    handle, partial = tempfile.mkstemp(prefix=".pack-", suffix=".zip", dir=os.path.dirname(output))
    os.close(handle)
    try:
        with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED) as archive:
            for path, name in entries:
                archive.write(path, name)
        os.replace(partial, output)
    except BaseException:
        os.remove(partial)
        raise
    return client, len(entries)


def main(argv):
    parser = argparse.ArgumentParser(description="Packs an installed client folder as an update package.")
    parser.add_argument("install_dir", help="the installed folder (cmake --install)")
    parser.add_argument("output", help="the package to write (.zip)")
    parser.add_argument("--client", help="the client executable's name (default: velmora.exe, else velmora)")
    arguments = parser.parse_args(argv)
    try:
        client, count = pack(arguments.install_dir, arguments.output, arguments.client)
    except PackError as error:
        print(f"pack_update_package: {error}", file=sys.stderr)
        return 1
    print(f"{os.path.abspath(arguments.output)}: {count} files, {client} at the top")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
