#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets (fuzz/corpus/TARGET).

usage: make_seeds.py FUZZ_BUILD_DIR [TAVIX_PACK]

Bitmaps, settings files and description texts are written byte by byte here; JPEGs come from
fuzz_make_jpeg_seeds (built in the fuzz build) and jpegtran; look files from fuzz_make_look_seeds
(the program's own writer, built in the fuzz build); packages from tavix-pack and from a real
resource compiler (x86_64/i686-w64-mingw32 windres and ld) when they are installed.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

FUZZ = Path(__file__).resolve().parent.parent
CORPUS = FUZZ / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# --- bitmaps -------------------------------------------------------------------------------

def file_header(info_and_table, pixels):
    off = 14 + len(info_and_table)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)


def info40(width, height, bits, compression=0, image_size=0, used=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size,
                       2835, 2835, used, 0)


def palette(count):
    return b"".join(bytes(((i * 67) & 0xff, (i * 131) & 0xff, (i * 29) & 0xff, 0))
                    for i in range(count))


def rows(width, height, bits, value):
    stride = ((width * bits + 31) // 32) * 4
    out = b""
    for y in range(height):
        acc, nbits, line = 0, 0, bytearray()
        for x in range(width):
            acc = (acc << bits) | (value(x, y) & ((1 << bits) - 1))
            nbits += bits
            while nbits >= 8:
                nbits -= 8
                line.append((acc >> nbits) & 0xff)
        if nbits:
            line.append((acc << (8 - nbits)) & 0xff)
        out += bytes(line) + b"\0" * (stride - len(line))
    return out


def bmp_indexed(width, height, bits, used=0):
    table = palette(used or (1 << bits))
    pixels = rows(width, height, bits, lambda x, y: (x * 3 + y) % (used or (1 << bits)))
    info = info40(width, height, bits, used=used) + table
    return file_header(info, pixels) + info + pixels


def bmp_direct(width, height, bits, masks=None, top_down=False):
    info = info40(width, -height if top_down else height, bits, 3 if masks else 0)
    if masks:
        info += struct.pack("<III", *masks)
    if bits == 16:
        pixels = rows(width, height, 16, lambda x, y: (x * 2113 + y * 977) & 0xffff)
        # rows() packs big-endian within a value; pixels are little-endian words.
        pixels = b"".join(pixels[i + 1:i + 2] + pixels[i:i + 1] for i in range(0, len(pixels), 2))
    else:
        stride = ((width * bits + 31) // 32) * 4
        pixels = b""
        for y in range(height):
            line = b"".join(bytes(((x * 40) & 0xff, (y * 60) & 0xff, ((x + y) * 20) & 0xff))
                            + (b"\x80" if bits == 32 else b"") for x in range(width))
            pixels += line + b"\0" * (stride - len(line))
    return file_header(info, pixels) + info + pixels


def bmp_rle8(width, height):
    # Encoded run, absolute run, delta, end of line, end of bitmap.
    data = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0])            # row 0: run + absolute (padded)
    data += bytes([0, 2, 1, 0, 2, 5, 0, 0])                  # delta right 1, run, end of line
    data += bytes([width, 7, 0, 0]) * (height - 3)
    data += bytes([0, 1])                                    # end of bitmap
    table = palette(8)
    info = info40(width, height, 8, 1, len(data), 8) + table
    return file_header(info, data) + info + data


def bmp_rle4(width, height):
    data = bytes([4, 0x12, 0, 5, 0x34, 0x50, 0, 0, 0, 0])    # run of 4, absolute of 5 (padded)
    data += bytes([0, 2, 2, 1, 3, 0x77, 0, 0])               # delta, run, end of line
    data += bytes([width, 0x56, 0, 0]) * (height - 3)
    data += bytes([0, 1])
    table = palette(16)
    info = info40(width, height, 4, 2, len(data), 0) + table
    return file_header(info, data) + info + data


