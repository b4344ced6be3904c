#!/usr/bin/env python3
"""Says whether a setting's runs of the check kit (runs.py) passed, from what
kit_runs.sh left of them. The kit judges each case itself; this says only what
the kit cannot: that each run happened, finished, in the ANSI code page it was
meant for, with the head lines its row asks for, and failed no case; and that
summary.md beside its results.txt is headed by the same counts.

    judge_runs.py SETTING OUT --kit DIR --version TEXT [--signature TEXT] [--random N]
             [--case NAME]... [--apart NAME]... [--replay COMMAND]

--kit: the kit the runs ran, whose cases.txt says how many cases each run
must have run and skipped; --version: the version each results.txt must name;
--signature: text its release signature line must hold ("unsigned", or the
signer's name); --random: the cap runs.py was given; --case: the runs ran
only the cases named, which may be none in a run's code page; --apart: the
runs took the question or the figure, and without --case ran no case.
"""

import argparse
import os
import re
import sys

import results
from make_kit import case_words
from runs import SETTINGS, runs_of


FIGURE = "figure start-up: the release to the game's start: median "


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").strip()


def kit_cases(kit):
    """The kit's cases as check.exe reads them: (name, code page or 0,
    whether of the random trial), in order."""
    cases = []
    with open(os.path.join(kit, "cases.txt"), "rb") as f:
        for line in f.read().decode("utf-8", "replace").splitlines():
            words = case_words(line)
            if not words or words[0].startswith("#"):
                continue
            page = int(words[words.index("code-page") + 1]) if "code-page" in words else 0
            cases.append((words[1], page, "random" in words))
    return cases


def expected_counts(cases, run, random_cap, only):
    """How many of the kit's cases the run must run, and how many skip for
    their code page: as check.exe chooses them, by name first (the row's and
    --case's), then the random trial's first lines in each code page."""
    names = set(run.cases) | set(only)
    limit = run.random_limit(random_cap)
    taken = {}
    ran = skipped = 0
    for name, page, random in cases:
        if names and name not in names:
            continue
        if random and limit is not None:
            taken[page] = taken.get(page, 0) + 1
            if taken[page] > limit:
                continue
        if page in (0, run.code_page):
            ran += 1
        else:
            skipped += 1
    return ran, skipped


def judge_run(out, run, version, signature, only_some, counts=None):
    """The problems and the notes of one run, no problems when it passed, and
    its results as read (None when it left none). `counts`: the cases it must
    have run and skipped."""
    status_path = os.path.join(out, f"{run.name}.status")
    if not os.path.exists(status_path):
        return ["the kit never ran"], [], None
    status = read_text(status_path)
    found = results.read(os.path.join(out, f"{run.name}-results.txt"))
    if found is None:
        printed_path = os.path.join(out, f"{run.name}.out")
        printed = read_text(printed_path) if os.path.exists(printed_path) else ""
        return [f"the kit left no results.txt (exit code {status}); it printed:\n{printed}"], [], None
    problems = list(found.failures)
    problems += results.problems(found, results.summary_heading(os.path.join(out, f"{run.name}-summary.md")))
    if found.not_given:
        problems.append(found.not_given)
    elif found.code_page() != run.code_page:
        problems.append(f"Wine ran in code page {found.code_page()}, not {run.code_page}"
                        " (tools/install-deps.sh generates the ja_JP.UTF-8 locale)")
    if found.counts is None:
        problems.append(f"the kit did not finish: its last line is \"{(found.lines or [''])[-1]}\"")
    elif found.counts[1] != 0 or (found.counts[0] == 0 and not only_some):
        problems.append(f"the kit ended with \"{found.lines[-1]}\": expected cases passed and none failed")
    elif counts is not None and not found.not_given and \
            (found.counts[0] + found.counts[1], found.counts[2]) != counts:
        problems.append(f"the kit ended with \"{found.lines[-1]}\": expected {counts[0]} cases run "
                        f"and {counts[1]} skipped, as its cases.txt holds for code page {run.code_page}")
    elif counts is not None and found.not_given and found.counts[2] != sum(counts):
        problems.append(f"the kit ended with \"{found.lines[-1]}\": expected all {sum(counts)} cases skipped")
    if status != "0":
        problems.append(f"the kit's exit code was {status}, expected 0")
    if not only_some and not run.cases:
        # Apart from the cases, in a run of them all: the \\?\ question
        # answered (what Wine answers is no check), and the start-up figure
        # taken where the row asks.
        if found.question is None:
            problems.append("results.txt has no answer to the \\\\?\\ question")
        if run.starts and not (found.figure or "").startswith(FIGURE):
            problems.append(f"results.txt has no start-up figure: {found.figure or 'no line'}")
        if not run.starts and found.figure:
            problems.append(f"results.txt has a figure after --starts 0: {found.figure}")
    for key, pattern in run.head(version, signature):
        value = found.head.get(key)
        if value is None or not re.match(pattern, value):
            problems.append(f"results.txt's head: expected \"{key}\" matching {pattern}, came "
                            + ("none" if value is None else f"\"{key} {value}\""))
    return problems, found.notes, found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("setting", choices=SETTINGS)
    parser.add_argument("out")
    parser.add_argument("--kit", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--random", type=int)
    parser.add_argument("--case", action="append", default=[])
    parser.add_argument("--apart", action="append", default=[])
    parser.add_argument("--signature")
    parser.add_argument("--replay", default="kit/end_to_end.sh")
    args = parser.parse_args()
    failed = False
    runs = runs_of(args.setting)
    cases = kit_cases(args.kit)
    for run in runs:
        # check.exe runs no case when --apart alone chooses what it runs,
        # but for the cases the run's own row names.
        none = args.apart and not args.case and not run.cases
        counts = (0, 0) if none else expected_counts(cases, run, args.random, args.case)
        problems, notes, found = judge_run(args.out, run, args.version, args.signature,
                                           bool(args.case or args.apart), counts)
        failed |= bool(problems)
        for line in problems + notes:
            print(f"{run.name}: {line}")
        failing = sorted({m.group(1) for m in (re.match(r"FAIL (\S+): ", p) for p in problems) if m})
        for case in failing[:5]:
            print(f"{run.name}: replay: {args.replay} --case {case}")
        seconds_path = os.path.join(args.out, f"{run.name}.seconds")
        took = f" in {read_text(seconds_path)} s" if os.path.exists(seconds_path) else ""
        signature = (found and found.line("release signature")) or "no release signature line"
        if not problems:
            print(f"{run.name}: {found.counts[0]} cases passed, {found.counts[2]} skipped{took}; {signature}")
        elif found is not None:
            print(f"{run.name}: {signature}")
    print("the kit failed" if failed else "the kit passed in " + ", ".join(run.name for run in runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
