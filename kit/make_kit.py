#!/usr/bin/env python3
"""Assembles the check kit: a folder holding check.exe, the release, the
stand-in game, the cases with their expectations, README.txt, VERSION and
SHA256SUMS.

    make_kit.py --out DIR --release EXE --check EXE --game EXE --expectation TOOL
                [--sums SUMS --sums-name NAME] [--seed N] [--count N] [--version TEXT]
    make_kit.py --out DIR --release EXE --check EXE --game EXE --cases FILE [--version TEXT]

--sums checks the release against the line for NAME in a SHA256SUMS file
first (dist/SHA256SUMS and x86/tovaldrine.exe for the kit that ships).
VERSION names the release's version, which results.txt repeats: TEXT, or
what tools/build-info.sh --version says of these sources.

The cases are a table with literal expectations, cases of each code page's
own characters (code_pages.py), and a fixed-seed random trial per code page,
whose expectation comes from a reference reading of the rules that shares no
code with the launcher, built on this machine (expected_parameters). A case
for a code page runs only where that is the ANSI code page; the rest run
everywhere. The kit's code-pages folder holds a manifest for each code page,
to be put beside check.exe as check.exe.manifest for a run in it.

--cases FILE assembles a kit of made-up cases instead, FILE's lines as they
stand (the tests of the kit's own verdicts); --expectation, --seed and
--count then have no say.
"""

import argparse
import collections
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys

from code_pages import CODE_PAGES

PREFIX = b"-game tovaldrine "
# CreateProcessA takes at most 32,767 characters with the NUL.
LONGEST_LINE = 32766
# The deep case's release path, in UTF-16 characters: near the 259 that a
# program's path may have, with room for the files the game and the kit write
# beside it.
DEEP_PATH = 240
DEFAULT_SEED = 20240611
DEFAULT_COUNT = 300
# The random lines that begin with the release's quoted path are worked out
# with this one; the kit puts its own there. What follows the path reads the
# same after any path without quotes.
EXPECTATION_PATH = b'"Z:\\kit\\game\\tovaldrine.exe"'


def quoted(data):
    """Bytes as cases.txt holds them (kit/cases.h), to be read by eye: in
    double quotes, a printable ASCII character as itself, the backslash and
    the quote escaped by a backslash, any other byte as \\xNN."""
    out = '"'
    for byte in data:
        if byte in (0x5C, 0x22):
            out += "\\" + chr(byte)
        elif 0x20 <= byte < 0x7F:
            out += chr(byte)
        else:
            out += f"\\x{byte:02x}"
    return out + '"'


# A word of a case line: a quoted value whole, or a run of other characters.
CASE_WORD = re.compile(r'"(?:[^"\\]|\\.)*"|[^\s"]+')


def case_words(line):
    """The words of one line of cases.txt, a quoted value one word, still in
    its quotes: the one reader of the file's lines in Python, as check.exe
    reads them (kit/cases.cpp)."""
    return CASE_WORD.findall(line)


def unquoted(word):
    """A quoted word's bytes."""
    out = bytearray()
    i = 1
    while i < len(word) - 1:
        if word[i] == "\\" and word[i + 1] == "x":
            out.append(int(word[i + 2:i + 4], 16))
            i += 4
        elif word[i] == "\\":
            out.append(ord(word[i + 1]))
            i += 2
        else:
            out.append(ord(word[i]))
            i += 1
    return bytes(out)