def bmp_core(width, height, bits):
    info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    table = b"".join(bytes(((i * 67) & 0xff, (i * 131) & 0xff, (i * 29) & 0xff))
                     for i in range(1 << bits))
    pixels = rows(width, height, bits, lambda x, y: (x + 2 * y) % (1 << bits))
    return file_header(info + table, pixels) + info + table + pixels


def bmp_v5(width, height):
    # 124-byte header with bit fields in the header itself.
    header = struct.pack("<IiiHHIIiiII", 124, width, height, 1, 32, 3, 0, 0, 0, 0, 0)
    header += struct.pack("<IIII", 0xff0000, 0xff00, 0xff, 0xff000000)
    header += b"BGRs" + b"\0" * 36 + struct.pack("<IIIIIII", 0, 0, 0, 4, 0, 0, 0)
    assert len(header) == 124
    pixels = b"".join(struct.pack("<I", 0x80000000 | (x * 0x30201) | (y << 18))
                      for y in range(height) for x in range(width))
    return file_header(header, pixels) + header + pixels


def bmp_alpha(width, height, header_size, bits=32, compression=0):
    """Straight alpha: a V3/V4 header's alpha mask with no compression, a 16-bit 1-5-5-5 V5 one,
    or BI_ALPHABITFIELDS with its four masks after a 40-byte header."""
    if bits == 16:
        masks = (0x7c00, 0x03e0, 0x001f, 0x8000)
    else:
        masks = (0xff0000, 0xff00, 0xff, 0xff000000)
    if header_size == 40:
        header = info40(width, height, bits, compression) + struct.pack("<IIII", *masks)
    else:
        header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, 0,
                             2835, 2835, 0, 0)
        header += struct.pack("<IIII", *(masks if compression == 3 else (0, 0, 0, masks[3])))
        header += b"\0" * (header_size - len(header))
    stride = ((width * bits + 31) // 32) * 4
    pixels = b""
    for y in range(height):
        if bits == 16:
            line = b"".join(struct.pack("<H", (x * 2113 + y * 977) & 0xffff) for x in range(width))
        else:
            line = b"".join(struct.pack("<I", ((x * 85 + y * 40) & 0xff) << 24 | x * 0x30201)
                            for x in range(width))
        pixels += line + b"\0" * (stride - len(line))
    return file_header(header, pixels) + header + pixels


def bitmaps():
    out = {
        "1bit-9x3.bmp": bmp_indexed(9, 3, 1),
        "4bit-5x4.bmp": bmp_indexed(5, 4, 4),
        "8bit-7x3.bmp": bmp_indexed(7, 3, 8),
        "8bit-short-table.bmp": bmp_indexed(6, 2, 8, used=3),
        "16bit-555-5x3.bmp": bmp_direct(5, 3, 16),
        "16bit-565-5x3.bmp": bmp_direct(5, 3, 16, masks=(0xf800, 0x07e0, 0x001f)),
        "24bit-5x3.bmp": bmp_direct(5, 3, 24),
        "24bit-topdown-4x3.bmp": bmp_direct(4, 3, 24, top_down=True),
        "32bit-3x3.bmp": bmp_direct(3, 3, 32),
        "32bit-fields-3x2.bmp": bmp_direct(3, 2, 32, masks=(0xff0000, 0xff00, 0xff)),
        "rle8-8x5.bmp": bmp_rle8(8, 5),
        "rle4-8x5.bmp": bmp_rle4(8, 5),
        "core-8bit-4x3.bmp": bmp_core(4, 3, 8),
        "core-1bit-9x2.bmp": bmp_core(9, 2, 1),
        "v5-32bit-4x2.bmp": bmp_v5(4, 2),
        "v3-alpha-4x3.bmp": bmp_alpha(4, 3, 56),
        "v4-alpha-4x3.bmp": bmp_alpha(4, 3, 108),
        "v5-alpha-1555-5x3.bmp": bmp_alpha(5, 3, 124, bits=16, compression=3),
        "alphabitfields-4x3.bmp": bmp_alpha(4, 3, 40, compression=6),
    }
    return out


# --- settings files and descriptions ---------------------------------------------------------

INI = {
    "plain.ini": b"[sys]\nbackgrd=bg3.jpg\n",
    "crlf-case.ini": b"[SYS]\r\nBackGrd = Tile 2.bmp \r\n",
    "sections.ini": b"; comment\r\nbackgrd=outside\r\n[other]\r\nbackgrd=no\r\n[ sys ]\r\n"
                    b"x=1\r\nbackgrd=\t spaced \t\r\n[sys]\r\nbackgrd=second\r\n",
    "no-newline.ini": b"[sys]\nbackgrd=last",
    "bom-gbk.ini": b"\xef\xbb\xbf[sys]\nbackgrd=" + "背景一.bmp".encode("gbk") + b"\n",
    "long-value.ini": b"[sys]\nbackgrd=" + b"a" * 2100 + b"\n",
    "quotes-empty.ini": b"[sys]\nbackgrd=\"q.bmp\"\nempty=\n=novalue\n[\n]\n",
    "nul-cr.ini": b"[sys]\rbackgrd=cr.bmp\r\0[sys]\nbackgrd=after-nul\n",
}


def gbk_with_pipe_trail():
    """A character whose second GBK byte is the "|" byte."""
    for code in range(0x4e00, 0x9fa5):
        encoded = chr(code).encode("gbk")
        if len(encoded) == 2 and encoded[1] == 0x7c:
            return chr(code)
    raise SystemExit("no GBK character with a | trail byte")


def goodsinfo():
    pipe = gbk_with_pipe_trail()
    return {
        "plain.txt": "HS1=短发|第二行\r\nHS2=Long hair\r\nlogo line\r\n".encode("gbk"),
        "mixed-ends.txt": "HS1=一\nHS2=二\rHS3=三\r\n\r\nHS12=十二|价格：120元||".encode("gbk"),
        "pipe-trail.txt": f"HS1={pipe}|{pipe}\r\nGL5=眼镜\r\n".encode("gbk"),
        "nul-early.txt": "HS1=前\r\n".encode("gbk") + b"\0HS2=after\r\n",
        "dup-keys.txt": "HS1 =空格\r\nhs1=小写\r\nHS1=第一\r\nHS1=第二\r\n=\r\nHS10=x".encode("gbk"),
        "broken-gbk.txt": b"HS1=\x81\r\nHS2=\xfe\x7f|\x80\xff\r\n",
    }


# --- packages ----------------------------------------------------------------------------------

def cursor_file():
    image = info40(32, 64, 1, used=2) + b"\0\0\0\0\xff\xff\xff\0" + b"\0" * 128 + b"\xff" * 128
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 5, 7,
                                                      len(image), 22) + image


