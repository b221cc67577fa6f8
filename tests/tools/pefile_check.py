"""A package from tavix-pack, read by an independent PE reader (Debian's python3-pefile).

usage: pefile_check.py PATH/TO/tavix-pack      (exit 77 when pefile is not installed)
"""

import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import pefile
except ImportError:
    print("SKIP: python3-pefile is not installed for", sys.executable)
    sys.exit(77)

import fixtures

TOOL = None
RT_CURSOR, RT_BITMAP, RT_GROUP_CURSOR = 1, 2, 12


class IndependentReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls.tmp.name) / "catalog"
        folder.mkdir()
        cls.bitmaps = fixtures.write_catalog(folder)
        out = pathlib.Path(cls.tmp.name) / "pic.dat"
        result = subprocess.run([TOOL, "build", str(out), str(folder)], capture_output=True,
                                text=True, timeout=60)
        assert result.returncode == 0, result.stderr
        cls.pe = pefile.PE(str(out))
        cls.types = {}
        for entry in cls.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            key = str(entry.name) if entry.name is not None else entry.id
            cls.types[key] = entry

    @classmethod
    def tearDownClass(cls):
        cls.pe.close()
        cls.tmp.cleanup()

    def data(self, entry):
        leaf = entry.directory.entries[0].data.struct
        return self.pe.get_data(leaf.OffsetToData, leaf.Size)

    def named(self, type_key):
        return {str(e.name): e for e in self.types[type_key].directory.entries if e.name}

    def test_headers(self):
        pe = self.pe
        self.assertEqual(pe.OPTIONAL_HEADER.Magic, 0x10B)
        self.assertTrue(pe.FILE_HEADER.Characteristics & 0x2000, "not a DLL")
        self.assertEqual([s.Name.rstrip(b"\0") for s in pe.sections], [b".rsrc"])
        section = pe.sections[0]
        align = pe.OPTIONAL_HEADER.SectionAlignment
        self.assertEqual(pe.OPTIONAL_HEADER.SizeOfImage % align, 0)
        self.assertGreaterEqual(pe.OPTIONAL_HEADER.SizeOfImage,
                                section.VirtualAddress + section.Misc_VirtualSize)
        self.assertEqual(section.SizeOfRawData % pe.OPTIONAL_HEADER.FileAlignment, 0)
        self.assertTrue(pe.verify_checksum())
        resource_dir = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2]
        self.assertEqual(resource_dir.VirtualAddress, section.VirtualAddress)

    def test_bitmaps_are_the_files_without_their_header(self):
        bitmaps = self.named(RT_BITMAP)
        self.assertEqual(sorted(bitmaps), sorted(self.bitmaps))
        for name, bmp in self.bitmaps.items():
            with self.subTest(name):
                self.assertEqual(self.data(bitmaps[name]), bmp[14:])

    def test_cursor_group_points_at_its_cursor(self):
        group = self.data(self.named(RT_GROUP_CURSOR)["CR0"])
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 2, 1))
        width, height, planes, bits, size, cursor_id = struct.unpack_from("<HHHHIH", group, 6)
        self.assertEqual((width, height, planes, bits), (32, 64, 1, 1))
        cursors = {e.id: e for e in self.types[RT_CURSOR].directory.entries}
        cursor = self.data(cursors[cursor_id])
        self.assertEqual(len(cursor), size)
        self.assertEqual(cursor[:4], struct.pack("<HH", 5, 7))  # the hotspot
        self.assertEqual(cursor[4:], fixtures.cursor_image())

    def test_goodsinfo_is_gbk(self):
        text = self.data(self.named("TXT")["goodsinfo"])
        self.assertEqual(text, fixtures.GOODSINFO.encode("gbk"))

    def test_fitinfo_is_stored_as_written(self):
        text = self.data(self.named("TXT")["fitinfo"])
        self.assertEqual(text, fixtures.FITINFO.encode("ascii"))

    def test_directories_are_sorted_as_windows_searches_them(self):
        def order(entries):
            return [(0, str(e.name).upper()) if e.name is not None else (1, e.id)
                    for e in entries]

        root = order(self.pe.DIRECTORY_ENTRY_RESOURCE.entries)
        self.assertEqual(root, sorted(root))
        for entry in self.types.values():
            names = order(entry.directory.entries)
            self.assertEqual(names, sorted(names))
        counts = self.types[RT_BITMAP].directory.struct
        self.assertEqual((counts.NumberOfNamedEntries, counts.NumberOfIdEntries),
                         (len(self.bitmaps), 0))


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main(verbosity=2)
