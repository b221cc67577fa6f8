#!/usr/bin/env python3
"""Checks a rendered catalog folder before it is packed.

usage: check.py FOLDER CATEGORIES

- every item's prefix is a category of the category table (CATEGORIES, tab-separated), and every
  category has items
- every item ItemId has both bitmaps, ItemId.bmp and ItemId_1.bmp, numbered 1, 2, 3 ... per prefix
- every item has exactly one description line in goodsinfo.txt, and the text converts to GBK
- every layer bitmap has a white bottom-left pixel: the layer's transparent colour is taken from it
- the marker cursor CR0.cur is there
"""
import os
import re
import struct
import sys


def bottom_left(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        return None
    offset = struct.unpack("<I", data[10:14])[0]
    height = struct.unpack("<i", data[22:26])[0]
    bits = struct.unpack("<H", data[28:30])[0]
    if bits != 24 or height <= 0:
        return None
    return data[offset:offset + 3]


def category_prefixes(table):
    with open(table, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    return [row[1] for row in rows]


def main(folder, table):
    errors = []
    prefixes = category_prefixes(table)
    names = [n[:-4] for n in os.listdir(folder) if n.endswith(".bmp")]
    items = {}
    for n in names:
        m = re.fullmatch(r"([A-Z]{2})([1-9][0-9]*)(_1)?", n)
        if m:
            items.setdefault(m.group(1), {}).setdefault(int(m.group(2)), set()).add(m.group(3) or "")
    if not items:
        errors.append("no items")
    for prefix in sorted(set(items) - set(prefixes)):
        errors.append(f"{prefix}: not a category of {os.path.basename(table)}")
    for prefix in prefixes:
        if prefix not in items:
            errors.append(f"{prefix}: the category has no items")
    for prefix, numbers in sorted(items.items()):
        if sorted(numbers) != list(range(1, len(numbers) + 1)):
            errors.append(f"{prefix}: numbers are not 1..{len(numbers)}: {sorted(numbers)}")
        for k, kinds in sorted(numbers.items()):
            if kinds != {"", "_1"}:
                errors.append(f"{prefix}{k}: needs both {prefix}{k}.bmp and {prefix}{k}_1.bmp")
            layer = os.path.join(folder, f"{prefix}{k}_1.bmp")
            if os.path.exists(layer) and bottom_left(layer) != b"\xff\xff\xff":
                errors.append(f"{prefix}{k}_1.bmp: bottom-left pixel is not white (or not a 24-bit BMP)")
    try:
        with open(os.path.join(folder, "goodsinfo.txt"), encoding="utf-8") as f:
            text = f.read()
        text.encode("gbk")
    except (OSError, UnicodeError) as e:
        errors.append(f"goodsinfo.txt: {e}")
        text = ""
    described = {}
    for line in text.splitlines():
        key = line.split("=", 1)[0]
        described[key] = described.get(key, 0) + 1
    for prefix, numbers in items.items():
        for k in numbers:
            if described.get(f"{prefix}{k}", 0) != 1:
                errors.append(f"{prefix}{k}: needs exactly one description line")
    if not os.path.exists(os.path.join(folder, "CR0.cur")):
        errors.append("CR0.cur is missing")
    for e in errors:
        print(f"catalog check: {e}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
