#!/usr/bin/env python3
"""make_kit.py's kit against the files and cases written out here: a case
lost from the kit, a file that ships unlisted in SHA256SUMS, or a listed one
whose digest is not its own, fails.

    make_kit_test.py EXPECTED_PARAMETERS
"""

import collections
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
EXPECTATION = None

import make_kit  # noqa: E402

# Every file the kit ships, as SHA256SUMS names them, in its order.
KIT_FILES = [
    "tovaldrine.exe", "hl.exe", "check.exe", "cases.txt", "README.txt", "VERSION",
    "code-pages/1250.manifest", "code-pages/1251.manifest", "code-pages/1252.manifest",
    "code-pages/65001.manifest", "code-pages/932.manifest", "code-pages/936.manifest",
    "code-pages/949.manifest", "code-pages/950.manifest",
]
# The kit's cases by code page (0: every code page): 29 of the table for all;
# high bytes for 1252 and 3 of the table for 932; for each code page 2 of its
# own characters and 300 of the random trial.
CASES = {0: 29, 1252: 303, 932: 305, 1250: 302, 1251: 302, 936: 302, 949: 302, 950: 302, 65001: 302}
RANDOM = {1252: 300, 932: 300, 1250: 300, 1251: 300, 936: 300, 949: 300, 950: 300, 65001: 300}


class MakeKitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.kit = os.path.join(cls.work, "kit")
        programs = {}
        for name in ("release", "check", "game"):
            programs[name] = os.path.join(cls.work, name + ".exe")
            with open(programs[name], "wb") as f:
                f.write(b"MZ " + name.encode())
        subprocess.run([sys.executable, os.path.join(HERE, "make_kit.py"), "--out", cls.kit,
                        "--release", programs["release"], "--check", programs["check"],
                        "--game", programs["game"], "--expectation", EXPECTATION,
                        "--version", "1.2.3-test"], check=True)
        with open(os.path.join(cls.kit, "SHA256SUMS")) as f:
            cls.sums = [line.split("  ", 1) for line in f.read().splitlines()]
        with open(os.path.join(cls.kit, "cases.txt"), "rb") as f:
            cls.cases = [make_kit.case_words(line) for line in f.read().decode().splitlines()
                         if line and not line.startswith("#")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_the_sums_list_every_file_the_kit_ships(self):
        self.assertEqual([name for _, name in self.sums], KIT_FILES)
        shipped = sorted(os.path.relpath(os.path.join(top, name), self.kit).replace(os.sep, "/")
                         for top, _, names in os.walk(self.kit) for name in names)
        self.assertEqual(shipped, sorted(KIT_FILES + ["SHA256SUMS"]))
        for digest, name in self.sums:
            with open(os.path.join(self.kit, name), "rb") as f:
                self.assertEqual(digest, hashlib.sha256(f.read()).hexdigest(), name)

    def test_the_kit_holds_every_case(self):
        self.assertEqual(len(self.cases), 2449)
        names = [words[1] for words in self.cases]
        self.assertEqual(len(set(names)), len(names))

        def page(words):
            return int(words[words.index("code-page") + 1]) if "code-page" in words else 0

        self.assertEqual(dict(collections.Counter(page(words) for words in self.cases)), CASES)
        self.assertEqual(dict(collections.Counter(page(words) for words in self.cases if "random" in words)),
                         RANDOM)
        for name in ("no-arguments", "no-game", "started-from-own-folder", "longest-line",
                     "deep-double-byte-folder", "cp65001-own-characters", "random-950-299"):
            self.assertIn(name, names)

    def test_a_kit_of_made_up_cases(self):
        out = os.path.join(self.work, "made-up")
        cases = os.path.join(self.work, "made-up.txt")
        text = b'case whole quoted-path may-refuse line " x" parameters "-game tovaldrine  x"\n'
        with open(cases, "wb") as f:
            f.write(text)
        programs = [os.path.join(self.work, name + ".exe") for name in ("release", "check", "game")]
        command = [sys.executable, os.path.join(HERE, "make_kit.py"), "--out", out, "--release", programs[0],
                   "--check", programs[1], "--game", programs[2], "--version", "made-up"]
        subprocess.run(command + ["--cases", cases], check=True)
        with open(os.path.join(out, "cases.txt"), "rb") as f:
            self.assertEqual(f.read(), text)
        with open(os.path.join(out, "SHA256SUMS")) as f:
            self.assertEqual([line.split("  ", 1)[1] for line in f.read().splitlines()], KIT_FILES)
        # Its own cases or made-up ones: one of the two, never both or neither.
        for extra in ([], ["--cases", cases, "--expectation", EXPECTATION]):
            with self.subTest(extra=extra):
                done = subprocess.run(command + extra, capture_output=True, text=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn("one of --expectation (the kit's own cases) and --cases FILE is needed", done.stderr)

    def test_a_case_reads_by_eye(self):
        lines = {words[1]: " ".join(words) for words in self.cases}
        for line in [
                'case console quoted-path line " -console" parameters "-game tovaldrine  -console"',
                'case backslashes quoted-path line " \\"C:\\\\dir\\\\\\" x a\\\\\\"b c\\"" '
                'parameters "-game tovaldrine  C:\\\\dir\\\\ x a\\\\b c"',
                'case launcher-name-trail-5c launcher "\\xe3\\x82\\xbd\\xe3\\x83\\x95\\xe3\\x83\\x88.exe" '
                'quoted-path line " -console" parameters "-game tovaldrine  -console"',
                'case no-game without-game quoted-path exit 2 line " -console"']:
            with self.subTest(line=line):
                self.assertEqual(lines[make_kit.case_words(line)[1]], line)

    def test_every_byte_reads_back(self):
        every = bytes(range(256))
        written = make_kit.quoted(every)
        self.assertEqual(written[:8], '"\\x00\\x0')
        self.assertIn(' !\\"#', written)
        self.assertIn("[\\\\]", written)
        self.assertIn("}~\\x7f", written)
        self.assertEqual(make_kit.unquoted(written), every)
        self.assertEqual(make_kit.case_words('case x line "a \\" b\\\\" parameters ""'),
                         ["case", "x", "line", '"a \\" b\\\\"', "parameters", '""'])


if __name__ == "__main__":
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        sys.exit(0)
    EXPECTATION = sys.argv.pop(1)
    unittest.main()
