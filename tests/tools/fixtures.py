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


def pe_module(rsrc):
    """A PE32 module whose one section (RVA 0x1000, file offset 0x200) holds `rsrc` as its
    resource directory: the least a resource reader accepts, for crafted directories."""
    pe_at = 0x40
    optional = bytearray(224)
    struct.pack_into("<H", optional, 0, 0x10B)
    struct.pack_into("<I", optional, 92, 16)  # NumberOfRvaAndSizes
    struct.pack_into("<II", optional, 96 + 2 * 8, 0x1000, len(rsrc))
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, len(optional), 0x2102)
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), 0x1000, len(rsrc), 0x200, 0, 0, 0,
                          0, 0x40000040)
    head = bytearray(0x200)
    head[0:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, pe_at)
    header = b"PE\0\0" + coff + bytes(optional) + section
    head[pe_at:pe_at + len(header)] = header
    return bytes(head) + bytes(rsrc)


def directory(named, ids):
    return struct.pack("<IIHHHH", 0, 0, 0, 0, named, ids)


def crafted_module(types, blobs):
    """A module laid out by hand, as a crafted file may be: `types` is a list of (type id,
    entries), each entry (name or number, index into `blobs`), named entries first as given.
    Every entry gets its own language directory and data entry; equal names are written once
    and shared by every entry that names them."""
    root = directory(0, len(types))
    at = 16 + 8 * len(types)
    type_dirs = []
    for type_id, entries in types:
        type_dirs.append(at)
        root += struct.pack("<II", type_id, 0x80000000 | at)
        at += 16 + 8 * len(entries)
    total = sum(len(entries) for _, entries in types)
    lang_dirs_at = at
    data_entries_at = lang_dirs_at + 24 * total
    names_at = data_entries_at + 16 * total
    names = {}
    name_bytes = bytearray()
    for _, entries in types:
        for key, _ in entries:
            if isinstance(key, str) and key not in names:
                names[key] = names_at + len(name_bytes)
                units = key.encode("utf-16-le")
                name_bytes += struct.pack("<H", len(units) // 2) + units
    blobs_at = names_at + len(name_bytes)
    blobs_at += (-blobs_at) % 4
    blob_offsets = []
    at = blobs_at
    for blob in blobs:
        blob_offsets.append(at)
        at += len(blob) + (-len(blob)) % 4
    out = bytearray(root)
    data = bytearray()
    index = 0
    for _, entries in types:
        named = sum(1 for key, _ in entries if isinstance(key, str))
        out += directory(named, len(entries) - named)
        for key, blob in entries:
            field = 0x80000000 | names[key] if isinstance(key, str) else key
            out += struct.pack("<II", field, 0x80000000 | (lang_dirs_at + 24 * index))
            data += struct.pack("<IIII", 0x1000 + blob_offsets[blob], len(blobs[blob]), 0, 0)
            index += 1
    for i in range(total):
        out += directory(0, 1) + struct.pack("<II", 0, data_entries_at + 16 * i)
    out += data + name_bytes
    out += b"\0" * (blobs_at - len(out))
    for blob in blobs:
        out += blob + b"\0" * ((-len(blob)) % 4)
    return pe_module(out)


def one_name_module(count=20000, length=65535):
    """`count` bitmap entries that all point at one name of `length` characters."""
    name = "N" * length
    return name, crafted_module([(2, [(name, 0)] * count)], [bmp24(2, 2)[14:]])


def cursor_group_module(ids, images):
    """The cursor group CR0 whose entries point at the cursor images `ids`; `images` is a list
    of (id, index into the image data) for the CURSOR resources, each image 100 KB."""
    group = struct.pack("<HHH", 0, 2, len(ids)) + b"".join(
        struct.pack("<HHHHIH", 32, 64, 1, 1, 100 * 1024, i) for i in ids)
    image = struct.pack("<HH", 5, 7) + cursor_image() + b"\0" * (100 * 1024 - 4 - 176)
    blobs = [group, image, image + b"\1"]
    return crafted_module([(1, [(i, 1 + k) for i, k in images]), (12, [("CR0", 0)])], blobs)