class Case:
    """One line of cases.txt (kit/cases.h). Folder and launcher names
    are text, written in UTF-8: the kit makes them through the wide calls, so
    any script goes. Lines and parameters are bytes in the ANSI code page."""

    def __init__(self, name, line, parameters, code_page=None, folder=None, launcher=None,
                 quoted_path=True, from_game=False, random=False, deep=None, exit_code=None,
                 may_refuse=False):
        self.name = name
        self.line = line
        self.parameters = parameters  # after the prefix; None: no game beside the release
        self.code_page = code_page
        self.folder = folder
        self.launcher = launcher
        self.quoted_path = quoted_path
        self.from_game = from_game
        self.random = random
        self.deep = deep
        self.exit_code = exit_code
        self.may_refuse = may_refuse

    def text(self):
        words = ["case", self.name]
        if self.code_page:
            words += ["code-page", str(self.code_page)]
        if self.random:
            words.append("random")
        if self.folder is not None:
            words += ["folder", quoted(self.folder.encode("utf-8"))]
        if self.deep is not None:
            words += ["deep", str(self.deep)]
        if self.launcher is not None:
            words += ["launcher", quoted(self.launcher.encode("utf-8"))]
        if self.parameters is None:
            words.append("without-game")
        if self.from_game:
            words.append("from-game")
        if self.quoted_path:
            words.append("quoted-path")
        if self.exit_code is not None:
            words += ["exit", str(self.exit_code)]
        if self.may_refuse:
            words.append("may-refuse")
        words += ["line", quoted(self.line)]
        if self.parameters is not None:
            words += ["parameters", quoted(PREFIX + self.parameters)]
        return " ".join(words)


