"""tavix-pack's command line: build and list round trip, and refusal of bad input.

usage: pack_cli_test.py PATH/TO/tavix-pack
"""

import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import unittest

import fixtures

TOOL = None


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=60)


def sanitized():
    """True for a sanitizer build, whose shadow memory no address-space limit allows."""
    with open(TOOL, "rb") as f:
        return b"__asan_init" in f.read()


def run_limited(*args, limit=1 << 30):
    """Runs the tool with its address space capped (where the build allows it): input that
    makes it reach for gigabytes fails instead of passing slowly."""
    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return subprocess.run([TOOL, *map(str, args)], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=300,
                          preexec_fn=None if sanitized() else cap)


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


class HostileInput(unittest.TestCase):
    """Packages and folders that come from outside: crafted to cost memory, to reach files
    outside the folder, to confuse names or the terminal."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def leftovers(self):
        return sorted(p.name for p in self.dir.iterdir())

    def package(self, name, data):
        path = self.dir / name
        path.write_bytes(data)
        return path

    def test_entries_sharing_one_long_name_cost_no_more_than_the_file(self):
        # 20,000 bitmap entries point at one name of 65,535 characters: a copy of the name for
        # each would be 2.6 GB.
        name, data = fixtures.one_name_module()
        path = self.package("names.dat", data)
        for command in ("list", "check"):
            with self.subTest(command):
                result = run_limited(command, path)
                self.assertNotIn("out of memory", result.stderr)
                self.assertIn(result.returncode, (0, 1), result.stderr)
        result = run_limited("extract", path, self.dir / "out")
        self.assertEqual(result.returncode, 0, result.stderr)
        # One message for the name, however many entries repeat it.
        self.assertEqual(result.stderr.count("left out"), 1, result.stderr[:500])
        # The program's reader finds the picture by that name, without case.
        small_name, small = fixtures.one_name_module(count=3, length=300)
        lines = listing(self.package("small.dat", small))
        self.assertEqual([entry[1] for entry in lines], [small_name] * 3)

    def test_extract_refuses_a_cursor_group_that_repeats_its_images(self):
        cases = [
            ("one image id repeated", fixtures.cursor_group_module([1] * 300, [(1, 0)])),
            # Distinct ids whose entries share one picture would still make a file far larger
            # than the package.
            ("ids sharing one picture",
             fixtures.cursor_group_module(list(range(1, 301)), [(i, 0) for i in range(1, 301)])),
        ]
        for what, data in cases:
            with self.subTest(what):
                path = self.package("cursor.dat", data)
                result = run_limited("extract", path, self.dir / "out")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("CR0", result.stderr)
                self.assertEqual(self.leftovers(), ["cursor.dat"])

    def test_build_packs_only_the_folders_own_regular_files(self):
        outside = self.dir / "outside.txt"
        outside.write_text("HS1=secret\n", encoding="utf-8")
        elsewhere = self.dir / "elsewhere"
        elsewhere.mkdir()
        (elsewhere / "HS9.bmp").write_bytes(fixtures.bmp24(2, 2))

        def link(folder, name, target):
            (folder / name).unlink(missing_ok=True)
            os.symlink(target, folder / name)

        def pipe(folder, name):
            (folder / name).unlink(missing_ok=True)
            os.mkfifo(folder / name)

        def large(folder, name):
            with open(folder / name, "wb") as f:
                f.truncate(17 << 20)

        cases = [
            ("descriptions linked outside", "goodsinfo.txt",
             lambda f: link(f, "goodsinfo.txt", outside), "outside the folder"),
            ("descriptions linked to the system's", "goodsinfo.txt",
             lambda f: link(f, "goodsinfo.txt", "/etc/passwd"), "outside the folder"),
            ("a picture linked outside", "HS2.bmp",
             lambda f: link(f, "HS2.bmp", elsewhere / "HS9.bmp"), "outside the folder"),
            ("anchors from a pipe", "fit.txt", lambda f: pipe(f, "fit.txt"),
             "not a regular file"),
            ("descriptions of 17 MB", "goodsinfo.txt", lambda f: large(f, "goodsinfo.txt"),
             "cannot read"),
        ]
        for n, (what, name, make, needle) in enumerate(cases):
            with self.subTest(what):
                folder = self.dir / ("catalog%d" % n)
                folder.mkdir()
                fixtures.write_catalog(folder)
                make(folder)
                out = self.dir / "pic.dat"
                result = run("build", out, folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(name, result.stderr)
                self.assertIn(needle, result.stderr)
                self.assertFalse(out.exists())
                check = run("check", folder)
                self.assertEqual(check.returncode, 1, check.stdout)
                self.assertIn("error: %s: " % name, check.stdout)
        # A link to a file of the folder itself is the folder's own file.
        folder = self.dir / "linked-inside"
        folder.mkdir()
        fixtures.write_catalog(folder)
        (folder / "real.bmp").write_bytes(fixtures.bmp24(2, 2))
        os.symlink("real.bmp", folder / "HS2.bmp")
        result = run("build", self.dir / "inside.dat", folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("HS2", [entry[1] for entry in listing(self.dir / "inside.dat")])

    def test_names_the_program_would_confuse_are_refused(self):
        kelvin = "HS\u212a1"  # KELVIN SIGN: folds to k, but stays itself in upper case
        cases = [
            ("equal when case-folded", ["HSk1.bmp", kelvin + ".bmp"], "names are compared"),
            # DOTLESS I: upper-cased it is I, case-folded it stays itself.
            ("equal in upper case", ["ix.bmp", "\u0131x.bmp"], "names are compared"),
            ("cursors equal without case", ["cr1.cur", "CR1.cur"], "names are compared"),
            ("read as a number", ["#2.bmp"], "read as a number"),
            ("a device name", ["CON.bmp"], "device name"),
            ("a device name in lower case", ["nul.cur"], "device name"),
            ("a device name with an extension", ["com1.x.bmp"], "device name"),
        ]
        for n, (what, files, needle) in enumerate(cases):
            with self.subTest(what):
                folder = self.dir / ("catalog%d" % n)
                folder.mkdir()
                fixtures.write_catalog(folder)
                for name in files:
                    data = fixtures.cur() if name.endswith(".cur") else fixtures.bmp24(2, 2)
                    (folder / name).write_bytes(data)
                result = run("build", self.dir / "pic.dat", folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(needle, result.stderr)
                self.assertIn(files[-1].rsplit(".", 1)[0], result.stderr)
                check = run("check", folder)
                self.assertEqual(check.returncode, 1, check.stdout)
                self.assertIn(needle, check.stdout)

    def test_extract_leaves_out_names_it_cannot_write_and_carries_on(self):
        bitmaps = [fixtures.bmp24(2, 2)[14:], fixtures.bmp24(3, 3)[14:]]
        names = ["HS1", "hs1", "CON", "nul", "trail. ", "L" * 300, "GL1"]
        data = fixtures.crafted_module([(2, [(name, i % 2) for i, name in enumerate(names)])],
                                       bitmaps)
        path = self.package("names.dat", data)
        result = run("extract", path, self.dir / "out")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(p.name for p in (self.dir / "out").iterdir()),
                         ["GL1.bmp", "HS1.bmp"])
        self.assertEqual(result.stderr.count("left out"), 5, result.stderr)
        for name in ["hs1", "CON", "nul", "trail. ", "L" * 20]:
            self.assertIn("BITMAP " + name, result.stderr)
        # Each written file holds its own picture.
        self.assertEqual((self.dir / "out" / "HS1.bmp").read_bytes()[14:], bitmaps[0])
        self.assertEqual((self.dir / "out" / "GL1.bmp").read_bytes()[14:], bitmaps[0])

    def test_control_characters_in_names_are_printed_escaped(self):
        hostile = "x\x1b]0;owned\x07\x1b[2J\x9b"
        escaped = "x\\x1b]0;owned\\x07\\x1b[2J\\x9b"
        path = self.package("escape.dat", fixtures.crafted_module(
            [(2, [(hostile, 0)])], [fixtures.bmp24(2, 2)[14:]]))
        folder = self.dir / "catalog"
        folder.mkdir()
        fixtures.write_catalog(folder)
        (folder / (hostile + ".bmp")).write_bytes(b"BM damaged")
        outputs = {
            "list": run("list", path).stdout,
            "extract": run("extract", path, self.dir / "out").stderr,
            "check": run("check", folder).stdout,
        }
        for command, output in outputs.items():
            with self.subTest(command):
                self.assertIn(escaped, output)
                self.assertFalse(any(ord(c) < 0x20 and c not in "\t\n" or 0x7f <= ord(c) < 0xa0
                                     for c in output), repr(output))

    def test_extract_takes_a_folder_written_with_a_trailing_slash(self):
        folder = self.dir / "catalog"
        folder.mkdir()
        fixtures.write_catalog(folder)
        self.assertEqual(run("build", self.dir / "pic.dat", folder).returncode, 0)
        (self.dir / "empty").mkdir()
        for target in ("new/", "empty/", "new2//"):
            with self.subTest(target):
                result = subprocess.run([TOOL, "extract", "pic.dat", target], cwd=self.dir,
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue((self.dir / target / "HS1.bmp").is_file())
        self.assertEqual(self.leftovers(), ["catalog", "empty", "new", "new2", "pic.dat"])

    def test_build_puts_in_the_marker_cursor_and_says_what_it_made(self):
        folder = self.dir / "catalog"
        folder.mkdir()
        fixtures.write_catalog(folder)
        (folder / "CR0.cur").unlink()
        (folder / "HS1.bmp").unlink()  # its thumbnail is made from HS1_1
        out = self.dir / "pic.dat"
        result = run("build", out, folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        warnings = result.stderr.splitlines()
        self.assertEqual(len(warnings), 2, result.stderr)
        self.assertIn("HS1: no thumbnail: made from HS1_1.BMP", warnings[0])
        self.assertIn("no CR0.cur: the standard marker cursor", warnings[1])
        entries = listing(out)
        self.assertIn(("GROUP_CURSOR", "CR0", "0", "20"), entries)
        check = run("check", out)
        self.assertNotIn("CR0", check.stdout)
        # The cursor is the sample catalog's: 32 x 32, its hot spot at (11, 2).
        extracted = run("extract", out, self.dir / "back")
        self.assertEqual(extracted.returncode, 0, extracted.stderr)
        cursor = (self.dir / "back" / "CR0.cur").read_bytes()
        self.assertEqual(cursor[6:8], b"\x20\x20")
        self.assertEqual(cursor[10:14], b"\x0b\x00\x02\x00")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main(verbosity=2)
