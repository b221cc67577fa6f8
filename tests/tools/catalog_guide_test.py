"""Runs every tavix-pack command shown in docs/catalog.md, in order, on a small catalog folder made
here, so the guide cannot drift from the tool.

usage: catalog_guide_test.py PATH/TO/tavix-pack PATH/TO/docs/catalog.md
"""

import pathlib
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import fixtures

TOOL = None
GUIDE = None


def png_rgba(width, height, pixel):
    """A PNG file of 8-bit RGBA pixels; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def write_catalog(folder):
    """Two glasses (one given only as a transparent PNG layer picture) and a hair style."""
    folder.mkdir()
    ring = lambda x, y: (90, 40, 20, 255) if 4 <= x < 36 and 6 <= y < 14 else (0, 0, 0, 0)
    (folder / "GL1_1.png").write_bytes(png_rgba(40, 20, ring))
    (folder / "GL2.bmp").write_bytes(fixtures.bmp24(18, 22))
    (folder / "GL2_1.png").write_bytes(png_rgba(40, 20, ring))
    (folder / "HS1.bmp").write_bytes(fixtures.bmp24(18, 22, seed=3))
    (folder / "hs1_1.png").write_bytes(png_rgba(30, 30, ring))
    (folder / "CR0.cur").write_bytes(fixtures.cur())
    (folder / "goodsinfo.txt").write_text("GL1=圆框|玳瑁色\nGL2=Round frames\nHS1=波波头\n",
                                          encoding="utf-8")
    (folder / "fit.txt").write_text("GL1 8 10 31 10\nGL2 8 10 31 10\n")


def guide_commands():
    """The tavix-pack lines of the guide's sh blocks, in order."""
    text = pathlib.Path(GUIDE).read_text(encoding="utf-8")
    commands = []
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        for line in block.splitlines():
            line = line.strip()
            if line.startswith("tavix-pack "):
                commands.append(shlex.split(line))
    return commands


class GuideCommands(unittest.TestCase):
    def test_every_command_of_the_guide_runs(self):
        commands = guide_commands()
        self.assertGreaterEqual(len(commands), 5, "the guide shows the packer's commands")
        shown = {c[1] for c in commands}
        self.assertEqual(shown, {"check", "build", "list", "extract"})
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp)
            # The folder names the guide uses for a catalog being made.
            write_catalog(work / "my-catalog")
            for command in commands:
                with self.subTest(" ".join(command)):
                    result = subprocess.run([TOOL, *command[1:]], cwd=work, capture_output=True,
                                            text=True, timeout=60)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    if command[1] == "check":
                        self.assertIn("0 errors", result.stdout)


if __name__ == "__main__":
    TOOL = str(pathlib.Path(sys.argv.pop(1)).resolve())
    GUIDE = sys.argv.pop(1)
    unittest.main(verbosity=2)