def table():
    """The cases with literal expectations. Most lines begin with the release's
    own path in quotes, which only the machine that runs the kit knows."""
    controls = bytes(range(1, 0x21))
    letters = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ"[:len(controls) + 1]
    separated = b"".join(letters[i:i + 1] + controls[i:i + 1] for i in range(len(controls))) + letters[-1:]
    spaced = "Game Folder With Spaces"
    words = b" ".join(b"w%05d" % i for i in range(LONGEST_LINE // 6))
    # The program name is the line's own; the release is started by path. The
    # game's line begins with its full path instead, of 259 characters at most:
    # with a program name of 300, it stays within the limit too.
    program = b'"C:\\Program Files\\Tovaldrine\\' + b"x" * 255 + b'\\tovaldrine.exe"'
    assert len(program) == 300
    long_line = (program + b" " + words)[:LONGEST_LINE].rstrip(b" ")
    # In code page 932 ソ is 0x83 0x5C and 表 0x95 0x5C: names with trail bytes
    # equal to the backslash.
    sofuto_exe = "ソフト.exe"
    double_byte_folder = "ソフト 表"

    def cp932(text):
        return text.encode("cp932")

    return [
        # No arguments: the prefix alone, its trailing space kept.
        Case("no-arguments", b"", b""),
        Case("no-arguments-trailing-whitespace", b" \t ", b""),
        Case("console", b" -console", b" -console"),
        Case("map-quoted", b' +map "x y"', b" +map x y"),
        Case("quotes-inside-argument", b' a"b c"d "x"y', b" ab cd xy"),
        Case("quote-pairs", b' "" a""b "" c ""', b" ab c"),
        Case("lone-quote-last", b' -dev "', b" -dev"),
        Case("open-quote-holds-space", b' -dev " ', b" -dev  "),
        Case("open-quote-runs-to-end", b' +map " x y', b" +map  x y"),
        Case("backslashes", b' "C:\\dir\\" x a\\"b c"', b" C:\\dir\\ x a\\b c"),
        # Every byte from 0x01 to 0x20 separates; 0x21 and 0x7F do not.
        Case("separators", b" " + separated + b" x\x7fy",
             b" " + b" ".join(letters[i:i + 1] for i in range(len(letters))) + b" x\x7fy"),
        Case("exclamation-marks", b" !a b!c !", b" !a b!c !"),
        Case("separators-inside-quotes", b' "a\tb\x01c\x1fd"', b" a\tb\x01c\x1fd"),
        # An unquoted program name ends at its first space; the rest is forwarded.
        # The folder comes from the module path all the same.
        Case("unquoted-path-with-space", spaced.encode() + b"\\tovaldrine.exe -dev",
             b" Folder With Spaces\\tovaldrine.exe -dev",
             folder=spaced, quoted_path=False),
        Case("game-folder-with-spaces", b" -console", b" -console", folder=spaced),
        Case("bare-program-name", b"tovaldrine.exe -console", b" -console", quoted_path=False),
        Case("started-from-own-folder", b" -console", b" -console", from_game=True),
        # No game where the release stands: nothing starts, neither the decoy
        # in the folder it was started from nor the one on the PATH, and the
        # release says why: 2, ERROR_FILE_NOT_FOUND.
        Case("no-game", b" -console", None, exit_code=2),
        Case("no-game-started-from-own-folder", b" -console", None, exit_code=2, from_game=True),
        # Some versions of the shell have been documented to pass no more than
        # about 2,048 characters. Refusing the line is sound; cutting it is not.
        Case("longest-line", long_line, long_line[len(program):], quoted_path=False, may_refuse=True),
        Case("high-bytes", b" " + bytes(range(0x7F, 0xC0)) + b" " + bytes(range(0xC0, 0x100)),
             b" " + bytes(range(0x7F, 0xC0)) + b" " + bytes(range(0xC0, 0x100)), code_page=1252),
        # Folders and names in any script: the release finds its folder and its
        # game whether the ANSI code page spells them or not. In code page 932
        # a path cut byte by byte would end inside ソ or 表.
        Case("launcher-name-trail-5c", b" -console", b" -console", launcher=sofuto_exe),
        Case("game-folder-trail-5c", b" -console", b" -console", folder=double_byte_folder),
        Case("launcher-and-folder-trail-5c", b" -console", b" -console", folder=double_byte_folder,
             launcher=sofuto_exe),
        Case("folder-polish", b" -console", b" -console", folder="Gry Łukasza"),
        Case("folder-cyrillic", b" -console", b" -console", folder="Игры"),
        Case("folder-emoji", b" -console", b" -console", folder="🎮 Games"),
        # No ANSI code page spells this name, nor the release's.
        Case("folder-any-script", b' +map "x y"', b" +map x y", folder="Łukasz Игры ゲーム 🎮",
             launcher="Łódź ゲーム 🎮.exe"),
        Case("no-game-any-script", b" -console", None, exit_code=2, folder="Łukasz Игры ゲーム 🎮"),
        # About 240 characters, most of them two bytes in code page 932: well
        # over the 261 bytes an ANSI path may have, and not in code page 1252.
        Case("deep-double-byte-folder", b" -console", b" -console", folder="ゲームのフォルダ", deep=DEEP_PATH),
        Case("cp932-unquoted-path-with-space", double_byte_folder.encode("cp932") + b"\\tovaldrine.exe -dev",
             b" " + cp932("表") + b"\\tovaldrine.exe -dev", code_page=932, folder=double_byte_folder,
             quoted_path=False),
        # Trail bytes 0x5C and 0x7C (ポ), next to quotes and spaces; half-width
        # katakana are single bytes.
        Case("cp932-double-byte-arguments", cp932(" ソ 表示 ポ \"ソフト 表\" a表\"b ポ\"ソ ｿﾌﾄ 十\\ \"表\""),
             cp932(" ソ 表示 ポ ソフト 表 a表b ポソ ｿﾌﾄ 十\\ 表"), code_page=932),
        Case("cp932-double-byte-only", b" " + cp932("ソフト"), b" " + cp932("ソフト"), code_page=932),
    ]


# Pieces of the random lines, weighted by repetition: separators, quotes and
# backslashes dominate, since they decide where arguments end.
ASCII_PIECES = [b" ", b" ", b"  ", b"\t", b'"', b'"', b'""', b"\\", b'\\"', b'"\\', b"a", b"b", b"xyz",
                b"-console", b"+map", b"%1", b"%", b"^", b"'", b"!", b"\x7f"]


def round_trips(page, pair):
    """Whether these bytes are one character of the code page that comes
    back as the same bytes: only those reach the release as they were sent."""
    try:
        text = pair.decode(page.codec)
        return len(text) == 1 and text.encode(page.codec) == pair
    except UnicodeError:
        return False


def double_byte_characters(page):
    leads = {932: list(range(0x81, 0xA0)) + list(range(0xE0, 0xEB)) + list(range(0xFA, 0xFD))}
    return [bytes([lead, trail])
            for lead in leads.get(page.number, range(0x81, 0xFF))
            for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))
            if round_trips(page, bytes([lead, trail]))]


def single_bytes(page):
    return [byte for byte in range(0x80, 0x100) if round_trips(page, bytes([byte]))]


