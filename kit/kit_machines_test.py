#!/usr/bin/env python3
"""kit_machines.py against release folders it must fail: a program of the
other machine in either kit, a file that is no program, a file unlisted,
changed or missing, and a kit missing; and a right one, which passes."""

import contextlib
import hashlib
import io
import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import kit_machines  # noqa: E402


def program(machine):
    """The least of a PE file: its DOS header, the PE signature, a machine."""
    header = bytearray(b"MZ" + b"\0" * 0x3E)
    struct.pack_into("<I", header, 0x3C, 0x40)
    return bytes(header) + b"PE\0\0" + struct.pack("<H", machine) + b"\0" * 18


def write_kit(kit, machine):
    os.makedirs(os.path.join(kit, "code-pages"))
    files = {"tovaldrine.exe": program(machine), "hl.exe": program(machine),
             "check.exe": program(machine), "cases.txt": b"case x line - parameters 2d\r\n",
             "code-pages/932.manifest": b"<assembly/>\r\n"}
    for name, data in files.items():
        with open(os.path.join(kit, name), "wb") as f:
            f.write(data)
    with open(os.path.join(kit, "SHA256SUMS"), "w") as f:
        f.writelines(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in files.items())


class KitMachinesTest(unittest.TestCase):
    def setUp(self):
        self.dist = tempfile.mkdtemp()
        write_kit(os.path.join(self.dist, "check"), 0x014C)
        write_kit(os.path.join(self.dist, "check-x64"), 0x8664)

    def tearDown(self):
        shutil.rmtree(self.dist)

    def judge(self):
        printed = io.StringIO()
        arguments = sys.argv
        sys.argv = ["kit_machines.py", self.dist]
        try:
            with contextlib.redirect_stdout(printed):
                status = kit_machines.main()
        finally:
            sys.argv = arguments
        return status, printed.getvalue().replace(self.dist + os.sep, "")

    def test_right_kits_pass(self):
        self.assertEqual(self.judge(), (0, "the kits' programs are built for their kits' machines, "
                                           "and every file is listed\n"))

    def test_each_fault_fails_with_its_words(self):
        def put(name, data):
            """Puts the file in its kit, listed with its own digest."""
            with open(os.path.join(self.dist, name), "wb") as f:
                f.write(data)
            kit, _, in_kit = name.partition("/")
            sums = os.path.join(self.dist, kit, "SHA256SUMS")
            with open(sums) as f:
                lines = [line for line in f.read().splitlines() if not line.endswith("  " + in_kit)]
            with open(sums, "w") as f:
                f.writelines(line + "\n" for line in lines + [f"{hashlib.sha256(data).hexdigest()}  {in_kit}"])

        def unlisted(name, data):
            with open(os.path.join(self.dist, name), "wb") as f:
                f.write(data)

        faults = [
            (lambda: put("check/check.exe", program(0x8664)),
             "check/check.exe: built for x86-64, not x86 as its kit"),
            (lambda: put("check-x64/tovaldrine.exe", program(0x014C)),
             "check-x64/tovaldrine.exe: built for x86, not x86-64 as its kit"),
            (lambda: put("check-x64/hl.exe", program(0xAA64)),
             "check-x64/hl.exe: built for ARM64, not x86-64 as its kit"),
            (lambda: put("check/hl.exe", b"MZ not a program"),
             "check/hl.exe: built for no PE file, not x86 as its kit"),
            (lambda: unlisted("check/README.txt", b"read me"),
             "check/README.txt: not listed in its SHA256SUMS"),
            (lambda: unlisted("check-x64/cases.txt", b"case y line - parameters 2d\r\n"),
             "check-x64/cases.txt: not the file its SHA256SUMS lists"),
            (lambda: os.remove(os.path.join(self.dist, "check/code-pages/932.manifest")),
             "check/code-pages/932.manifest: listed in its SHA256SUMS, and missing"),
            (lambda: shutil.rmtree(os.path.join(self.dist, "check-x64")),
             "check-x64: no such kit; tools/build-release.sh makes it"),
        ]
        for fault, words in faults:
            with self.subTest(words=words):
                self.tearDown()
                self.setUp()
                fault()
                status, printed = self.judge()
                self.assertEqual((status, printed.splitlines()), (1, [words]))


if __name__ == "__main__":
    unittest.main()
