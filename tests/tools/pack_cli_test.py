"""tavix-pack's command line: build and list round trip, and refusal of bad input.

usage: pack_cli_test.py PATH/TO/tavix-pack
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

import fixtures

TOOL = None


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=60)


def listing(path):
    result = run("list", path)
    assert result.returncode == 0, result.stderr
    return [tuple(line.split("\t")) for line in result.stdout.splitlines()]


class BuildAndList(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self.tmp.name)
        self.folder = self.dir / "catalog"
        self.folder.mkdir()
        self.bitmaps = fixtures.write_catalog(self.folder)
        self.out = self.dir / "pic.dat"

    def tearDown(self):
        self.tmp.cleanup()

    def test_round_trip(self):
        result = run("build", self.out, self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        gbk = fixtures.GOODSINFO.encode("gbk")
        cursor = fixtures.cur()
        expected = [
            ("TXT", "fitinfo", "0", str(len(fixtures.FITINFO))),
            ("TXT", "goodsinfo", "0", str(len(gbk))),
            ("CURSOR", "#1", "0", str(4 + len(cursor) - 22)),
            ("BITMAP", "ABOUT", "0", str(len(self.bitmaps["ABOUT"]) - 14)),
            ("BITMAP", "HS1", "0", str(len(self.bitmaps["HS1"]) - 14)),
            ("BITMAP", "HS1_1", "0", str(len(self.bitmaps["HS1_1"]) - 14)),
            ("BITMAP", "logo", "0", str(len(self.bitmaps["logo"]) - 14)),
            ("GROUP_CURSOR", "CR0", "0", "20"),
        ]
        self.assertEqual(listing(self.out), expected)

    def test_rebuild_replaces_the_package_and_leaves_no_temporary_file(self):
        self.assertEqual(run("build", self.out, self.folder).returncode, 0)
        (self.folder / "AD.bmp").write_bytes(fixtures.bmp24(2, 2))
        (self.folder / "logo.bmp").unlink()
        self.assertEqual(run("build", self.out, self.folder).returncode, 0)
        names = [entry[1] for entry in listing(self.out) if entry[0] == "BITMAP"]
        self.assertEqual(names, ["ABOUT", "AD", "HS1", "HS1_1"])
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["catalog", "pic.dat"])

    def test_bad_input_is_refused_and_the_old_package_kept(self):
        good = self.dir / "good"
        good.mkdir()
        fixtures.write_catalog(good)
        self.assertEqual(run("build", self.out, good).returncode, 0)
        old = self.out.read_bytes()

        made = []

        def folder_with(name, data):
            made.append(name)
            folder = self.dir / ("bad%d" % len(made))
            folder.mkdir()
            fixtures.write_catalog(folder)
            path = folder / name
            if isinstance(data, str):
                path.write_text(data, encoding="utf-8")
            else:
                path.write_bytes(data)
            return folder

        cases = [
            ("missing folder", ("build", self.out, self.dir / "nowhere"), "no such folder"),
            ("undecodable bitmap",
             ("build", self.out, folder_with("HS2.bmp", b"BM" + b"\x07" * 60)), "HS2.bmp"),
            ("not a bitmap at all", ("build", self.out, folder_with("HS3.bmp", b"hello")),
             "HS3.bmp"),
            ("bad cursor", ("build", self.out, folder_with("CR0.cur", b"\0\0\1\0\1\0")),
             "CR0.cur"),
            ("truncated cursor",
             ("build", self.out, folder_with("CR0.cur", fixtures.cur()[:100])), "CR0.cur"),
            ("text not UTF-8",
             ("build", self.out, folder_with("goodsinfo.txt", b"HS1=\xff\xfe\r\n")), "UTF-8"),
            ("character without a GBK form",
             ("build", self.out, folder_with("goodsinfo.txt", "HS1=\U0001F600\r\n")), "GBK"),
            ("names equal without case",
             ("build", self.out, folder_with("hs1.bmp", fixtures.bmp24(2, 2))), "HS1"),
            ("nothing to pack", ("build", self.out, self.dir / "empty"), "nothing"),
            ("anchor line with a field missing",
             ("build", self.out, folder_with("fit.txt", "HS1 1 2 3 4\nHS2 1 2 3\n")), "fit.txt:2:"),
            ("anchor that is not a number",
             ("build", self.out, folder_with("fit.txt", "\n# x\nHS1 1 2 three 4\n")),
             "fit.txt:3: 'three'"),
            ("negative anchor", ("build", self.out, folder_with("fit.txt", "HS1 -1 2 3 4\n")),
             "fit.txt:1:"),
            ("item anchored twice",
             ("build", self.out, folder_with("fit.txt", "HS1 1 2 3 4\nHS1 1 2 3 5\n")),
             "fit.txt:2: HS1 is given twice"),
        ]
        (self.dir / "empty").mkdir()
        (self.dir / "empty" / "readme.txt").write_text("x")
        for what, args, needle in cases:
            with self.subTest(what):
                result = run(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("tavix-pack:", result.stderr)
                self.assertIn(needle.lower(), result.stderr.lower())
                self.assertEqual(self.out.read_bytes(), old)

    def test_unwritable_output(self):
        result = run("build", self.dir / "no-such-dir" / "pic.dat", self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)

    def sparse(self, size):
        """A module whose file is `size` bytes, most of it a hole."""
        self.assertEqual(run("build", self.out, self.folder).returncode, 0)
        path = self.dir / ("sparse%d.dat" % size)
        path.write_bytes(self.out.read_bytes())
        with open(path, "r+b") as f:
            f.truncate(size)
        return path

    def test_list_reads_a_large_module_without_reading_it_whole(self):
        result = run("list", self.sparse(2**32 - 1))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(listing(self.sparse(2**32 - 1)), listing(self.out))

    def test_list_refuses_what_is_not_a_module(self):
        text = self.dir / "text.dat"
        text.write_text("MZ but nothing else")
        for what, path, needle in [("missing file", self.dir / "none.dat", "cannot read"),
                                   ("not a module", text, "not a resource module"),
                                   ("a folder", self.folder, "cannot read"),
                                   ("4 GiB or more", self.sparse(2**32), "smaller than 4 GiB")]:
            with self.subTest(what):
                result = run("list", path)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(needle, result.stderr)
                self.assertEqual(result.stdout, "")

    def test_usage_errors(self):
        for args in [(), ("pack", "a", "b"), ("build", "only-one"), ("list",),
                     ("list", "a", "b")]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: tavix-pack", result.stderr)
        self.assertIn("unknown command 'pack'", run("pack").stderr)
        self.assertEqual(run("--help").returncode, 0)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main(verbosity=2)