class Characters:
    """A code page's characters for the random trial, worked out once."""

    def __init__(self, page):
        self.page = page
        self.double = double_byte_characters(page) if page.stepping not in ("single-byte", "utf-8") else []
        # The characters whose trail byte is an ASCII byte, drawn as often as
        # the rest: they are what a byte-wise reading would cut.
        self.ascii_trail = [pair for pair in self.double if pair[1] < 0x80]
        self.single = single_bytes(page) if page.stepping != "utf-8" else []


CHARACTERS = {}


def characters(page):
    if page.number not in CHARACTERS:
        CHARACTERS[page.number] = Characters(page)
    return CHARACTERS[page.number]


def utf8_character(rng):
    """A character of two, three or four bytes in UTF-8, never a surrogate."""
    low, high = rng.choice([(0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFD), (0x10000, 0x10FFFF)])
    return chr(rng.randint(low, high)).encode("utf-8")


def random_piece(rng, page):
    roll = rng.random()
    if roll < 0.1:
        return bytes([rng.randrange(0x01, 0x20)])
    if roll < 0.25:
        if page.number == 1252:
            return bytes([rng.randrange(0x80, 0x100)])
        if page.number == 932:
            # Half-width katakana and the bytes 932 leaves single (0x80, 0xA0,
            # 0xFD-0xFF), or a whole double-byte character.
            singles = list(range(0xA1, 0xE0)) + [0x80, 0xA0, 0xFD, 0xFE, 0xFF]
            own = characters(page)
            trail_5c_7c = [pair for pair in own.double if pair[1] in (0x5C, 0x7C)]
            return rng.choice([bytes([rng.choice(singles)]), rng.choice(own.double),
                               rng.choice(trail_5c_7c)])
        if page.stepping == "utf-8":
            return utf8_character(rng)
        own = characters(page)
        if not own.double:
            return bytes([rng.choice(own.single)])
        choices = [rng.choice(own.double), rng.choice(own.ascii_trail)]
        if own.single:
            choices.append(bytes([rng.choice(own.single)]))
        return rng.choice(choices)
    return rng.choice(ASCII_PIECES)


def random_cases(seed, count, page, expectation):
    """`count` lines of random pieces, each after the quoted path, the path
    and a space, the bare name and a space, or nothing."""
    # 1252's and 932's trials are seeded as they were before the others came.
    key = {1252: "single-byte", 932: "cp932"}.get(page.number, f"cp{page.number}")
    drawn = []
    for k in range(count):
        rng = random.Random(f"{seed}:{key}:{k}")
        quoted_path, head = rng.choice([(True, b" "), (True, b""), (False, b"tovaldrine.exe "), (False, b"")])
        line = head
        for _ in range(rng.randrange(0, 25)):
            line += random_piece(rng, page)
        drawn.append((quoted_path, line))
    lines = [(EXPECTATION_PATH if quoted else b"") + line for quoted, line in drawn]
    run = subprocess.run([expectation, page.stepping],
                         input=b"".join(line.hex().encode() + b"\n" for line in lines),
                         capture_output=True, check=True)
    parameters = [bytes.fromhex(hex_line) for hex_line in run.stdout.decode().split()]
    assert len(parameters) == count and all(p.startswith(PREFIX) for p in parameters)
    return [Case(f"random-{page.number}-{k}", line, expected[len(PREFIX):], code_page=page.number,
                 quoted_path=quoted, random=True)
            for k, ((quoted, line), expected) in enumerate(zip(drawn, parameters))]


def code_page_cases(page):
    """Lines of the code page's own characters, next to quotes and spaces,
    from a folder named in its script; and the same folder in an unquoted
    program path, which the release must read character by character."""
    a, b, c, d, e = (page.encode(word) for word in page.words)
    folder = page.encode(page.folder)
    unquoted = folder + b"\\tovaldrine.exe -dev"
    return [
        Case(f"cp{page.number}-own-characters", b' %s "%s %s" %s"%s"' % (a, b, c, d, e),
             b" %s %s %s %s%s" % (a, b, c, d, e), code_page=page.number, folder=page.folder,
             launcher=page.words[0] + ".exe"),
        Case(f"cp{page.number}-unquoted-path", unquoted, b" " + unquoted.split(b" ", 1)[1],
             code_page=page.number, folder=page.folder, quoted_path=False),
    ]


