#!/usr/bin/env python3
"""Holds every restatement of the launcher's exit codes and of the Windows
calls the release imports to their one home: base/exit_codes.h and
platform/imports.txt.

    contract.py [--write] [ROOT]

Written from them, between their marks:
  README.md               the exit-code table   <!-- exit-codes --> ... <!-- /exit-codes -->
  kit/README.txt          the same, plain text  from its heading to the first blank line
                                                (or past the note under the table)
  run.sh                  exit_meaning's cases  # exit-codes ... # /exit-codes
  docs/release.md         the imports           <!-- imports --> ... <!-- /imports -->
Checked against them:
  fuzz/fuzz_launcher.cpp  its written-out codes, each named after its constant
  bench/floor.c           the ERROR_ names it returns, those the header names

Without --write, prints one line per file that differs, and what differs, and
exits 1 if any does. With --write, rewrites the written parts; the checked
ones it can only report."""

import difflib
import pathlib
import re
import sys
import textwrap

HEADER = "base/exit_codes.h"
IMPORTS = "platform/imports.txt"
FUZZER = "fuzz/fuzz_launcher.cpp"
FLOOR = "bench/floor.c"
TEXT_HEADING = "What the release's exit code means"
# Where mingw-w64 keeps the header that gives Windows' error codes their values.
WINERROR_PLACES = ["/usr/share/mingw-w64/include/winerror.h", "/usr/i686-w64-mingw32/include/winerror.h"]

CONSTANT = re.compile(r"^constexpr unsigned (k\w+) = (\w+);[ \t]*(?://[ \t]*(.*))?$", re.M)
TABLE = re.compile(r"kExitCodeTable\[\]\s*=\s*\{(.*?)\n\};", re.S)
ROW = re.compile(r'\{\s*(\w+),\s*(\w+),\s*((?:"[^"\\]*"\s*)+)\}')
LITERAL = re.compile(r'"([^"\\]*)"')
NOTE = re.compile(r"kExitCodeNote\[\]\s*=\s*((?:\"[^\"\\\\]*\"\s*)+);")
# A code the oracle writes out, named after the header's constant it stands for.
ORACLE_CONSTANT = re.compile(r"^\s*constexpr unsigned \w+ = (\d+);\s*//\s*(k\w+ExitCode)\b", re.M)
ERROR_NAME = re.compile(r"\bERROR_[A-Z_]+\b")


class ContractError(Exception):
    pass


class ExitCodes:
    """The header, read: its own codes {name: (value, comment)} and its table's
    rows [(first, last, meaning)]."""

    def __init__(self, text):
        constants = {name: (int(value, 0), comment or "") for name, value, comment in CONSTANT.findall(text)}
        self.own = {name: c for name, c in constants.items() if name.endswith("ExitCode")}
        if not self.own:
            raise ContractError("%s: no `constexpr unsigned kXxxExitCode = N;` line" % HEADER)
        table = TABLE.search(text)
        if not table:
            raise ContractError("%s: no kExitCodeTable" % HEADER)

        def number(token):
            if token in constants:
                return constants[token][0]
            try:
                return int(token, 0)
            except ValueError:
                raise ContractError("%s: %s in the table is neither a number nor a constant" % (HEADER, token))

        self.rows = [(number(first), number(last), "".join(LITERAL.findall(meaning)))
                     for first, last, meaning in ROW.findall(table.group(1))]
        if not self.rows:
            raise ContractError("%s: kExitCodeTable has no rows it can read" % HEADER)
        note = NOTE.search(text)
        self.note = "".join(LITERAL.findall(note.group(1))) if note else None
        singles = {first for first, last, _ in self.rows if first == last}
        for name, (value, _) in sorted(self.own.items()):
            if value not in singles:
                raise ContractError("%s: %s (%d) has no row of its own in kExitCodeTable" % (HEADER, name, value))

    def windows_names(self):
        """{ERROR_NAME: value} as the own codes' comments name them."""
        names = {}
        for value, comment in self.own.values():
            match = re.match(r"(ERROR_[A-Z_]+)\b", comment)
            if match:
                names[match.group(1)] = value
        return names


def code_column(first, last):
    if first == last:
        return str(first)
    return "other" if last == 0xFFFFFFFF else "other, up to %d" % last


def plain(meaning):
    return meaning.replace("`", "")


def markdown_table(codes):
    lines = ["| code | meaning |", "|---|---|"]
    lines += ["| %s | %s |" % (code_column(first, last), meaning.replace("|", "\\|"))
              for first, last, meaning in codes.rows]
    if codes.note:
        lines += [""] + textwrap.wrap(codes.note, 78)
    return lines


def text_table(codes):
    lines = [TEXT_HEADING, "-" * len(TEXT_HEADING)]
    width = max(len(code_column(first, last)) for first, last, _ in codes.rows)
    for first, last, meaning in codes.rows:
        lead = "  %-*s  " % (width, code_column(first, last))
        lines += textwrap.wrap(plain(meaning), 78, initial_indent=lead, subsequent_indent=" " * len(lead))
    if codes.note:
        lines += [""] + textwrap.wrap(plain(codes.note), 78)
    return lines


def shell_string(text):
    return '"%s"' % re.sub(r'(["$`\\])', r"\\\1", text)


def shell_cases(codes):
    lines = ["  case $code in"]
    for first, last, meaning in codes.rows:
        if first == last:
            lines.append("    %d) meanings=(%s) ;;" % (first, shell_string(plain(meaning))))
    lines.append("    *)")
    for first, last, meaning in codes.rows:
        if first != last:
            test = '[ "$code" -ge %d ]' % first
            if last != 0xFFFFFFFF:
                test += ' && [ "$code" -le %d ]' % last
            lines.append("      if %s; then meanings+=(%s); fi" % (test, shell_string(plain(meaning))))
    lines += ["      ;;", "  esac"]
    return lines


