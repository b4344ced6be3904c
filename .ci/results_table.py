#!/usr/bin/env python3
"""The Windows jobs' results as Markdown tables, for the run's summary page:
runner by folder, then runner by code page. Reads the folder into which the
workflow downloaded every artifact results-<runner>-<folder>-<kit>, each
holding the results.txt of one run of the check kit, and
results-<runner>-codepages, holding one folder a code page with the
results.txt of the kit run in it; prints the tables, then the failures.

    results_table.py FOLDER [--runners RUNNER...] [--also RUNNER-FOLDER-KIT...]

A job whose steps failed before the kit ran leaves not-run.txt instead,
saying which step. --runners names every runner of the run, and --also each
job of another kit than the plain one: every runner's plain kit in each
folder and its code pages, and each job of --also, gets a cell, also when it
left nothing at all.

A kit other than "plain" (the kit as built) gets a column of its own, and its
telling line under the table: the signed kit's signature, the downloaded
kit's mark. A code page that Windows did not give reads "skipped", and is a
failure: every runner of the run is of a Windows that takes each code page a
manifest asks for.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit"))
import results  # noqa: E402  (kit/results.py, the one reader of results.txt)

# The folders in the order the workflow lists them; any other comes after.
FOLDERS = ["local", "subst", "network"]
# What a kit other than the plain one is there to show.
TELLING = {"signed": "release signature ", "downloaded": "download mark "}
# Failures shown per job; results.txt holds them all.
MOST_FAILURES = 10
CODE_PAGES_SUFFIX = "-codepages"
# The column of a code-pages job that ran in none.
EVERY_CODE_PAGE = "every code page"


NOT_RUN = "not-run.txt"


def not_run(folder):
    """What a job that ran no kit said of itself (not-run.txt), or None."""
    try:
        with open(os.path.join(folder, NOT_RUN), "rb") as f:
            return f.read().decode("utf-8-sig", "replace").strip() or "the kit did not run"
    except FileNotFoundError:
        return None


class Job:
    # left: False for a job that left no artifact at all; not_run: what a
    # job that ran no kit said.
    def __init__(self, runner, folder, kit, found, left=True, not_run=None):
        self.runner, self.folder, self.kit, self.found = runner, folder, kit, found
        self.left, self.not_run = left, not_run
        self.lines = found.lines if found else None

    def line(self, prefix):
        key = prefix.strip()
        return self.found.head.get(key) if self.found else None

    def failures(self):
        return self.found.failures if self.found else []

    def cell(self):
        if not self.left:
            return "❌ no results: the job left none (cancelled, or it never had a runner)"
        if self.not_run is not None:
            return "❌ " + self.not_run
        if self.found is None:
            return "❌ no results.txt"
        if self.found.counts is None:
            return "❌ results.txt has no counts (the kit did not finish)"
        # Skipped is never passed: the code page was not the one asked for,
        # and every runner of the run takes it.
        if self.found.given() is not None:
            return f"❌ skipped: Windows gave {self.found.given()}"
        return ("✅ " if self.found.counts[1] == 0 else "❌ ") + self.lines[-1]

    def column(self):
        return self.folder if self.kit == "plain" else f"{self.folder}, {self.kit}"


def read_jobs(folder):
    jobs = []
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        if not name.startswith("results-") or name.endswith(CODE_PAGES_SUFFIX):
            continue
        parts = name[len("results-"):].rsplit("-", 2)
        if len(parts) != 3:
            continue
        here = os.path.join(folder, name)
        jobs.append(Job(*parts, results.read(os.path.join(here, "results.txt")), not_run=not_run(here)))
    return jobs


def read_code_pages(folder):
    """The code-page runs: a Job each, its folder the code page."""
    jobs = []
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        if not (name.startswith("results-") and name.endswith(CODE_PAGES_SUFFIX)):
            continue
        runner = name[len("results-"):-len(CODE_PAGES_SUFFIX)]
        pages = os.path.join(folder, name)
        said = not_run(pages)
        if said is not None:
            jobs.append(Job(runner, EVERY_CODE_PAGE, "plain", None, not_run=said))
            continue
        run = [page for page in os.listdir(pages) if os.path.isdir(os.path.join(pages, page))]
        for page in sorted(run, key=lambda page: (not page.isdigit(), int(page) if page.isdigit() else 0, page)):
            jobs.append(Job(runner, page, "plain", results.read(os.path.join(pages, page, "results.txt"))))
    return jobs


def cell(text):
    """Text as a table cell: no pipe ends the cell, no < starts a tag."""
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("<", "&lt;")


def fenced(lines):
    longest = max((len(run) for line in lines for run in re.findall(r"`+", line)), default=0)
    fence = "`" * max(3, longest + 1)
    return [fence + "text"] + lines + [fence]


def network_answer(found):
    """What Windows did with a kit that finished on a network path."""
    if found.reason:
        return f"a question held the starts ({found.reason})"
    if found.counts[1] == 0:
        return f"no question: every game started ({found.lines[-1]})"
    return f"no start held by a question, but cases failed ({found.lines[-1]}): below"


def table(jobs):
    if not jobs:
        return ["## The check kit on Windows", "", "No Windows job left results."]
    def column_order(job):
        known = FOLDERS.index(job.folder) if job.folder in FOLDERS else len(FOLDERS)
        return (job.kit != "plain", known, job.folder, job.kit)
    columns = []
    for job in sorted(jobs, key=column_order):
        if job.column() not in columns:
            columns.append(job.column())
    runners = sorted({job.runner for job in jobs})
    by_place = {(job.runner, job.column()): job for job in jobs}
    versions = sorted({job.line("version ") for job in jobs if job.line("version ")})

    out = ["## The check kit on Windows", ""]
    if versions:
        out += ["Version " + ", ".join(f"`{v}`" for v in versions) + ".", ""]
    out.append("| runner | Windows | " + " | ".join(cell(c) for c in columns) + " |")
    out.append("|---" * (len(columns) + 2) + "|")
    for runner in runners:
        windows = next((job.line("windows ") for job in jobs if job.runner == runner and job.line("windows ")), "")
        cells = [by_place[(runner, c)].cell() if (runner, c) in by_place else "" for c in columns]
        out.append(f"| {cell(runner)} | {cell(windows)} | " + " | ".join(cell(c) for c in cells) + " |")
    out += ["", "A blank cell: the run has no job of that kind."]

    telling = [(job, job.line(TELLING[job.kit])) for job in jobs if job.kit in TELLING]
    if telling:
        out.append("")
        for job, line in sorted(telling, key=lambda pair: (pair[0].kit, pair[0].runner)):
            said = TELLING[job.kit] + line if line is not None else "no line on it"
            out.append(f"- {cell(job.runner)}, {cell(job.column())}: {cell(said)}")

    # What the launcher adds to a start, as each job that took the figure
    # measured it.
    figures = [job for job in sorted(jobs, key=lambda job: (job.runner, column_order(job)))
               if job.found and job.found.figure]
    if figures:
        out += ["", "The start-up figure (what the launcher adds: the difference of the medians):", ""]
        out += [f"- {cell(job.runner)}, {cell(job.column())}: {cell(job.found.figure)}" for job in figures]

    # Whether a question of Windows' zone check held the starts on the
    # network path.
    network = [job for job in sorted(jobs, key=lambda job: (job.runner, column_order(job)))
               if job.folder == "network" and job.found and job.found.counts]
    if network:
        out += ["", "What Windows did on the network path:", ""]
        out += [f"- {cell(job.runner)}, {cell(job.column())}: {cell(network_answer(job.found))}" for job in network]

    for job in sorted(jobs, key=lambda job: (job.runner, column_order(job))):
        failures = job.failures()
        if not failures:
            continue
        out += ["", f"### {job.runner}, {job.column()}: {len(failures)} failed", ""]
        out += fenced(failures[:MOST_FAILURES])
        if len(failures) > MOST_FAILURES:
            out += ["", f"The first {MOST_FAILURES} only; the job's results.txt holds them all."]
    return out


def code_page_table(jobs):
    """Runner by code page: each code page asked for by the kit's manifest."""
    if not jobs:
        return []
    pages = []
    for job in jobs:
        if job.folder not in pages:
            pages.append(job.folder)
    runners = sorted({job.runner for job in jobs})
    by_page = {(job.runner, job.folder): job for job in jobs}
    # A job that ran no kit, or left nothing, stands in every code page's
    # cell of its row.
    whole = {job.runner: job for job in jobs if job.folder == EVERY_CODE_PAGE}
    if len(pages) > 1 and EVERY_CODE_PAGE in pages:
        pages.remove(EVERY_CODE_PAGE)
    for runner, job in whole.items():
        for page in pages:
            by_page[(runner, page)] = job
    out = ["", "## The check kit in each code page", "",
           "Each asked for by a manifest beside the kit, the release and the game, in a fresh folder.", ""]
    out.append("| runner | " + " | ".join(cell(page) for page in pages) + " |")
    out.append("|---" * (len(pages) + 1) + "|")
    for runner in runners:
        cells = [by_page[(runner, page)].cell() if (runner, page) in by_page else "" for page in pages]
        out.append(f"| {cell(runner)} | " + " | ".join(cell(c) for c in cells) + " |")
    skipped = [job for job in jobs if job.found and job.found.not_given]
    if skipped:
        out.append("")
        for job in skipped:
            out.append(f"- {cell(job.runner)}, {cell(job.folder)}: {cell(job.found.not_given)}")
    for job in jobs:
        failures = job.failures()
        if failures and job.folder != EVERY_CODE_PAGE:
            out += ["", f"### {job.runner}, code page {job.folder}: {len(failures)} failed", ""]
            out += fenced(failures[:MOST_FAILURES])
            if len(failures) > MOST_FAILURES:
                out += ["", f"The first {MOST_FAILURES} only; the job's results.txt holds them all."]
    return out