def catalog_folder(folder, lower=False):
    names = {"HS1": bmp_direct(5, 3, 24), "HS1_1": bmp_indexed(4, 3, 8, used=3),
             "logo": bmp_indexed(9, 2, 1), "HS2": bmp_rle8(8, 5), "AD": bmp_direct(3, 2, 32)}
    for name, data in names.items():
        (folder / ((name.lower() if lower else name) + ".bmp")).write_bytes(data)
    (folder / ("cr0.cur" if lower else "CR0.cur")).write_bytes(cursor_file())
    (folder / "goodsinfo.txt").write_text("HS1=短发|第二行\r\nHS2=长发\r\n", encoding="utf-8")
    return names


def packages(pack):
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        if pack:
            src = tmp / "pack"
            src.mkdir()
            catalog_folder(src)
            out = tmp / "pic.dat"
            subprocess.run([pack, "build", str(out), str(src)], check=True)
            write("fuzz_resource", "tavix-pack.dat", out.read_bytes())
            (src / "goodsinfo.txt").unlink()
            subprocess.run([pack, "build", str(out), str(src)], check=True)
            write("fuzz_resource", "tavix-pack-no-goodsinfo.dat", out.read_bytes())
        cpp = shutil.which("cpp")
        for prefix in ("x86_64-w64-mingw32", "i686-w64-mingw32"):
            windres, ld = shutil.which(prefix + "-windres"), shutil.which(prefix + "-ld")
            if not (windres and ld and cpp):
                print(f"skipping {prefix} packages: windres, ld or cpp missing")
                continue
            src = tmp / prefix
            src.mkdir()
            names = catalog_folder(src, lower=True)
            rc = "".join(f'{n.lower()} BITMAP "{n.lower()}.bmp"\n' for n in names)
            rc += 'cr0 CURSOR "cr0.cur"\ngoodsinfo TXT "goodsinfo.txt"\n'
            (src / "goodsinfo.txt").write_bytes("HS1=短发|第二行\r\n".encode("gbk"))
            (src / "pkg.rc").write_text(rc)
            subprocess.run([windres, "--preprocessor=" + cpp, "-i", "pkg.rc", "-o", "pkg.o"],
                           cwd=src, check=True)
            subprocess.run([ld, "--dll", "-e", "0", "-s", "-o", "pic.dat", "pkg.o"], cwd=src,
                           check=True)
            write("fuzz_resource", f"windres-{prefix.split('-')[0]}.dat",
                  (src / "pic.dat").read_bytes())


