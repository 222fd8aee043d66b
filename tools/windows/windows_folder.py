#!/usr/bin/env python3
"""The installed Windows folder: the DLLs it needs, and a check that it holds them.

    windows_folder.py deploy FOLDER --from DIR [--from DIR ...]
        copies into FOLDER every DLL that a program or library in it imports (directly or through
        another one) and that one of the DIRs holds, unless FOLDER has it already or it is part of
        Windows
    windows_folder.py check FOLDER
        fails (exit code 1, one line per fault) when a program or library anywhere in FOLDER imports
        a DLL that is neither at FOLDER's top (where Windows looks beside the program) nor part of
        Windows; lists what each file imports with --verbose

Import tables are read from the files themselves (the import and the delay-load directories of
the PE format), so neither Windows nor objdump is needed.
"""

import argparse
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portable_executable import (DELAY_IMPORT_DIRECTORY, IMPORT_DIRECTORY, NotPortableExecutable,  # noqa: E402
                                 PortableExecutable)

# DLLs every Windows 10 and 11 installation has in System32 (lower case). The API sets
# (api-ms-win-*, ext-ms-win-*) resolve inside the system. The Visual C++ runtime and the MinGW
# runtime are not among them: they travel with the program.
SYSTEM_DLLS = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "bcryptprimitives.dll", "cfgmgr32.dll", "comctl32.dll",
    "comdlg32.dll", "credui.dll", "crypt32.dll", "cryptbase.dll", "cryptnet.dll", "d2d1.dll",
    "d3d11.dll", "d3d12.dll", "d3d9.dll", "d3dcompiler_47.dll", "dbghelp.dll", "dcomp.dll",
    "dnsapi.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "gdiplus.dll", "glu32.dll",
    "hid.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "kernelbase.dll", "mpr.dll",
    "msimg32.dll", "msvcrt.dll", "mswsock.dll", "ncrypt.dll", "netapi32.dll", "normaliz.dll",
    "ntdll.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll", "opengl32.dll", "powrprof.dll",
    "propsys.dll", "psapi.dll", "rpcrt4.dll", "runtimeobject.dll", "secur32.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "sspicli.dll", "ucrtbase.dll", "uiautomationcore.dll",
    "urlmon.dll", "user32.dll", "userenv.dll", "usp10.dll", "uxtheme.dll", "version.dll",
    "winhttp.dll", "wininet.dll", "winmm.dll", "winspool.drv", "wintrust.dll", "wldap32.dll",
    "ws2_32.dll", "wtsapi32.dll",
}
SYSTEM_PREFIXES = ("api-ms-win-", "ext-ms-win-", "ext-ms-onecore-")

PE_SUFFIXES = (".exe", ".dll")


def is_system_dll(name):
    lower = name.lower()
    return lower in SYSTEM_DLLS or lower.startswith(SYSTEM_PREFIXES)


def imported_dlls(path):
    """The DLL names a PE file imports, in the order of its tables (normal, then delay-loaded)."""
    program = PortableExecutable(path)
    names = []
    try:
        # (directory, size of one descriptor, offset of the name's address in it)
        for index, descriptor_size, name_field in ((IMPORT_DIRECTORY, 20, 12), (DELAY_IMPORT_DIRECTORY, 32, 4)):
            rva, size = program.directory(index)
            if rva == 0 or size == 0:
                continue
            position = program.offset(rva)
            while True:
                descriptor = program.data[position:position + descriptor_size]
                if len(descriptor) < descriptor_size or descriptor == b"\0" * descriptor_size:
                    break
                name_rva = struct.unpack_from("<I", descriptor, name_field)[0]
                if name_rva == 0:
                    break
                names.append(program.text_at(name_rva))
                position += descriptor_size
    except (struct.error, ValueError, IndexError) as error:
        if isinstance(error, NotPortableExecutable):
            raise
        raise NotPortableExecutable(f"{path}: damaged import table ({error})") from error
    return names


def portable_executables(folder):
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith(PE_SUFFIXES):
                yield os.path.join(root, name)


def top_level_names(folder):
    return {name.lower() for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))}


def deploy(folder, sources):
    """Copies the closure of the imports found in sources to folder; returns the names copied."""
    available = {}
    for source in sources:
        for name in sorted(os.listdir(source)):
            if name.lower().endswith(".dll"):
                available.setdefault(name.lower(), os.path.join(source, name))
    copied = []
    pending = list(portable_executables(folder))
    while pending:
        for dll in imported_dlls(pending.pop()):
            lower = dll.lower()
            if is_system_dll(lower) or lower in top_level_names(folder) or lower not in available:
                continue
            target = os.path.join(folder, os.path.basename(available[lower]))
            shutil.copy2(available[lower], target)
            copied.append(os.path.basename(target))
            pending.append(target)
    return copied


def check(folder, verbose=False, out=sys.stdout):
    """The faults of folder, one text each (empty when every import is found)."""
    present = top_level_names(folder)
    faults = []
    files = list(portable_executables(folder))
    if not files:
        faults.append(f"{folder}: no program or library")
    for path in files:
        relative = os.path.relpath(path, folder)
        try:
            imports = imported_dlls(path)
        except NotPortableExecutable as error:
            faults.append(str(error))
            continue
        if verbose:
            print(f"{relative}: {', '.join(imports) if imports else '(no imports)'}", file=out)
        for dll in imports:
            if not is_system_dll(dll) and dll.lower() not in present:
                faults.append(f"{relative} imports {dll}, which is neither in the folder nor part of Windows")
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    deploy_parser = commands.add_parser("deploy")
    deploy_parser.add_argument("folder")
    deploy_parser.add_argument("--from", dest="sources", action="append", required=True)
    check_parser = commands.add_parser("check")
    check_parser.add_argument("folder")
    check_parser.add_argument("--verbose", action="store_true")
    arguments = parser.parse_args(argv)
    if not os.path.isdir(arguments.folder):
        print(f"{arguments.folder}: not a folder", file=sys.stderr)
        return 2
    if arguments.command == "deploy":
        for name in deploy(arguments.folder, arguments.sources):
            print(f"deployed {name}")
        return 0
    faults = check(arguments.folder, arguments.verbose)
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"{arguments.folder}: every import of every program and library is in the folder or part of Windows")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
