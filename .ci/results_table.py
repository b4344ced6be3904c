#!/usr/bin/env python3
"""The Windows jobs' results as one Markdown table, runner by folder, for the
run's summary page. Reads the folder into which the workflow downloaded every
artifact results-<runner>-<folder>-<kit>, each holding the results.txt of one
run of the check kit, and prints the table, then the failures.

    results_table.py FOLDER

A kit other than "plain" (the kit as built) gets a column of its own, and its
telling line under the table: the signed kit's signature, the downloaded
kit's mark.
"""

import os
import re
import sys

# The folders in the order the workflow lists them; any other comes after.
FOLDERS = ["local", "subst", "network"]
# What a kit other than the plain one is there to show.
TELLING = {"signed": "release signature ", "downloaded": "download mark "}
# Failures shown per job; results.txt holds them all.
MOST_FAILURES = 10
COUNTS = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")


class Job:
    def __init__(self, runner, folder, kit, lines):
        self.runner, self.folder, self.kit, self.lines = runner, folder, kit, lines

    def line(self, prefix):
        return next((line[len(prefix):] for line in self.lines or [] if line.startswith(prefix)), None)

    def failures(self):
        return [line for line in self.lines if line.startswith("FAIL")]

    def cell(self):
        if self.lines is None:
            return "❌ no results.txt"
        counts = COUNTS.match(self.lines[-1]) if self.lines else None
        if not counts:
            return "❌ results.txt has no counts (the kit did not finish)"
        return ("✅ " if counts.group(2) == "0" else "❌ ") + self.lines[-1]

    def column(self):
        return self.folder if self.kit == "plain" else f"{self.folder}, {self.kit}"


def read_jobs(folder):
    jobs = []
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        parts = name[len("results-"):].rsplit("-", 2) if name.startswith("results-") else []
        if len(parts) != 3:
            continue
        path = os.path.join(folder, name, "results.txt")
        lines = None
        if os.path.exists(path):
            lines = open(path, "rb").read().decode("utf-8", "replace").splitlines()
        jobs.append(Job(*parts, lines))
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
        failures = job.failures() if job.lines else []
        if not failures:
            continue
        out += ["", f"### {job.runner}, {job.column()}: {len(failures)} failed", ""]
        out += fenced(failures[:MOST_FAILURES])
        if len(failures) > MOST_FAILURES:
            out += ["", f"The first {MOST_FAILURES} only; the job's results.txt holds them all."]
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: results_table.py FOLDER")
    print("\n".join(table(read_jobs(sys.argv[1]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
