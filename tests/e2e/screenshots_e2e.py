#!/usr/bin/python3
"""Runs scripts/screenshots.sh into a temporary folder and checks what it wrote, so the script
keeps working as the program changes: every step's PNG is there, decodes, has the main window's
size and its title band, shows a photograph on the stage, and differs from the step before.

Usage: screenshots_e2e.py --program BUILD/Tavix/tavix
The display comes from TAVIX_TEST_DISPLAY (see e2e_test.py). Fails when the face model is missing.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import screenshots  # noqa: E402
import xsession as xs  # noqa: E402

TITLE_BAND = (24, 95, 102)  # the window's top band, left of the title


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    if (depth, colour) != (8, 2):
        raise ValueError("%s is not 8-bit RGB" % path)
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    display = xs.display_or_exit("the screenshots", ("xdotool",))
    out = tempfile.mkdtemp(prefix="tavix-shots-test-")
    env = dict(os.environ, TAVIX_TEST_DISPLAY=display, TAVIX_PROGRAM=args.program)
    code = subprocess.run([os.path.join(ROOT, "scripts", "screenshots.sh"), out], env=env,
                          timeout=550).returncode
    if code == xs.SKIP:
        return xs.SKIP
    checks = xs.Checks(lambda m: print("[screenshots-e2e] " + m, flush=True))
    checks.expect(code == 0, "the script ends with success")
    previous = None
    for name in screenshots.SHOTS:
        path = os.path.join(out, name + ".png")
        if not os.path.isfile(path):
            checks.expect(False, path + " is written")
            continue
        width, height, rows = read_png(path)
        checks.expect((width, height) == (877, 711), "%s has the window's size" % name)
        if name not in screenshots.OVER_THE_BAND:
            band = tuple(rows[5][400 * 3:400 * 3 + 3])
            checks.expect(xs.near(band, TITLE_BAND, 40),
                          "%s shows the title band (%s)" % (name, band))
        # A photograph on the stage has many colours; an empty or black capture has few.
        stage = {rows[y][x * 3:x * 3 + 3] for y in range(120, 600, 4) for x in range(130, 600, 4)}
        checks.expect(len(stage) > 500, "%s shows a photo (%d colours)" % (name, len(stage)))
        checks.expect(rows != previous, "%s differs from the step before" % name)
        previous = rows
    if checks.failures:
        print("kept in %s" % out)
        return 1
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
