#!/usr/bin/env python3
"""Says whether the release's check kits are what they claim: every program
in dist/check/ built for x86 and every one in dist/check-x64/ for x86-64, as
their headers' machine fields say, and every file of each kit listed in its
SHA256SUMS with its own digest.

    kit_machines.py DIST
"""

import hashlib
import os
import struct
import sys

# The kit's folder in dist/ and the machine (IMAGE_FILE_MACHINE_*) its
# programs are built for.
KITS = {"check": 0x014C, "check-x64": 0x8664}
MACHINE_NAMES = {0x014C: "x86", 0x8664: "x86-64", 0xAA64: "ARM64"}


def machine(path):
    """The machine field of a PE file's header; None when it is no PE file."""
    with open(path, "rb") as f:
        data = f.read(4096)
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 6 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, pe + 4)[0]


def named(number):
    return "no PE file" if number is None else MACHINE_NAMES.get(number, f"machine 0x{number:04x}")


def kit_problems(kit, wanted):
    """What is wrong with one kit; nothing when it is right."""
    if not os.path.isdir(kit):
        return [f"{kit}: no such kit; tools/build-release.sh makes it"]
    problems = []
    files = sorted(os.path.relpath(os.path.join(top, name), kit).replace(os.sep, "/")
                   for top, _, names in os.walk(kit) for name in names)
    programs = [name for name in files if name.lower().endswith(".exe")]
    if not programs:
        problems.append(f"{kit}: no program in it")
    for name in programs:
        found = machine(os.path.join(kit, name))
        if found != wanted:
            problems.append(f"{kit}/{name}: built for {named(found)}, not {named(wanted)} as its kit")
    sums_path = os.path.join(kit, "SHA256SUMS")
    listed = {}
    if os.path.exists(sums_path):
        with open(sums_path) as f:
            for line in f.read().splitlines():
                if line.strip():
                    digest, _, name = line.partition("  ")
                    listed[name] = digest
    for name in files:
        if name == "SHA256SUMS":
            continue
        if name not in listed:
            problems.append(f"{kit}/{name}: not listed in its SHA256SUMS")
            continue
        with open(os.path.join(kit, name), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != listed[name]:
                problems.append(f"{kit}/{name}: not the file its SHA256SUMS lists")
    for name in sorted(set(listed) - set(files)):
        problems.append(f"{kit}/{name}: listed in its SHA256SUMS, and missing")
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: kit_machines.py DIST", file=sys.stderr)
        return 2
    problems = []
    for folder, wanted in KITS.items():
        problems += kit_problems(os.path.join(sys.argv[1], folder), wanted)
    for problem in problems:
        print(problem)
    if not problems:
        print("the kits' programs are built for their kits' machines, and every file is listed")
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        sys.exit(0)
    sys.exit(main())
