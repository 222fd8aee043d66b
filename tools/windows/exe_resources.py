#!/usr/bin/env python3
"""The resources a Windows program carries, and a check of the client's.

    exe_resources.py list PROGRAM.exe
        prints the program's subsystem and each resource (type, name, language, size), then its
        icon groups, version information and manifest as they read
    exe_resources.py check PROGRAM.exe --ico FILE --version A.B.C.D --product NAME
        fails (exit code 1, one line per fault) unless the program is a GUI-subsystem program whose
        first icon group holds exactly the images of the .ico file, whose version information
        states the version (fixed part and strings), the product name as FileDescription and
        ProductName, the company "Velmora" and the original file name of the program, and whose
        manifest (RT_MANIFEST 1, the one Windows reads at start) asks for asInvoker, per-monitor
        DPI awareness v2, the UTF-8 code page and names Windows 10/11 as supported

The resource directory is read from the file itself (the PE format's .rsrc), so neither Windows
nor a resource tool is needed. Python 3 standard library.
"""

import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portable_executable import RESOURCE_DIRECTORY, PortableExecutable  # noqa: E402

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
TYPE_NAMES = {RT_ICON: "RT_ICON", RT_GROUP_ICON: "RT_GROUP_ICON", RT_VERSION: "RT_VERSION", RT_MANIFEST: "RT_MANIFEST"}
SUBSYSTEMS = {2: "GUI", 3: "console"}

WINDOWS_10_GUID = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def align4(offset):
    return (offset + 3) & ~3


def version_node(block, offset):
    """One node of a version resource (VS_VERSIONINFO, StringFileInfo, a string table, a string,
    VarFileInfo, Var): (key, type, value bytes, [child nodes]). A text node (type 1) counts its
    value in UTF-16 characters, a binary one in bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", block, offset)
    key_end = offset + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[offset + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_size = 2 * value_length if kind == 1 else value_length
    value = block[value_at:value_at + value_size]
    children = []
    child = align4(value_at + value_size)
    end = offset + length
    while child + 6 <= end:
        child_length = struct.unpack_from("<H", block, child)[0]
        if child_length == 0:
            break
        children.append(version_node(block, child))
        child = align4(child + child_length)
    return key, kind, value, children


class Program(PortableExecutable):
    """A PE file's subsystem and resources: {type: {name: {language: bytes}}}, types and names
    being numbers or strings, in the order of the resource directory."""

    def __init__(self, path):
        super().__init__(path)
        data = self.data
        resource_rva, resource_size = self.directory(RESOURCE_DIRECTORY)
        self.resources = {}
        if resource_rva and resource_size:
            self.root = self.offset(resource_rva)
            for type_key, type_dir in self.resource_directory(self.root):
                names = self.resources.setdefault(type_key, {})
                for name_key, name_dir in self.resource_directory(type_dir):
                    languages = names.setdefault(name_key, {})
                    for language, entry in self.resource_directory(name_dir, leaves=True):
                        rva, size = struct.unpack_from("<II", data, entry)
                        start = self.offset(rva)
                        languages[language] = data[start:start + size]

    def resource_directory(self, offset, leaves=False):
        """The entries of the resource directory at file offset offset: (key, offset of the
        sub-directory or, for leaves, of the data entry)."""
        named, numbered = struct.unpack_from("<HH", self.data, offset + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", self.data, offset + 16 + 8 * i)
            if key & 0x80000000:
                name_at = self.root + (key & 0x7FFFFFFF)
                length = self.u16(name_at)
                key = self.data[name_at + 2:name_at + 2 + 2 * length].decode("utf-16-le")
            is_directory = bool(target & 0x80000000)
            if is_directory == leaves:
                raise ValueError("malformed resource directory")
            yield key, self.root + (target & 0x7FFFFFFF)

    def single(self, type_key, name_key):
        """The data of a resource in its (first) language, or None."""
        languages = self.resources.get(type_key, {}).get(name_key)
        return next(iter(languages.values())) if languages else None

    def icon_groups(self):
        """Each icon group in the directory's order (named ones first, the order Explorer takes
        the first one in): (name, [(side, bit count, image bytes or None)])."""
        groups = []
        for name, languages in self.resources.get(RT_GROUP_ICON, {}).items():
            group = next(iter(languages.values()))
            _, kind, count = struct.unpack_from("<HHH", group, 0)
            if kind != 1:
                raise ValueError(f"icon group {name} of type {kind}")
            images = []
            for i in range(count):
                width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
                images.append((width or 256, bits, self.single(RT_ICON, icon_id)))
            groups.append((name, images))
        return groups

    def version_info(self):
        """The version resource: ((four numbers of FILEVERSION), (four of PRODUCTVERSION),
        {string name: value} of its string tables), or None."""
        block = self.single(RT_VERSION, 1)
        if block is None:
            return None
        key, _, value, children = version_node(block, 0)
        if key != "VS_VERSION_INFO" or len(value) < 52:
            raise ValueError("version information without VS_FIXEDFILEINFO")
        signature, _, fv_ms, fv_ls, pv_ms, pv_ls = struct.unpack_from("<IIIIII", value, 0)
        if signature != 0xFEEF04BD:
            raise ValueError("version information without VS_FIXEDFILEINFO")
        strings = {}
        for child_key, _, _, tables in children:
            if child_key == "StringFileInfo":
                for _, _, _, entries in tables:
                    for name, _, text, _ in entries:
                        strings[name] = text.decode("utf-16-le").split("\0", 1)[0]
        return ((fv_ms >> 16, fv_ms & 0xFFFF, fv_ls >> 16, fv_ls & 0xFFFF),
                (pv_ms >> 16, pv_ms & 0xFFFF, pv_ls >> 16, pv_ls & 0xFFFF), strings)

    def manifest(self):
        return self.single(RT_MANIFEST, 1)


def read_ico(path):
    """The images of an .ico file: [(side, bit count, image bytes)]."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError(f"{path}: not an icon file")
    images = []
    for i in range(count):
        width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((width or 256, bits, data[offset:offset + size]))
    return images


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def manifest_faults(text):
    faults = []
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return [f"the manifest is no XML: {error}"]
    elements = {}
    for element in root.iter():
        elements.setdefault(local_name(element.tag), []).append(element)
    levels = [e.get("level") for e in elements.get("requestedExecutionLevel", [])]
    if levels != ["asInvoker"]:
        faults.append(f"the manifest's execution levels are {levels}, not one asInvoker")
    awareness = [(e.text or "").strip() for e in elements.get("dpiAwareness", [])]
    if len(awareness) != 1 or awareness[0].split(",")[0].strip().lower() != "permonitorv2":
        faults.append(f"the manifest's dpiAwareness is {awareness}, not PerMonitorV2 first")
    aware = [(e.text or "").strip().lower() for e in elements.get("dpiAware", [])]
    if aware != ["true/pm"]:
        faults.append(f"the manifest's dpiAware is {aware}, not true/pm")
    code_pages = [(e.text or "").strip() for e in elements.get("activeCodePage", [])]
    if code_pages != ["UTF-8"]:
        faults.append(f"the manifest's activeCodePage is {code_pages}, not UTF-8")
    systems = [(e.get("Id") or "").lower() for e in elements.get("supportedOS", [])]
    if WINDOWS_10_GUID not in systems:
        faults.append("the manifest does not name Windows 10/11 as a supported system")
    return faults


