#!/usr/bin/env python3
"""Reads what run_kit.sh left of the check kit's runs and says whether they
passed. The kit judges each case itself; this says only what the kit cannot:
that each run happened, in the ANSI code page it was meant for, and ran every
case written for that code page.

    judge.py OUT CASES [--case NAME]... [--random N] [--replay COMMAND] [--run NAME:PAGE]...

--case and --random are what the kit was run with. --run names a run and its
ANSI code page; by default the two that run_kit.sh makes, cp1252:1252 and
cp932:932.
"""

import argparse
import os
import re
import sys

RUNS = [("cp1252", 1252), ("cp932", 932)]


def case_code_pages(cases_path, only, random_limit):
    """The code page (None: any) of each case the kit ran with these options,
    by name."""
    pages = {}
    random_taken = {}
    for line in open(cases_path, encoding="ascii").read().splitlines():
        words = line.split()
        if not words or words[0] != "case" or (only and words[1] not in only):
            continue
        page = int(words[words.index("code-page") + 1]) if "code-page" in words else None
        if "random" in words and random_limit is not None:
            random_taken[page] = random_taken.get(page, 0) + 1
            if random_taken[page] > random_limit:
                continue
        pages[words[1]] = page
    return pages


def passing(pages, code_page):
    """How many of the cases run where the ANSI code page is `code_page`."""
    return sum(1 for page in pages.values() if page in (None, code_page))


def judge_run(out, name, code_page, pages):
    """The problems and the notes of one run; no problems when it passed."""
    status_path = os.path.join(out, f"{name}.status")
    results_path = os.path.join(out, f"{name}-results.txt")
    if not os.path.exists(status_path):
        return ["the kit never ran"], []
    if not os.path.exists(results_path):
        printed = open(os.path.join(out, f"{name}.out"), "rb").read().decode("ascii", "replace")
        return [f"the kit left no results.txt (exit code {open(status_path).read().strip()}); it printed:\n"
                + printed], []
    results = open(results_path, "rb").read().decode("ascii", "replace").splitlines()
    problems = [line for line in results if line.startswith("FAIL")]
    notes = [line for line in results if line.startswith("note")]
    acp = next((line.split()[-1] for line in results if line.startswith("ansi code page ")), None)
    if acp != str(code_page):
        problems.append(f"Wine ran in code page {acp}, not {code_page}"
                        " (tools/install-deps.sh generates the ja_JP.UTF-8 locale)")
    passed = passing(pages, code_page)
    expected = f"{passed} passed, 0 failed, {len(pages) - passed} skipped"
    last = results[-1] if results else ""
    if last != expected:
        problems.append(f"the kit ended with \"{last}\", expected \"{expected}\"")
    status = open(status_path).read().strip()
    if status != "0":
        problems.append(f"the kit's exit code was {status}, expected 0")
    return problems, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("cases")
    parser.add_argument("--case", action="append", default=[])
    parser.add_argument("--random", type=int)
    parser.add_argument("--replay", default="tests/check/end_to_end.sh")
    parser.add_argument("--run", action="append", default=[], help="NAME:PAGE")
    args = parser.parse_args()
    runs = [(run.split(":")[0], int(run.split(":")[1])) for run in args.run] or RUNS
    pages = case_code_pages(args.cases, set(args.case), args.random)
    if not pages:
        sys.exit("no case of that name")
    failed = False
    for name, code_page in runs:
        problems, notes = judge_run(args.out, name, code_page, pages)
        failed |= bool(problems)
        for line in problems + notes:
            print(f"{name}: {line}")
        failing = sorted({m.group(1) for m in (re.match(r"FAIL (\S+): ", p) for p in problems) if m} & pages.keys())
        for case in failing[:5]:
            print(f"{name}: replay: {args.replay} --case {case}")
        seconds_path = os.path.join(args.out, f"{name}.seconds")
        took = f" in {open(seconds_path).read().strip()} s" if os.path.exists(seconds_path) else ""
        if not problems:
            print(f"{name}: {passing(pages, code_page)} cases passed{took}")
    print("the kit failed" if failed else "the kit passed in " + ", ".join(name for name, _ in runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
