"""Small catalog fixtures for the packer tests: BMP and CUR files written byte by byte."""

import struct


def bmp24(width, height, seed=0):
    row = (width * 3 + 3) & ~3
    pixels = b""
    for y in range(height):
        line = b"".join(bytes(((x * 37 + y * 11 + seed) % 256, (x * 5 + seed) % 256,
                               (y * 90) % 256)) for x in range(width))
        pixels += line + b"\0" * (row - width * 3)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels


def bmp8(width, height):
    """An 8-bit picture with a 3-colour table (biClrUsed = 3)."""
    row = (width + 3) & ~3
    palette = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0])
    pixels = b"".join(bytes((x + y) % 3 for x in range(width)) + b"\0" * (row - width)
                      for y in range(height))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 0, 0, 3, 0)
    off = 14 + 40 + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + palette + pixels


def cursor_image():
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    return info + b"\0\0\0\0\xff\xff\xff\0" + b"\0" * 128 + b"\xff" * 128


def cur(hot_x=5, hot_y=7):
    image = cursor_image()
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, hot_x, hot_y,
                                                      len(image), 22) + image


GOODSINFO = "HS1=短发|第二行\r\nHS2=Long hair\r\nlogo line\r\n"
FITINFO = "# anchors\r\nHS1 0 1.5 2 4\r\n"


def write_catalog(folder):
    """Writes the sample catalog folder; returns {resource name: bmp file bytes}."""
    bitmaps = {
        "HS1": bmp24(7, 5),
        "HS1_1": bmp24(3, 9, seed=50),
        "logo": bmp8(6, 2),
        "ABOUT": bmp24(1, 1, seed=9),
    }
    for name, data in bitmaps.items():
        ext = ".BMP" if name == "HS1_1" else ".bmp"  # the extension is matched without case
        (folder / (name + ext)).write_bytes(data)
    (folder / "CR0.cur").write_bytes(cur())
    (folder / "goodsinfo.txt").write_text(GOODSINFO, encoding="utf-8")
    (folder / "fit.txt").write_bytes(FITINFO.encode("ascii"))
    (folder / "notes.md").write_text("not packed\n")
    return bitmaps