def imports_table(text):
    calls = {}
    for line in text.splitlines():
        if line.strip() and not line.startswith("#"):
            fields = line.split()
            if len(fields) != 2:
                raise ContractError("%s: %r is not one DLL and one call" % (IMPORTS, line))
            calls.setdefault(fields[0].lower(), []).append(fields[1])
    if not calls:
        raise ContractError("%s: no calls listed" % IMPORTS)
    lines = ["| DLL | calls |", "|---|---|"]
    lines += ["| `%s` | %s |" % (dll, ", ".join("`%s`" % c for c in names)) for dll, names in calls.items()]
    return lines


def between(lines, start, end, note=None):
    """The indices of the first line holding `start` and of the next holding
    `end`; `end` None: the next blank line, or, where the paragraph after it
    begins as `note` does, the blank line after that paragraph."""
    for i, line in enumerate(lines):
        if line.strip() != start:
            continue
        for j in range(i + 1, len(lines)):
            if end is not None:
                if lines[j].strip() == end:
                    return i, j
            elif lines[j].strip() == "":
                if note and j + 1 < len(lines) and lines[j + 1].startswith(note[:20]):
                    j += 1
                    while j < len(lines) and lines[j].strip():
                        j += 1
                return i, j
        raise ContractError("no %s after %s" % ("blank line" if end is None else end, start))
    raise ContractError("no %s" % start)


# What each written file holds between which marks, and whether the start mark
# is part of what is written (the plain-text heading is).
def written_parts(root):
    header = (root / HEADER).read_text(encoding="utf-8")
    codes = ExitCodes(header)
    imports = imports_table((root / IMPORTS).read_text(encoding="utf-8"))
    return [
        ("README.md", "<!-- exit-codes -->", "<!-- /exit-codes -->", markdown_table(codes), HEADER),
        ("kit/README.txt", TEXT_HEADING, None, text_table(codes)[1:], HEADER),
        ("run.sh", "# exit-codes: base/exit_codes.h's table, written by tests/docs/contract.py --write",
         "# /exit-codes", shell_cases(codes), HEADER),
        ("docs/release.md", "<!-- imports -->", "<!-- /imports -->", imports, IMPORTS),
    ], codes


def check_oracles(root, codes, winerror_places):
    problems = []
    own = {name: value for name, (value, _) in codes.own.items()}
    fuzzer = (root / FUZZER).read_text(encoding="utf-8")
    written = {}
    for value, name in ORACLE_CONSTANT.findall(fuzzer):
        written[name] = int(value)
        if name not in own:
            problems.append("%s: writes out %s, which %s does not define" % (FUZZER, name, HEADER))
        elif own[name] != int(value):
            problems.append("%s: %s is %s there, %d in %s" % (FUZZER, name, value, own[name], HEADER))
    for name in sorted(set(own) - set(written)):
        problems.append("%s: does not write out %s (%d) of %s" % (FUZZER, name, own[name], HEADER))

    named = codes.windows_names()
    floor = set(ERROR_NAME.findall((root / FLOOR).read_text(encoding="utf-8")))
    for name in sorted(floor - set(named)):
        problems.append("%s: returns %s, which is none of %s's codes" % (FLOOR, name, HEADER))
    for name in sorted(set(named) - floor):
        problems.append("%s: never returns %s (%d), one of %s's codes" % (FLOOR, name, named[name], HEADER))

    # The header's own word for which Windows error each code is.
    for place in winerror_places:
        if pathlib.Path(place).exists():
            winerror = pathlib.Path(place).read_text(encoding="utf-8", errors="replace")
            for name, value in sorted(named.items()):
                match = re.search(r"#define %s\s+(?:__MSABI_LONG\()?(\d+)" % name, winerror)
                if match and int(match.group(1)) != value:
                    problems.append("%s: names %d %s, which Windows gives as %s" % (HEADER, value, name, match.group(1)))
            break
    return problems


def run(root, write=False, winerror_places=WINERROR_PLACES):
    """Returns (problems, files rewritten)."""
    root = pathlib.Path(root)
    try:
        parts, codes = written_parts(root)
    except ContractError as error:
        return [str(error)], []
    problems, rewritten = [], []
    for name, start, end, expected, source in parts:
        path = root / name
        text = path.read_text(encoding="utf-8")
        lines = text.split("\n")
        try:
            first, last = between(lines, start, end, codes.note)
        except ContractError as error:
            problems.append("%s: %s" % (name, error))
            continue
        actual = lines[first + 1:last]
        if actual == expected:
            continue
        if write:
            path.write_text("\n".join(lines[:first + 1] + expected + lines[last:]), encoding="utf-8")
            rewritten.append(name)
            continue
        diff = difflib.unified_diff(actual, expected, "%s (now)" % name, "%s (from %s)" % (name, source),
                                    lineterm="", n=0)
        problems.append("%s: differs from %s; tests/docs/contract.py --write rewrites it:\n  %s" %
                        (name, source, "\n  ".join(list(diff)[2:])))
    return problems + check_oracles(root, codes, winerror_places), rewritten


def main(argv):
    if argv == ["--help"]:
        print(__doc__.strip())
        return 0
    write = "--write" in argv
    rest = [a for a in argv if a != "--write"]
    root = rest[0] if rest else pathlib.Path(__file__).resolve().parent.parent.parent
    problems, rewritten = run(root, write)
    for name in rewritten:
        print("rewrote " + name)
    for problem in problems:
        print("contract: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
