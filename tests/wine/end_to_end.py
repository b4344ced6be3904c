#!/usr/bin/env python3
"""The launcher end to end under 64-bit Wine: the real executable started with
exact command lines, the real shell starting the stand-in game, and what the
game received compared with what it should have.

Run through end_to_end.sh, which makes the Wine prefix and removes it after:

    tests/wine/end_to_end.sh                      # every case
    tests/wine/end_to_end.sh --case NAME ...      # only these cases
    tests/wine/end_to_end.sh --seed N --case random-cp932-17

Two runs of the starter, one per code page: Wine takes the ANSI code page from
the locale, 1252 under C.UTF-8 and 932 under ja_JP.UTF-8. Each run holds the
table of cases for its code page and a random trial whose expectation comes
from the launcher's own sources on the host (expected_parameters).
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from typing import Optional

PARAMETER_PREFIX = b"-game tovaldrine "
# Wine's shell starts a program it found by its bare name with the name quoted
# and one space before the parameters; now and then (about one start in a few
# hundred here) it names the program by the full path it found instead.
GAME_COMMAND_PREFIX = b'"hl.exe" '
# CreateProcessA takes at most 32,767 characters with the NUL.
LONGEST_LINE = 32766
RECORD = "hl-received.txt"
DEFAULT_SEED = 20240611
DEFAULT_COUNT = 300
# Each run takes well under a minute; on a launcher that starts no game every
# case waits out its wait, and the run is cut short here instead, so that
# both runs end within CTest's timeout.
STARTER_TIMEOUT_S = 120
# Wine now and then fails to start a process (CreateProcessA answers
# ERROR_INTERNAL_ERROR, about once in ten thousand starts). A case that started
# no game runs once more, when there are this few of them; more is no accident.
MOST_RUN_AGAIN = 5


@dataclass(frozen=True)
class CodePage:
    name: str  # as expected_parameters and the case names spell it
    locale: str
    acp: int
    codec: str


SINGLE_BYTE = CodePage("single-byte", "C.UTF-8", 1252, "cp1252")
CP932 = CodePage("cp932", "ja_JP.UTF-8", 932, "cp932")


@dataclass
class Case:
    name: str
    launcher: str  # Linux path of the launcher copy to start
    directory: str  # Linux path of the folder it is started from
    line: bytes
    # The parameters the game must receive; None: no game may start.
    parameters: Optional[bytes]
    watch: Optional[str] = None  # where the record is awaited; the launcher's folder by default
    wait_ms: int = 3000
    random_seed: Optional[int] = None

    def folder(self):
        return os.path.dirname(self.launcher)


@dataclass
class Result:
    fields: dict  # the starter's key-value pairs
    text: str  # the same, as the starter wrote them


class Layout:
    """The folders of one run: game folders holding the launcher and the stand-in
    game, one holding the launcher alone, and the folder the launchers are
    started from, elsewhere. A decoy game waits there: the shell looks in the
    program's folder first, so only a launcher that stayed where it was started,
    beside no game of its own, would start it."""

    def __init__(self, root, launcher, game):
        self.root = root
        self.game = self._folder("game", {"tovaldrine.exe": launcher, "ソフト.exe": launcher, "hl.exe": game})
        self.spaced = self._folder("Game Folder With Spaces", {"tovaldrine.exe": launcher, "hl.exe": game})
        # 表 is 0x95 0x5C in code page 932: the folder's name ends in a trail byte
        # that equals the backslash.
        self.double_byte = self._folder("ソフト 表", {"tovaldrine.exe": launcher, "hl.exe": game})
        self.no_game = self._folder("no game", {"tovaldrine.exe": launcher})
        self.elsewhere = self._folder("elsewhere", {"hl.exe": game})

    def _folder(self, name, files):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        for file_name, source in files.items():
            shutil.copy(source, os.path.join(path, file_name))
        return path

    def folders(self):
        return [self.game, self.spaced, self.double_byte, self.no_game, self.elsewhere]


def windows_path(path, code_page):
    """A Linux path as Windows programs see it (Z: is /), in the code page's bytes."""
    return ("Z:" + path.replace("/", "\\")).encode(code_page.codec)


def quoted(path, code_page):
    return b'"' + windows_path(path, code_page) + b'"'


