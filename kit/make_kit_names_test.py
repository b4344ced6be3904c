"""make_kit.py's refusal of a case name given twice, through its command
line: the kit is not made, and the message names the case; the kit as it
stands is made, with every name once."""

import os
import pathlib
import shutil
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_kit  # noqa: E402

TABLE = make_kit.table


class RepeatedNames(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder, True)
        for name in ("release.exe", "check.exe", "hl.exe"):
            (self.folder / name).write_bytes(b"MZ")
        self.out = self.folder / "kit"

    def assemble(self, table):
        # No random lines, so true serves as the expectation.
        argv = ["make_kit.py", "--out", str(self.out), "--release", str(self.folder / "release.exe"),
                "--check", str(self.folder / "check.exe"), "--game", str(self.folder / "hl.exe"),
                "--expectation", "true", "--count", "0", "--version", "test"]
        with mock.patch.object(sys, "argv", argv), mock.patch.object(make_kit, "table", table):
            make_kit.main()

    def test_refused(self):
        cases = [
            ("a table case copied", make_kit.Case("map-quoted", b' +map "x y"', b" +map x y"), "map-quoted"),
            ("a code page's case name in the table", make_kit.Case("cp932-own-characters", b"", b""),
             "cp932-own-characters"),
        ]
        for label, extra, name in cases:
            with self.subTest(label):
                with self.assertRaises(SystemExit) as raised:
                    self.assemble(lambda: TABLE() + [extra])
                self.assertEqual(str(raised.exception),
                                 f"make_kit: more than one case named {name}; give each case a name of its own")
                self.assertFalse(self.out.exists())

    def test_the_kit_as_it_stands(self):
        self.assemble(TABLE)
        lines = (self.out / "cases.txt").read_text().splitlines()
        names = [line.split()[1] for line in lines if line.startswith("case ")]
        self.assertIn("map-quoted", names)
        self.assertIn("cp932-own-characters", names)
        self.assertEqual(len(names), len(set(names)))


if __name__ == "__main__":
    unittest.main()
