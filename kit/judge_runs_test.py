#!/usr/bin/env python3
"""judge_runs.py against the runs it must fail: a failed run wherever it stands
among passing ones, a run that ran fewer cases than the kit holds or skipped
fewer, a run that never happened, a results.txt cut short and a summary.md
not headed by its counts. Each on a
kit of a few cases and Wine 8's runs, with the counts written out here."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import judge_runs  # noqa: E402
from code_pages import CODE_PAGES  # noqa: E402
from results import shown  # noqa: E402
from runs import runs_of  # noqa: E402

VERSION = "1.2.3-test"
# What each of Wine 8's runs must run and skip of the kit below: 3 cases for
# every code page, and for each of the 8 code pages 2 of its own and 30 of
# the random trial. The manifest runs of 1252 and 932 run their own 2 alone;
# the root run takes 20 of each trial, the other manifest runs 10.
RIGHT_COUNTS = {
    "cp1252": (35, 224),
    "cp932": (35, 224),
    "root": (25, 154),
    "manifest-cp1252": (2, 0),
    "manifest-cp1250": (15, 84),
    "manifest-cp1251": (15, 84),
    "manifest-cp932": (2, 0),
    "manifest-cp936": (15, 84),
    "manifest-cp949": (15, 84),
    "manifest-cp950": (15, 84),
    "manifest-cp65001": (15, 84),
}


def kit_cases_text():
    lines = ["# The launcher's check: a kit for judge_runs_test.py"]
    # A line whose bytes spell the words of another kind of case is still a
    # case for every code page, outside the random trial.
    lines += [f'case table-{n} quoted-path line " code-page 932 random \\" code-page 936" parameters "-"'
              for n in range(3)]
    for page in CODE_PAGES:
        for own in ("own-characters", "unquoted-path"):
            lines.append(f'case cp{page.number}-{own} code-page {page.number} line " " parameters "-"')
    for page in CODE_PAGES:
        lines += [f'case random-{page.number}-{k} code-page {page.number} random quoted-path line "" parameters "-"'
                  for k in range(30)]
    return "\r\n".join(lines) + "\r\n"


def results_lines(run, ran, skipped, failures=()):
    """What a run's results.txt says, passing unless failures are given."""
    if run.place == "drive":
        folder = f"{run.folder.upper()}:\\\\"
    else:
        folder = "Z:\\\\tmp\\\\" + shown(run.folder) + "\\\\"
    lines = ["tovaldrine check kit 5e1f", f"version {VERSION}",
             "windows 10.0 build 19045, x86-64 machine, Wine 8.0", f"ansi code page {run.code_page}"]
    if run.manifest:
        lines.append("code page manifest asks for en-US; copied beside each release and game")
    lines += ["release signature not signed: no signature", f"kit folder {folder}",
              "download mark (Zone.Identifier) on the kit's files: none"]
    lines += list(failures)
    if not run.cases:
        lines.append("question \\\\?\\ start: started as \"x\": exit code 0; the game started")
    if run.starts:
        lines.append("figure start-up: the release to the game's start: median 40 ms")
    lines.append(f"{ran - len(failures)} passed, {len(failures)} failed, {skipped} skipped")
    return lines


class JudgeTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.kit = os.path.join(self.work, "kit")
        self.out = os.path.join(self.work, "out")
        os.makedirs(self.kit)
        os.makedirs(self.out)
        with open(os.path.join(self.kit, "cases.txt"), "w", newline="") as f:
            f.write(kit_cases_text())
        self.runs = runs_of("wine8")
        self.reset()

    def reset(self):
        """Every run there, and passed."""
        for run in self.runs:
            self.write(run.name, results_lines(run, *RIGHT_COUNTS[run.name]))

    def tearDown(self):
        shutil.rmtree(self.work)

    def write(self, name, lines, status="0", summary=None):
        """A run's results.txt and exit code, and its summary.md: headed by
        the counts unless `summary` gives its text."""
        with open(os.path.join(self.out, f"{name}-results.txt"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
        with open(os.path.join(self.out, f"{name}-summary.md"), "w", newline="") as f:
            f.write(f"### Check kit: {lines[-1]}\n\nthe head\n" if summary is None else summary)
        with open(os.path.join(self.out, f"{name}.status"), "w") as f:
            f.write(status + "\n")

    def run_by_name(self, name):
        return next(run for run in self.runs if run.name == name)

    def judge(self, *options):
        printed = io.StringIO()
        arguments = sys.argv
        sys.argv = ["judge_runs.py", "wine8", self.out, "--kit", self.kit, "--version", VERSION, *options]
        try:
            with contextlib.redirect_stdout(printed):
                status = judge_runs.main()
        finally:
            sys.argv = arguments
        return status, printed.getvalue()

    def test_runs_that_passed_pass(self):
        status, printed = self.judge()
        self.assertEqual(status, 0, printed)
        self.assertEqual(printed.splitlines()[-1],
                         "the kit passed in cp1252, cp932, root, manifest-cp1252, manifest-cp1250, "
                         "manifest-cp1251, manifest-cp932, manifest-cp936, manifest-cp949, "
                         "manifest-cp950, manifest-cp65001")
        self.assertIn("root: 25 cases passed, 154 skipped; release signature not signed: no signature", printed)

    def test_a_failed_run_fails_wherever_it_stands(self):
        for name in ("cp1252", "manifest-cp932", "manifest-cp65001"):
            with self.subTest(name=name):
                self.reset()
                run = self.run_by_name(name)
                failure = "FAIL table-1: the game's working directory: expected \"a\", came \"b\""
                self.write(name, results_lines(run, *RIGHT_COUNTS[name], failures=[failure]), status="1")
                status, printed = self.judge()
                self.assertEqual(status, 1, printed)
                self.assertIn(f"{name}: {failure}", printed)
                self.assertIn(f"{name}: the kit's exit code was 1, expected 0", printed)
                # What the failed run said of the release's signature, too.
                self.assertIn(f"{name}: release signature not signed: no signature", printed)
                self.assertIn(f"{name}: replay: kit/end_to_end.sh --case table-1", printed)
                self.assertEqual(printed.splitlines()[-1], "the kit failed")

    def test_a_run_of_fewer_cases_than_the_kit_holds_fails(self):
        for name, ran, skipped, problem in [
                ("cp1252", 34, 224, "expected 35 cases run and 224 skipped, as its cases.txt holds for code page 1252"),
                ("cp932", 35, 223, "expected 35 cases run and 224 skipped, as its cases.txt holds for code page 932"),
                ("root", 24, 154, "expected 25 cases run and 154 skipped, as its cases.txt holds for code page 1252"),
                ("manifest-cp1252", 1, 0, "expected 2 cases run and 0 skipped, as its cases.txt holds for code page 1252"),
                ("manifest-cp949", 14, 84, "expected 15 cases run and 84 skipped, as its cases.txt holds for code page 949"),
                # More than the kit holds is as wrong: a case run twice, or one of another code page.
                ("manifest-cp950", 16, 83, "expected 15 cases run and 84 skipped, as its cases.txt holds for code page 950")]:
            with self.subTest(name=name):
                self.reset()
                self.write(name, results_lines(self.run_by_name(name), ran, skipped))
                status, printed = self.judge()
                self.assertEqual(status, 1, printed)
                self.assertIn(f"{name}: the kit ended with \"{ran} passed, 0 failed, {skipped} skipped\": "
                              f"{problem}", printed)

    def test_apart_alone_runs_no_case(self):
        # The question alone: no case run, none skipped, but for the cases a
        # row names itself.
        for run in self.runs:
            lines = results_lines(run, *(RIGHT_COUNTS[run.name] if run.cases else (0, 0)))
            lines.insert(-1, "question \\\\?\\ start: started as \"x\": exit code 0; the game started")
            self.write(run.name, [line for line in lines if not line.startswith("figure")])
        status, printed = self.judge("--apart", "verbatim-start")
        self.assertEqual(status, 0, printed)
        # Without --apart the same runs ran too few cases; beside --case, too.
        status, printed = self.judge()
        self.assertEqual(status, 1, printed)
        self.assertIn("cp1252: the kit ended with \"0 passed, 0 failed, 0 skipped\": expected cases passed", printed)
        status, printed = self.judge("--apart", "verbatim-start", "--case", "table-1")
        self.assertEqual(status, 1, printed)
        self.assertIn("expected 1 cases run and 0 skipped", printed)
        # A row's own cases still run beside the question.
        self.write("manifest-cp932", results_lines(self.run_by_name("manifest-cp932"), 0, 0))
        status, printed = self.judge("--apart", "verbatim-start")
        self.assertEqual(status, 1, printed)
        self.assertIn("manifest-cp932: the kit ended with \"0 passed, 0 failed, 0 skipped\": expected 2 cases run", printed)

    def test_the_random_cap_counts(self):
        # With --random 5 each run that takes more of the trial takes 5 of
        # each code page's.
        for run in self.runs:
            if not run.cases:
                self.write(run.name, results_lines(run, 10, 49))
        status, printed = self.judge("--random", "5")
        self.assertEqual(status, 0, printed)
        status, printed = self.judge()
        self.assertEqual(status, 1, printed)
        self.assertIn("cp1252: the kit ended with \"10 passed, 0 failed, 49 skipped\": expected 35 cases run", printed)

    def test_a_missing_run_fails(self):
        for name in ("cp1252", "manifest-cp936", "manifest-cp65001"):
            with self.subTest(name=name):
                self.reset()
                os.remove(os.path.join(self.out, f"{name}.status"))
                os.remove(os.path.join(self.out, f"{name}-results.txt"))
                status, printed = self.judge()
                self.assertEqual(status, 1, printed)
                self.assertIn(f"{name}: the kit never ran", printed)

    def test_a_summary_not_headed_by_the_counts_fails(self):
        run = self.run_by_name("manifest-cp936")
        lines = results_lines(run, *RIGHT_COUNTS["manifest-cp936"])
        expected = "summary.md does not begin \"### Check kit: 15 passed, 0 failed, 84 skipped\": "
        for summary, came in [
                ("### Check kit: 14 passed, 0 failed, 84 skipped\n", "it begins \"### Check kit: 14 passed, 0 failed, 84 skipped\""),
                ("### Check kit: 15 passed, 0 failed, 84 skipped\r\n", "it begins \"### Check kit: 15 passed, 0 failed, 84 skipped\r\""),
                ("the head\n### Check kit: 15 passed, 0 failed, 84 skipped\n", "it begins \"the head\""),
                ("", "it begins \"\""),
                (None, "there is none")]:
            with self.subTest(summary=summary):
                self.reset()
                self.write("manifest-cp936", lines, summary=summary if summary is not None else "")
                if summary is None:
                    os.remove(os.path.join(self.out, "manifest-cp936-summary.md"))
                status, printed = self.judge()
                self.assertEqual(status, 1, printed)
                self.assertIn(f"manifest-cp936: {expected}{came}", printed)

    def test_results_cut_short_fail(self):
        run = self.run_by_name("cp932")
        whole = results_lines(run, *RIGHT_COUNTS["cp932"])
        for lines, problem in [
                (whole[:-1], "the kit did not finish: its last line is \"figure start-up: the release to "
                             "the game's start: median 40 ms\""),
                (whole[:-1] + ["35 passed, 0 fa"], "the kit did not finish: its last line is \"35 passed, 0 fa\""),
                (whole[:3], "the kit did not finish: its last line is \"windows 10.0 build 19045, x86-64 machine, Wine 8.0\"")]:
            with self.subTest(last=lines[-1]):
                self.write("cp932", lines)
                status, printed = self.judge()
                self.assertEqual(status, 1, printed)
                self.assertIn(f"cp932: {problem}", printed)
        # No results.txt at all, the exit code kept.
        os.remove(os.path.join(self.out, "cp932-results.txt"))
        status, printed = self.judge()
        self.assertEqual(status, 1, printed)
        self.assertIn("cp932: the kit left no results.txt (exit code 0)", printed)


if __name__ == "__main__":
    unittest.main()
