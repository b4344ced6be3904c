#!/usr/bin/env python3
"""Reads a check kit's results.txt and summary.md (check.cpp writes them):
the one reader of their format, for judge_runs.py, kit_verdicts.sh, the stages
and the CI's table (.ci/results_table.py).

    results.py RESULTS [--summary SUMMARY] [--counts=COUNTS] [--line=LINE]...
               [--match=PATTERN]... [--absent=PATTERN]... [--failures]

holds a results.txt to ending with the line COUNTS, to having each LINE
whole, a line matching each PATTERN (a Python regular expression, matched
from the line's start) and none matching each --absent PATTERN, and SUMMARY,
its summary.md, to being headed by the same counts; prints a line a problem,
exits 1 on any. --failures prints its FAIL lines, in order.

The head is a line a key: the kit's checksum, version, windows, ansi code
page, code page manifest (when one stands beside check.exe), release
signature, kit folder, download mark. Then the failures ("FAIL ..."), the
notes ("note: ..."), at most one "skipped: Windows gave N, not M: why" for a
run meant for a code page that Windows did not give, a "likely reason: ..."
line, the "question \\\\?\\ start: ..." and "figure start-up: ..." lines apart
from the cases, and last the counts "N passed, N failed, N skipped".
"""

import argparse
import re
import sys

HEAD_KEYS = ["tovaldrine check kit", "version", "windows", "ansi code page", "code page manifest",
             "release signature", "kit folder", "download mark"]
COUNTS = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")
QUESTION = "question \\\\?\\ start: "
NOT_GIVEN = re.compile(r"^skipped: Windows gave (\d+), not (\d+): ")
# summary.md's first line: this, then the counts line of results.txt.
SUMMARY_HEADING = "### Check kit: "


class Results:
    def __init__(self, lines):
        self.lines = lines
        self.head = {}
        for line in lines:
            key = next((key for key in HEAD_KEYS if line.startswith(key + " ")), None)
            if key and key not in self.head:
                self.head[key] = line[len(key) + 1:]
        self.failures = [line for line in lines if line.startswith("FAIL")]
        self.notes = [line for line in lines if line.startswith("note")]
        self.not_given = next((line for line in lines if NOT_GIVEN.match(line)), None)
        # Apart from the cases: what became of the release started by its
        # \\?\ path, and the start-up figure; None when the run has none.
        self.question = next((line for line in lines if line.startswith(QUESTION)), None)
        self.figure = next((line for line in lines if line.startswith("figure start-up: ")), None)
        # Why games never came, where the kit can tell (a zone question on a
        # network path); None when it cannot.
        self.reason = next((line for line in lines if line.startswith("likely reason: ")), None)
        counts = COUNTS.match(lines[-1]) if lines else None
        # None when the kit did not finish.
        self.counts = tuple(int(n) for n in counts.groups()) if counts else None

    def line(self, key):
        """The head line of that key, whole, or None."""
        return f"{key} {self.head[key]}" if key in self.head else None

    def code_page(self):
        value = self.head.get("ansi code page", "")
        return int(value) if value.isdigit() else None

    def summary_problem(self, heading):
        """What is wrong with summary.md, given its first line (None when
        there is no summary.md), or None: it must be headed by the counts."""
        expected = SUMMARY_HEADING + (self.lines[-1] if self.lines else "")
        if heading == expected:
            return None
        came = "there is none" if heading is None else f"it begins \"{heading}\""
        return f"summary.md does not begin \"{expected}\": {came}"

    def given(self):
        """The code page Windows gave a run meant for another, or None."""
        return int(NOT_GIVEN.match(self.not_given).group(1)) if self.not_given else None


def read(path):
    """The results in that file; None when there is none."""
    try:
        with open(path, "rb") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    return Results(text.decode("utf-8", "replace").replace("\r", "").splitlines())


def summary_heading(path):
    """summary.md's first line, as it stands (a carriage return kept, since
    the kit writes the file with line feeds alone); None when there is none."""
    try:
        with open(path, "rb") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    return text.decode("utf-8", "replace").split("\n", 1)[0]


def problems(found, summary, lines=(), matches=(), absent=(), counts=None):
    """What a results.txt (found, from read) lacks of what is expected, and
    what is wrong with its summary.md's heading (summary: its first line, or
    None; False: not checked)."""
    if found is None:
        return ["no results.txt"]
    out = []
    last = found.lines[-1] if found.lines else ""
    if counts is not None and last != counts:
        out.append(f"results.txt ends with \"{last}\", not the counts \"{counts}\"")
    out += [f"results.txt lacks: {line}" for line in lines if line not in found.lines]
    out += [f"results.txt has no line matching {pattern}" for pattern in matches
            if not any(re.match(pattern, line) for line in found.lines)]
    out += [f"results.txt has a line matching {pattern}" for pattern in absent
            if any(re.match(pattern, line) for line in found.lines)]
    if summary is not False:
        problem = found.summary_problem(summary)
        if problem:
            out.append(problem)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results")
    parser.add_argument("--summary")
    parser.add_argument("--counts")
    parser.add_argument("--line", action="append", default=[])
    parser.add_argument("--match", action="append", default=[])
    parser.add_argument("--absent", action="append", default=[])
    parser.add_argument("--failures", action="store_true")
    args = parser.parse_args()
    found = read(args.results)
    summary = summary_heading(args.summary) if args.summary else False
    said = problems(found, summary, args.line, args.match, args.absent, args.counts)
    for line in found.failures if args.failures and found is not None else ():
        print(line)
    for problem in said:
        print(problem)
    return 1 if said else 0


def shown(text):
    """A path as results.txt shows it: backslashes doubled, bytes outside
    printable ASCII as \\xNN of its UTF-8."""
    out = ""
    for byte in text.encode("utf-8"):
        if byte == 0x5C:
            out += "\\\\"
        elif 0x20 <= byte < 0x7F:
            out += chr(byte)
        else:
            out += f"\\x{byte:02x}"
    return out


if __name__ == "__main__":
    sys.exit(main())
