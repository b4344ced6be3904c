#!/usr/bin/env python3
"""Holds docs/testing.md's table of what each stage needs to ./test.sh's own
declarations (./test.sh --list): the same stages in the same order, each
with the stages it needs and the install groups it names.

    stages.py [ROOT]

Prints one line per difference and exits 1 if there is any."""

import pathlib
import re
import subprocess
import sys

DOC = "docs/testing.md"
TABLE = re.compile(r"<!-- stage-needs -->\n(.*?)<!-- /stage-needs -->", re.S)
LISTED = re.compile(r"^(\S+)(?:  needs: (.*?))?(?:  installs: (.*))?$")


def documented(text):
    """(stage, needs, groups) of each row of the table, each list sorted."""
    table = TABLE.search(text)
    if not table:
        return None
    rows = []
    for line in table.group(1).splitlines()[2:]:
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows.append((cells[0], sorted(cells[1].split()), sorted(cells[2].split())))
    return rows


def declared(listing):
    """The same, from ./test.sh --list."""
    rows = []
    for line in listing.splitlines():
        name, needs, groups = LISTED.match(line).groups()
        rows.append((name, sorted((needs or "").split()), sorted((groups or "").split())))
    return rows


def differences(doc_text, listing):
    rows = documented(doc_text)
    if rows is None:
        return [DOC + ": no table between <!-- stage-needs --> and <!-- /stage-needs -->"]
    want = declared(listing)
    if rows == want:
        return []
    return ["%s: %s, where ./test.sh --list has %s" % (DOC, got, wanted)
            for got, wanted in zip(rows + [None] * len(want), want + [None] * len(rows))
            if got != wanted]


def main(argv):
    if argv == ["--help"]:
        print(__doc__.strip())
        return 0
    root = pathlib.Path(argv[0] if argv else pathlib.Path(__file__).resolve().parent.parent.parent)
    listing = subprocess.run([str(root / "test.sh"), "--list"], capture_output=True, text=True, check=True).stdout
    problems = differences((root / DOC).read_text(encoding="utf-8"), listing)
    for problem in problems:
        print("stages: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