def expected(jobs, code_pages, runners, also):
    """Jobs that left nothing, for each expected job without a cell."""
    have = {(job.runner, job.folder, job.kit) for job in jobs}
    # Also a runner that only some of its jobs named.
    runners = sorted(set(runners) | {job.runner for job in jobs + code_pages})
    for runner in runners:
        for folder in FOLDERS:
            if (runner, folder, "plain") not in have:
                jobs.append(Job(runner, folder, "plain", None, left=False))
    for name in also:
        parts = name.rsplit("-", 2)
        if len(parts) == 3 and tuple(parts) not in have:
            jobs.append(Job(*parts, None, left=False))
    ran = {job.runner for job in code_pages}
    for runner in runners:
        if runner not in ran:
            code_pages.append(Job(runner, EVERY_CODE_PAGE, "plain", None, left=False))


def main():
    parser = argparse.ArgumentParser(description="The Windows jobs' results as Markdown tables.")
    parser.add_argument("folder")
    parser.add_argument("--runners", default="", help="every runner of the run, apart by spaces")
    parser.add_argument("--also", nargs="*", default=[], help="each job of another kit: RUNNER-FOLDER-KIT")
    args = parser.parse_args()
    jobs, code_pages = read_jobs(args.folder), read_code_pages(args.folder)
    expected(jobs, code_pages, args.runners.split(), args.also)
    print("\n".join(table(jobs) + code_page_table(code_pages)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
