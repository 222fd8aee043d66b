"""A Windows program or library as its file lays it out (the PE format): the headers, the sections
and the data directories, read with the Python 3 standard library only. Used by
windows_folder.py (import tables) and exe_resources.py (resources)."""

import struct

# Indexes in the optional header's table of data directories.
IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
DELAY_IMPORT_DIRECTORY = 13


class NotPortableExecutable(ValueError):
    pass


class PortableExecutable:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        try:
            if self.data[:2] != b"MZ":
                raise NotPortableExecutable(f"{path}: no MZ header")
            pe = self.u32(0x3C)
            if self.data[pe:pe + 4] != b"PE\0\0":
                raise NotPortableExecutable(f"{path}: no PE signature")
            sections_count = self.u16(pe + 6)
            optional_size = self.u16(pe + 20)
            optional = pe + 24
            magic = self.u16(optional)
            if magic == 0x20B:  # PE32+
                self._directories = optional + 112
            elif magic == 0x10B:  # PE32
                self._directories = optional + 96
            else:
                raise NotPortableExecutable(f"{path}: unknown optional header 0x{magic:x}")
            self._directory_count = self.u32(self._directories - 4)
            self.subsystem = self.u16(optional + 68)
            self.sections = []
            table = optional + optional_size
            for i in range(sections_count):
                virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
                    "<IIII", self.data, table + 40 * i + 8)
                self.sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))
        except (struct.error, IndexError) as error:
            raise NotPortableExecutable(f"{path}: damaged headers ({error})") from error

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def directory(self, index):
        """(address, size) of a data directory; (0, 0) when the file has none."""
        if index >= self._directory_count:
            return 0, 0
        return struct.unpack_from("<II", self.data, self._directories + 8 * index)

    def offset(self, rva):
        """Where in the file the byte at a relative virtual address lies."""
        for virtual_address, size, raw_offset in self.sections:
            if virtual_address <= rva < virtual_address + size:
                return rva - virtual_address + raw_offset
        raise NotPortableExecutable(f"{self.path}: address 0x{rva:x} lies in no section")

    def text_at(self, rva):
        """The NUL-terminated ASCII text at a relative virtual address."""
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")
