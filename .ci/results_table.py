#!/usr/bin/env python3
"""The Windows jobs' results as Markdown tables, for the run's summary page:
runner by folder, then runner by code page. Reads the folder into which the
workflow downloaded every artifact results-<runner>-<folder>-<kit>, each
holding the results.txt of one run of the check kit, and
results-<runner>-codepages, holding one folder a code page with the
results.txt of the kit run in it; prints the tables, then the failures.

    results_table.py FOLDER

A kit other than "plain" (the kit as built) gets a column of its own, and its
telling line under the table: the signed kit's signature, the downloaded
kit's mark. A code page that Windows did not give reads "skipped", with the
code page it gave.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "check"))
import results  # noqa: E402  (tests/check/results.py, the one reader of results.txt)

# The folders in the order the workflow lists them; any other comes after.
FOLDERS = ["local", "subst", "network"]
# What a kit other than the plain one is there to show.
TELLING = {"signed": "release signature ", "downloaded": "download mark "}
# Failures shown per job; results.txt holds them all.
MOST_FAILURES = 10
CODE_PAGES_SUFFIX = "-codepages"


class Job:
    def __init__(self, runner, folder, kit, found):
        self.runner, self.folder, self.kit, self.found = runner, folder, kit, found
        self.lines = found.lines if found else None

    def line(self, prefix):
        key = prefix.strip()
        return self.found.head.get(key) if self.found else None

    def failures(self):
        return self.found.failures if self.found else []

    def cell(self):
        if self.found is None:
            return "❌ no results.txt"
        if self.found.counts is None:
            return "❌ results.txt has no counts (the kit did not finish)"
        # Skipped is never passed: the code page was not the one asked for.
        if self.found.given() is not None:
            return f"⏭️ skipped: Windows gave {self.found.given()}"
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
        jobs.append(Job(*parts, results.read(os.path.join(folder, name, "results.txt"))))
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
        for page in sorted(os.listdir(pages), key=lambda page: (not page.isdigit(), int(page) if page.isdigit() else 0, page)):
            jobs.append(Job(runner, page, "plain", results.read(os.path.join(pages, page, "results.txt"))))
    return jobs


def cell(text):
    """Text as a table cell: no pipe ends the cell, no < starts a tag."""
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("<", "&lt;")


def fenced(lines):
    longest = max((len(run) for line in lines for run in re.findall(r"`+", line)), default=0)
    fence = "`" * max(3, longest + 1)
    return [fence + "text"] + lines + [fence]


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
    out += ["", "A blank cell: no job of that kind ran, or it left no results (its log says why)."]

    telling = [(job, job.line(TELLING[job.kit])) for job in jobs if job.kit in TELLING]
    if telling:
        out.append("")
        for job, line in sorted(telling, key=lambda pair: (pair[0].kit, pair[0].runner)):
            said = TELLING[job.kit] + line if line is not None else "no line on it"
            out.append(f"- {cell(job.runner)}, {cell(job.column())}: {cell(said)}")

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
        if failures:
            out += ["", f"### {job.runner}, code page {job.folder}: {len(failures)} failed", ""]
            out += fenced(failures[:MOST_FAILURES])
            if len(failures) > MOST_FAILURES:
                out += ["", f"The first {MOST_FAILURES} only; the job's results.txt holds them all."]
    return out


def main():
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2:
        sys.exit("usage: results_table.py FOLDER")
    print("\n".join(table(read_jobs(sys.argv[1])) + code_page_table(read_code_pages(sys.argv[1]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
