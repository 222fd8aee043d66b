#!/usr/bin/env python3
"""Renders the application icon's SVG into the Windows icon file (.ico) the executable carries.

    make_icon.py [--svg FILE] [--ico FILE] [--png-dir DIR]

Each size Windows asks for (16, 20, 24 and 32 px for the small icons at 100 to 200 % scaling,
40, 48 and 64 px for the large ones, 128 and 256 px for Explorer's bigger views) is rendered from
the SVG by rsvg-convert (Debian: librsvg2-bin). The 256 px image is stored PNG-compressed, as
Windows (since Vista) reads it; the smaller ones are 32-bit BGRA bitmaps with an AND mask, which
every reader of the format accepts. --png-dir also writes each render as <size>.png, to look at.

The build uses the committed .ico and needs neither this script nor rsvg-convert: run it again
after a change of the SVG (defaults: assets/app_icon/velmora.svg into assets/app_icon/velmora.ico).
Python 3 standard library besides rsvg-convert.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)
# Sizes from this one up are stored as PNG.
PNG_FROM = 256

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_SVG = os.path.join(ROOT, "assets", "app_icon", "velmora.svg")
DEFAULT_ICO = os.path.join(ROOT, "assets", "app_icon", "velmora.ico")

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def render(svg, size):
    """The SVG rendered as a PNG file of size x size pixels (its bytes)."""
    result = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png", svg],
                            check=True, stdout=subprocess.PIPE)
    return result.stdout


def decode_rgba(png):
    """The pixels of an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes): (width, height,
    rows of bytes R, G, B, A)."""
    if not png.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    offset = len(PNG_SIGNATURE)
    header = None
    data = bytearray()
    while offset < len(png):
        length, kind = struct.unpack_from(">I4s", png, offset)
        body = png[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("PNG without a header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}: "
                         "only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(bytes(data))
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = raw[position]
        line = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - up_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
                predictor = (left, up, up_left)[distances.index(min(distances))]
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def bitmap_entry(png):
    """An icon image as a device-independent bitmap: BITMAPINFOHEADER (height doubled for the
    mask), the BGRA pixels bottom-up, then the 1-bit AND mask (set where fully transparent), each
    mask row padded to 32 bits."""
    width, height, rows = decode_rgba(png)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):
        mask_row = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                mask_row[x // 8] |= 0x80 >> (x % 8)
        mask += mask_row
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def icon_file(images):
    """The .ico file of (size, image bytes) pairs: ICONDIR, one ICONDIRENTRY each, the images."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(image for _, image in images)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--svg", default=DEFAULT_SVG, help="the icon's drawing (default: %(default)s)")
    parser.add_argument("--ico", default=DEFAULT_ICO, help="the icon file written (default: %(default)s)")
    parser.add_argument("--png-dir", help="also write each render as DIR/<size>.png")
    arguments = parser.parse_args()
    if shutil.which("rsvg-convert") is None:
        sys.exit("rsvg-convert is missing (Debian: apt-get install librsvg2-bin)")

    images = []
    for size in SIZES:
        png = render(arguments.svg, size)
        width, height, _ = decode_rgba(png)
        if (width, height) != (size, size):
            sys.exit(f"rsvg-convert rendered {width}x{height} for {size} px")
        if arguments.png_dir:
            os.makedirs(arguments.png_dir, exist_ok=True)
            with open(os.path.join(arguments.png_dir, f"{size}.png"), "wb") as f:
                f.write(png)
        images.append((size, png if size >= PNG_FROM else bitmap_entry(png)))

    with open(arguments.ico, "wb") as f:
        f.write(icon_file(images))
    print(f"{arguments.ico}: {', '.join(str(size) for size in SIZES)} px from {arguments.svg}")


if __name__ == "__main__":
    main()