def table(layout, code_page):
    """The cases with literal expectations; most start from elsewhere."""
    game = os.path.join(layout.game, "tovaldrine.exe")
    program = quoted(game, code_page)
    elsewhere = layout.elsewhere

    def case(name, line, forwarded, launcher=game, **more):
        return Case(name, launcher, more.pop("directory", elsewhere), line,
                    None if forwarded is None else PARAMETER_PREFIX + forwarded, **more)

    if code_page is CP932:
        sofuto = "ソフト".encode("cp932")
        hyou = "表".encode("cp932")
        double_byte = os.path.join(layout.double_byte, "tovaldrine.exe")
        unquoted = windows_path(double_byte, code_page)
        return [
            case("cp932-console", program + b" -console", b" -console"),
            # ソ is 0x83 0x5C: cut byte by byte, the folder would end inside it.
            case("cp932-launcher-name-trail-5c",
                 quoted(os.path.join(layout.game, "ソフト.exe"), code_page) + b" -console", b" -console",
                 launcher=os.path.join(layout.game, "ソフト.exe")),
            case("cp932-game-folder-trail-5c", quoted(double_byte, code_page) + b" -console", b" -console",
                 launcher=double_byte),
            case("cp932-unquoted-path-with-space", unquoted + b" -dev",
                 b" " + hyou + b"\\tovaldrine.exe -dev", launcher=double_byte),
            # Trail bytes 0x5C and 0x7C (ポ), next to quotes and spaces; half-width
            # katakana are single bytes.
            case("cp932-double-byte-arguments",
                 program + " ソ 表示 ポ \"ソフト 表\" a表\"b ポ\"ソ ｿﾌﾄ 十\\ \"表\"".encode("cp932"),
                 " ソ 表示 ポ ソフト 表 a表b ポソ ｿﾌﾄ 十\\ 表".encode("cp932")),
            case("cp932-double-byte-only", program + b" " + sofuto, b" " + sofuto),
        ]

    controls = bytes(range(1, 0x21))
    letters = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ"[:len(controls) + 1]
    separated = b"".join(letters[i:i + 1] + controls[i:i + 1] for i in range(len(controls))) + letters[-1:]
    spaced = os.path.join(layout.spaced, "tovaldrine.exe")
    spaced_unquoted = windows_path(spaced, code_page)
    words = b" ".join(b"w%05d" % i for i in range(LONGEST_LINE // 6))
    long_line = (program + b" " + words)[:LONGEST_LINE].rstrip(b" ")
    return [
        # No arguments: the prefix alone, its trailing space kept.
        case("no-arguments", program, b""),
        case("no-arguments-trailing-whitespace", program + b" \t ", b""),
        case("console", program + b" -console", b" -console"),
        case("map-quoted", program + b' +map "x y"', b" +map x y"),
        case("quotes-inside-argument", program + b' a"b c"d "x"y', b" ab cd xy"),
        case("quote-pairs", program + b' "" a""b "" c ""', b" ab c"),
        case("lone-quote-last", program + b' -dev "', b" -dev"),
        case("open-quote-holds-space", program + b' -dev " ', b" -dev  "),
        case("open-quote-runs-to-end", program + b' +map " x y', b" +map  x y"),
        case("backslashes", program + b' "C:\\dir\\" x a\\"b c"', b" C:\\dir\\ x a\\b c"),
        # Every byte from 0x01 to 0x20 separates; 0x7F does not.
        case("separators", program + b" " + separated + b" x\x7fy",
             b" " + b" ".join(letters[i:i + 1] for i in range(len(letters))) + b" x\x7fy"),
        case("separators-inside-quotes", program + b' "a\tb\x01c\x1fd"', b" a\tb\x01c\x1fd"),
        case("high-bytes", program + b" " + bytes(range(0x7F, 0xC0)) + b" " + bytes(range(0xC0, 0x100)),
             b" " + bytes(range(0x7F, 0xC0)) + b" " + bytes(range(0xC0, 0x100))),
        # Only Z:\...\Game is the program name; the folder comes from the module path.
        case("unquoted-path-with-space", spaced_unquoted + b" -dev",
             b" " + spaced_unquoted.split(b" ", 1)[1] + b" -dev", launcher=spaced),
        case("game-folder-with-spaces", quoted(spaced, code_page) + b" -console", b" -console", launcher=spaced),
        case("bare-program-name", b"tovaldrine.exe -console", b" -console"),
        case("started-from-own-folder", program + b" -console", b" -console", directory=layout.game),
        # No game where the launcher stands: it still ends with 0, at once, and
        # the decoy in the folder it was started from is not started either.
        case("no-game", quoted(os.path.join(layout.no_game, "tovaldrine.exe"), code_page) + b" -console",
             None, launcher=os.path.join(layout.no_game, "tovaldrine.exe"), watch=elsewhere, wait_ms=1500),
        case("longest-line", long_line, long_line[len(program):]),
    ]


# Pieces of the random lines, weighted by repetition: separators, quotes and
# backslashes dominate, since they decide where arguments end.
ASCII_PIECES = [b" ", b" ", b"  ", b"\t", b'"', b'"', b'""', b"\\", b'\\"', b'"\\', b"a", b"b", b"xyz",
                b"-console", b"+map", b"%1", b"%", b"^", b"'", b"\x7f"]


def double_byte_characters():
    """The code page 932 characters that survive the trip through Unicode and
    back: only those reach the launcher as they were sent."""
    chosen = []
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xEB)) + list(range(0xFA, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            pair = bytes([lead, trail])
            try:
                if pair.decode("cp932").encode("cp932") == pair:
                    chosen.append(pair)
            except UnicodeError:
                pass
    return chosen


DOUBLE_BYTE = double_byte_characters()
TRAIL_5C_7C = [pair for pair in DOUBLE_BYTE if pair[1] in (0x5C, 0x7C)]


def random_piece(rng, code_page):
    roll = rng.random()
    if roll < 0.1:
        return bytes([rng.randrange(0x01, 0x20)])
    if roll < 0.25:
        if code_page is SINGLE_BYTE:
            return bytes([rng.randrange(0x80, 0x100)])
        # Half-width katakana and the bytes 932 leaves single (0x80, 0xA0,
        # 0xFD-0xFF), or a whole double-byte character.
        singles = list(range(0xA1, 0xE0)) + [0x80, 0xA0, 0xFD, 0xFE, 0xFF]
        return rng.choice([bytes([rng.choice(singles)]), rng.choice(DOUBLE_BYTE), rng.choice(TRAIL_5C_7C)])
    return rng.choice(ASCII_PIECES)


def random_line(seed, index, code_page, program):
    rng = random.Random(f"{seed}:{code_page.name}:{index}")
    line = rng.choice([program + b" ", program, b"tovaldrine.exe ", b""])
    for _ in range(rng.randrange(0, 25)):
        line += random_piece(rng, code_page)
    return line


def random_cases(layout, code_page, seed, count, expectation):
    game = os.path.join(layout.game, "tovaldrine.exe")
    program = quoted(game, code_page)
    lines = [random_line(seed, k, code_page, program) for k in range(count)]
    parameters = expected_parameters(expectation, code_page, lines)
    return [Case(f"random-{code_page.name}-{k}", game, layout.elsewhere, line, expected, random_seed=seed)
            for k, (line, expected) in enumerate(zip(lines, parameters))]


def expected_parameters(tool, code_page, lines):
    if not lines:
        return []
    run = subprocess.run([tool, code_page.name], input=b"".join(line.hex().encode() + b"\n" for line in lines),
                         capture_output=True, check=True)
    return [bytes.fromhex(hex_line) for hex_line in run.stdout.decode().split()]


def cases_file(cases, code_page):
    out = []
    for case in cases:
        watch = case.watch or case.folder()
        out += [b"application-hex " + windows_path(case.launcher, code_page).hex().encode(),
                b"directory-hex " + windows_path(case.directory, code_page).hex().encode(),
                b"game-hex " + windows_path(watch, code_page).hex().encode(),
                b"wait %d" % case.wait_ms,
                b"case-hex " + case.name.encode() + b" " + case.line.hex().encode()]
    return b"\n".join(out) + b"\n"


def run_starter(args, code_page, cases, run="first"):
    """Runs the starter once over the cases; the code page Wine ran in and
    each case's result fields, by name."""
    cases_path = os.path.join(args.work, f"cases-{code_page.name}-{run}.txt")
    results_path = os.path.join(args.work, f"results-{code_page.name}-{run}.txt")
    with open(cases_path, "wb") as out:
        out.write(cases_file(cases, code_page))
    env = dict(os.environ, LC_ALL=code_page.locale)
    try:
        subprocess.run([args.wine, args.starter, windows_path(cases_path, SINGLE_BYTE),
                        windows_path(results_path, SINGLE_BYTE)], env=env, timeout=STARTER_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        print(f"the starter did not finish within {STARTER_TIMEOUT_S} s")
    acp = None
    results = {}
    if os.path.exists(results_path):
        for line in open(results_path, "rb").read().decode("ascii").splitlines():
            words = line.split()
            if words[0] == "code-page":
                acp = int(words[1])
            elif words[0] == "result":
                results[words[1]] = Result(dict(zip(words[2::2], words[3::2])), " ".join(words[2:]))
    return acp, results


def shown(data):
    """Bytes as text a person can read: printable ASCII kept, backslash doubled,
    the rest \\xNN."""
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\\\" if b == 0x5C else "\\x%02x" % b
                   for b in data)


def compare(label, expected, received):
    if expected == received:
        return []
    at = next((i for i, (a, b) in enumerate(zip(expected, received)) if a != b), min(len(expected), len(received)))
    return [f"  {label} differs from byte {at} on",
            f"    expected ({len(expected)} bytes): {shown(expected)}",
            f"                 hex: {expected.hex()}",
            f"    received ({len(received)} bytes): {shown(received)}",
            f"                 hex: {received.hex()}"]


def started_nothing(case, result):
    """Whether the case failed before any game could start."""
    fields = result.fields
    return ("error" in fields or fields.get("exit-code") == "timeout"
            or (case.parameters is not None and "command-line" not in fields))


def check(case, code_page, result):
    """The lines that describe how the case failed; none when it passed."""
    if "error" in result.fields:
        return [f"  the launcher could not be started: {result.text}"]
    problems = []
    result = result.fields
    if result.get("exit-code") != "0":
        problems.append(f"  exit code {result.get('exit-code')}, expected 0")
    if case.parameters is None:
        if "command-line" in result:
            problems.append(f"  a game started in {shown(windows_path(case.watch, code_page))}, none should:")
            problems.append(f"    its command line: {shown(bytes.fromhex(result['command-line']))}")
        return problems
    if "command-line" not in result:
        problems.append(f"  the game did not start in {shown(windows_path(case.folder(), code_page))}")
        return problems
    received = bytes.fromhex(result["command-line"])
    full_path = quoted(os.path.join(case.folder(), "hl.exe"), code_page) + b" "
    program = full_path if received.startswith(full_path) else GAME_COMMAND_PREFIX
    problems += compare("the game's command line", program + case.parameters, received)
    problems += compare("the game's working directory", windows_path(case.folder(), code_page),
                        bytes.fromhex(result["working-directory"]))
    return problems


def stray_records(layout):
    """Records nobody awaited: games started where no case looked."""
    problems = []
    for folder in layout.folders():
        path = os.path.join(folder, RECORD)
        if os.path.exists(path):
            problems.append(f"a game was started in {folder}, where no case expected one: "
                            + open(path).read().replace("\n", " "))
            os.remove(path)
    return problems


def replay_hint(case):
    seed = f"--seed {case.random_seed} " if case.random_seed is not None else ""
    return f"replay: tests/wine/end_to_end.sh {seed}--case {case.name}"


def main():
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", required=True, help="an empty folder for the run (end_to_end.sh makes it)")
    parser.add_argument("--wine", required=True)
    parser.add_argument("--launcher", default=os.path.join(source, "build/x64/launcher/tovaldrine.exe"))
    parser.add_argument("--game", default=os.path.join(source, "build/x64/tests/wine/hl.exe"))
    parser.add_argument("--starter", default=os.path.join(source, "build/x64/tests/wine/starter.exe"))
    parser.add_argument("--expectation",
                        default=os.path.join(source, "build/host/tests/wine/expectation/expected_parameters"))
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--count", type=int, default=DEFAULT_COUNT, help="random lines per code page")
    parser.add_argument("--case", action="append", help="run only this case (again for more)")
    args = parser.parse_args()
    for path in (args.launcher, args.game, args.starter, args.expectation):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the host and x64 presets first")

    layout = Layout(os.path.join(args.work, "files"), args.launcher, args.game)
    print(f"random seed {args.seed}, {args.count} lines per code page")
    failures = 0
    ran = 0
    for code_page in (SINGLE_BYTE, CP932):
        cases = table(layout, code_page) + random_cases(layout, code_page, args.seed, args.count, args.expectation)
        if args.case:
            cases = [case for case in cases if case.name in args.case]
        if not cases:
            continue
        started = time.monotonic()
        acp, results = run_starter(args, code_page, cases)
        print(f"{code_page.name}: {len(cases)} cases in {time.monotonic() - started:.1f} s, code page {acp}")
        if acp != code_page.acp:
            print(f"FAIL: Wine ran in code page {acp}, not {code_page.acp}, under LC_ALL={code_page.locale}"
                  " (tools/install-deps.sh generates the locale)")
            failures += 1
        again = [case for case in cases if case.name in results and started_nothing(case, results[case.name])]
        if 0 < len(again) <= MOST_RUN_AGAIN:
            _, second = run_starter(args, code_page, again, "again")
            for case in again:
                if case.name in second and not check(case, code_page, second[case.name]):
                    print(f"note: {case.name} passed at the second try; the first: {results[case.name].text}")
                    results[case.name] = second[case.name]
        unrun = [case.name for case in cases if case.name not in results]
        if unrun:
            print(f"FAIL: the starter stopped before {len(unrun)} cases, from {unrun[0]} on")
            failures += 1
        for case in cases:
            if case.name not in results:
                continue
            problems = check(case, code_page, results[case.name])
            ran += 1
            if problems:
                failures += 1
                print(f"FAIL {case.name} ({code_page.name}; {replay_hint(case)})")
                print(f"  launcher started with ({len(case.line)} bytes): {shown(case.line)}")
                print(f"                   hex: {case.line.hex()}")
                print("\n".join(problems))
    for problem in stray_records(layout):
        print("FAIL " + problem)
        failures += 1
    if not ran:
        print("no case matched")
    print(f"{ran} cases, {failures} failures")
    return 1 if failures or not ran else 0


if __name__ == "__main__":
    sys.exit(main())
