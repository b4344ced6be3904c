"""Reads a check kit's results.txt (check.cpp writes it): the one reader of
its format, for judge.py and the CI's table (.ci/results_table.py).

The head is a line a key: the kit's checksum, version, windows, ansi code
page, code page manifest (when one stands beside check.exe), release
signature, kit folder, download mark. Then the failures ("FAIL ..."), the
notes ("note: ..."), at most one "skipped: Windows gave N, not M: why" for a
run meant for a code page that Windows did not give, a "likely reason: ..."
line, the "question \\\\?\\ start: ..." and "figure start-up: ..." lines apart
from the cases, and last the counts "N passed, N failed, N skipped".
"""

import re

HEAD_KEYS = ["tovaldrine check kit", "version", "windows", "ansi code page", "code page manifest",
             "release signature", "kit folder", "download mark"]
COUNTS = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")
QUESTION = "question \\\\?\\ start: "
NOT_GIVEN = re.compile(r"^skipped: Windows gave (\d+), not (\d+): ")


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
        counts = COUNTS.match(lines[-1]) if lines else None
        # None when the kit did not finish.
        self.counts = tuple(int(n) for n in counts.groups()) if counts else None

    def line(self, key):
        """The head line of that key, whole, or None."""
        return f"{key} {self.head[key]}" if key in self.head else None

    def code_page(self):
        value = self.head.get("ansi code page", "")
        return int(value) if value.isdigit() else None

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