def crafted_packages():
    """Directories no packer writes: many entries sharing one name, and names that are one
    under case folding but lie apart in the file."""
    sys.path.insert(0, str(FUZZ.parent / "tests" / "tools"))
    import fixtures
    blobs = [fixtures.bmp24(3, 2)[14:], fixtures.bmp24(2, 3, seed=7)[14:]]
    bitmaps = [("HS1", 0)] * 40 + [("hs1_1", 1), ("HS1_1", 0), ("logo", 1)]
    write("fuzz_resource", "crafted-shared-names.dat",
          fixtures.crafted_module([(2, bitmaps)], blobs))


def jpegs(build):
    maker = Path(build) / "fuzz" / "fuzz_make_jpeg_seeds"
    folder = CORPUS / "fuzz_jpeg"
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run([str(maker), str(folder)], check=True)
    jpegtran = shutil.which("jpegtran")
    if not jpegtran:
        print("skipping progressive and arithmetic JPEGs: jpegtran missing")
        return
    base = folder / "baseline-17x9.jpg"
    for name, options in {"progressive-17x9.jpg": ["-progressive"],
                          "arithmetic-17x9.jpg": ["-arithmetic"],
                          "restart-17x9.jpg": ["-restart", "1B"],
                          "progressive-cmyk.jpg": ["-progressive"]}.items():
        source = folder / "cmyk-adobe-10x6.jpg" if "cmyk" in name else base
        data = subprocess.run([jpegtran, *options, str(source)], check=True,
                              capture_output=True).stdout
        write("fuzz_jpeg", name, data)


def looks(build):
    # Built in the fuzz build, and in the normal build's tests/fuzz (no clang needed).
    maker = Path(build) / "fuzz" / "fuzz_make_look_seeds"
    if not maker.exists():
        maker = Path(build) / "tests" / "fuzz" / "fuzz_make_look_seeds"
    folder = CORPUS / "fuzz_look"
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run([str(maker), str(folder)], check=True)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    for name, data in bitmaps().items():
        write("fuzz_bmp", name, data)
    for name, data in INI.items():
        write("fuzz_ini", name, data)
    for name, data in goodsinfo().items():
        write("fuzz_goodsinfo", name, data)
    jpegs(sys.argv[1])
    looks(sys.argv[1])
    packages(sys.argv[2] if len(sys.argv) == 3 else None)
    crafted_packages()
    for folder in sorted(CORPUS.iterdir()):
        files = list(folder.iterdir())
        print(f"{folder.name}: {len(files)} seeds, largest {max(f.stat().st_size for f in files)} B")


if __name__ == "__main__":
    main()