def refuse_repeated_names(cases):
    """Each case is run, reported and chosen by --case under its name: a name
    given twice would hide one of the two."""
    counts = collections.Counter(case.name for case in cases)
    repeated = [name for name, count in counts.items() if count > 1]
    if repeated:
        sys.exit(f"make_kit: more than one case named {', '.join(repeated)}; "
                 "give each case a name of its own")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def kit_files(folder):
    """The files below the folder, by their paths in it, with /."""
    return [os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
            for top, _, names in os.walk(folder) for name in names]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--release", required=True)
    parser.add_argument("--sums", help="a SHA256SUMS file that lists the release")
    parser.add_argument("--sums-name", help="the release's name in it")
    parser.add_argument("--check", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--expectation")
    parser.add_argument("--cases", help="made-up cases, instead of the kit's own")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--count", type=int, default=DEFAULT_COUNT, help="random lines per code page")
    parser.add_argument("--version", help="the release's version (default: tools/build-info.sh --version)")
    args = parser.parse_args()
    if (args.expectation is None) == (args.cases is None):
        parser.error("one of --expectation (the kit's own cases) and --cases FILE is needed")

    if args.sums:
        listed = dict(reversed(line.split(None, 1)) for line in open(args.sums).read().splitlines() if line)
        listed = {name.lstrip("*"): digest for name, digest in listed.items()}
        if listed.get(args.sums_name) != sha256(args.release):
            sys.exit(f"make_kit: {args.release} is not the {args.sums_name} that {args.sums} lists")

    cases = []
    if args.cases is None:
        cases = table()
        for page in CODE_PAGES:
            cases += code_page_cases(page)
        for page in CODE_PAGES:
            cases += random_cases(args.seed, args.count, page, args.expectation)
        refuse_repeated_names(cases)

    here = os.path.dirname(os.path.abspath(__file__))
    version = args.version
    if version is None:
        build_info = os.path.join(here, "..", "tools", "build-info.sh")
        version = subprocess.run([build_info, "--version"], capture_output=True, text=True,
                                 check=True).stdout.strip()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    shutil.copyfile(args.check, os.path.join(args.out, "check.exe"))
    shutil.copyfile(args.release, os.path.join(args.out, "tovaldrine.exe"))
    shutil.copyfile(args.game, os.path.join(args.out, "hl.exe"))
    # Windows line ends, so that any Notepad shows it as written.
    with open(os.path.join(here, "README.txt")) as source, \
            open(os.path.join(args.out, "README.txt"), "w", newline="\r\n") as out:
        out.write(source.read())
    if args.cases is not None:
        shutil.copyfile(args.cases, os.path.join(args.out, "cases.txt"))
    else:
        with open(os.path.join(args.out, "cases.txt"), "w", newline="\r\n") as out:
            out.write(f"# The launcher's check: {len(cases)} cases; random trial of seed {args.seed}, "
                      f"{args.count} lines per code page. Read by check.exe.\n")
            out.writelines(case.text() + "\n" for case in cases)
    with open(os.path.join(args.out, "VERSION"), "w", newline="\r\n") as out:
        out.write(version + "\n")
    # A manifest for each code page, for check.exe.manifest in a run of it.
    with open(os.path.join(here, "code-page.manifest.in")) as source:
        template = source.read()
    os.makedirs(os.path.join(args.out, "code-pages"))
    for page in CODE_PAGES:
        with open(os.path.join(args.out, "code-pages", f"{page.number}.manifest"), "w", newline="\r\n") as out:
            out.write(template.replace("@ACTIVE_CODE_PAGE@", page.manifest))
    # Every file the kit holds, so that none ships unchecked: the programs
    # first, as check.exe reads them, then the rest by name.
    first = ["tovaldrine.exe", "hl.exe", "check.exe", "cases.txt"]
    names = first + sorted(name for name in kit_files(args.out) if name not in first)
    with open(os.path.join(args.out, "SHA256SUMS"), "w", newline="\n") as out:
        out.writelines(f"{sha256(os.path.join(args.out, name))}  {name}\n" for name in names)


if __name__ == "__main__":
    main()