def check(program, ico, version, product, file_name):
    faults = []
    if program.subsystem != 2:
        faults.append(f"subsystem {SUBSYSTEMS.get(program.subsystem, program.subsystem)}, not GUI")

    groups = program.icon_groups()
    if not groups:
        faults.append("no icon group")
    else:
        name, images = groups[0]
        expected = read_ico(ico)
        if [(side, bits) for side, bits, _ in images] != [(side, bits) for side, bits, _ in expected]:
            faults.append(f"the first icon group ({name}) holds {[side for side, _, _ in images]} px, "
                          f"the icon file {[side for side, _, _ in expected]} px")
        elif any(image != wanted for (_, _, image), (_, _, wanted) in zip(images, expected)):
            faults.append(f"the images of the first icon group ({name}) differ from the icon file's")
        if images and not any(side == 256 and (image or b"").startswith(PNG_SIGNATURE) for side, _, image in images):
            faults.append("the first icon group has no PNG-compressed 256 px image")

    info = program.version_info()
    if info is None:
        faults.append("no version information (RT_VERSION 1)")
    else:
        file_version, product_version, strings = info
        numbers = tuple(int(part) for part in version.split("."))
        for label, found in (("FILEVERSION", file_version), ("PRODUCTVERSION", product_version)):
            if found != numbers:
                faults.append(f"{label} is {'.'.join(map(str, found))}, not {version}")
        wanted = {"FileVersion": version, "ProductVersion": version, "FileDescription": product,
                  "ProductName": product, "CompanyName": "Velmora", "OriginalFilename": file_name}
        for key, value in wanted.items():
            if strings.get(key) != value:
                faults.append(f"the version string {key} is {strings.get(key)!r}, not {value!r}")

    manifests = [(name, languages) for name, languages in program.resources.get(RT_MANIFEST, {}).items()]
    manifest = program.manifest()
    if manifest is None:
        faults.append("no manifest (RT_MANIFEST 1)")
    else:
        if len(manifests) != 1:
            faults.append(f"manifests {[name for name, _ in manifests]}: Windows reads only the one with ID 1")
        faults += manifest_faults(manifest)
    return faults


def describe(program):
    print(f"subsystem: {SUBSYSTEMS.get(program.subsystem, program.subsystem)}")
    for type_key, names in program.resources.items():
        for name_key, languages in names.items():
            for language, data in languages.items():
                print(f"{TYPE_NAMES.get(type_key, type_key)} {name_key} language 0x{language:04x}: {len(data)} bytes")
    for name, images in program.icon_groups():
        print(f"icon group {name}: " + ", ".join(
            f"{side} px {bits}-bit {'PNG' if (image or b'').startswith(PNG_SIGNATURE) else 'BMP'}"
            for side, bits, image in images))
    info = program.version_info()
    if info:
        file_version, product_version, strings = info
        print(f"FILEVERSION {'.'.join(map(str, file_version))}, PRODUCTVERSION {'.'.join(map(str, product_version))}")
        for key, value in strings.items():
            print(f"  {key}: {value}")
    manifest = program.manifest()
    if manifest:
        print("manifest:")
        print(manifest.decode("utf-8", "replace").strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    listing = commands.add_parser("list")
    listing.add_argument("program")
    checking = commands.add_parser("check")
    checking.add_argument("program")
    checking.add_argument("--ico", required=True)
    checking.add_argument("--version", required=True)
    checking.add_argument("--product", required=True)
    arguments = parser.parse_args()
    # The names (the product's is Chinese) print whatever the console's encoding.
    sys.stdout.reconfigure(encoding="utf-8", errors="replace")

    program = Program(arguments.program)
    if arguments.command == "list":
        describe(program)
        return 0
    faults = check(program, arguments.ico, arguments.version, arguments.product,
                   os.path.basename(arguments.program))
    for fault in faults:
        print(f"{arguments.program}: {fault}")
    if not faults:
        print(f"{arguments.program}: icon, version {arguments.version} and manifest as expected")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
