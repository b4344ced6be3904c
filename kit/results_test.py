#!/usr/bin/env python3
"""results.py as the scripts call it: a results.txt held to lines, patterns
and absent patterns, and its summary.md to its counts, each expectation shown
failing on a file that earns it, with the words it prints."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

RESULTS = ("tovaldrine check kit 5e1f\r\n"
           "version 1.2.3-test\r\n"
           "release signature not signed: no signature\r\n"
           "FAIL cut: the game started with its parameters cut: 20 of 22 bytes came\r\n"
           "question \\\\?\\ start: started as \"x\": exit code 0; the game started\r\n"
           "1 passed, 1 failed, 0 skipped\r\n")
HEADED = "### Check kit: 1 passed, 1 failed, 0 skipped\n\nthe head\n"


class ResultsCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.results = os.path.join(self.work, "results.txt")
        self.summary = os.path.join(self.work, "summary.md")
        self.write(RESULTS, HEADED)

    def tearDown(self):
        shutil.rmtree(self.work)

    def write(self, results, summary):
        for path, text in ((self.results, results), (self.summary, summary)):
            if text is None:
                if os.path.exists(path):
                    os.remove(path)
                continue
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)

    def run_results(self, *options):
        done = subprocess.run([sys.executable, os.path.join(HERE, "results.py"), self.results,
                               "--summary", self.summary, *options],
                              capture_output=True, text=True, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
        return done.returncode, done.stdout

    def test_what_the_file_holds_passes(self):
        status, printed = self.run_results(
            "--line=1 passed, 1 failed, 0 skipped",
            "--line=FAIL cut: the game started with its parameters cut: 20 of 22 bytes came",
            "--match=question ", "--absent=figure ")
        self.assertEqual((status, printed), (0, ""))

    def test_each_expectation_fails_on_a_file_that_earns_it(self):
        for results, summary, option, problem in [
                # A line is whole or it is not there: a part of one is not it.
                # The counts are the last line, and all of it.
                (RESULTS, HEADED, "--counts=1 passed, 0 failed, 0 skipped",
                 "results.txt ends with \"1 passed, 1 failed, 0 skipped\", not the counts "
                 "\"1 passed, 0 failed, 0 skipped\""),
                (RESULTS + "note: after\r\n", "### Check kit: note: after\n",
                 "--counts=1 passed, 1 failed, 0 skipped",
                 "results.txt ends with \"note: after\", not the counts \"1 passed, 1 failed, 0 skipped\""),
                (RESULTS, HEADED, "--line=1 passed, 1 failed",
                 "results.txt lacks: 1 passed, 1 failed"),
                (RESULTS, HEADED, "--line=-game tovaldrine  x",
                 "results.txt lacks: -game tovaldrine  x"),
                # Matched from the line's start only.
                (RESULTS, HEADED, "--match=start: ",
                 "results.txt has no line matching start: "),
                (RESULTS, HEADED, "--absent=question ",
                 "results.txt has a line matching question "),
                (RESULTS, "### Check kit: 2 passed, 0 failed, 0 skipped\n", "--match=version ",
                 "summary.md does not begin \"### Check kit: 1 passed, 1 failed, 0 skipped\": "
                 "it begins \"### Check kit: 2 passed, 0 failed, 0 skipped\""),
                (RESULTS, None, "--match=version ",
                 "summary.md does not begin \"### Check kit: 1 passed, 1 failed, 0 skipped\": there is none"),
                (None, HEADED, "--match=version ", "no results.txt")]:
            with self.subTest(option=option, problem=problem):
                self.write(results, summary)
                status, printed = self.run_results(option)
                self.assertEqual((status, printed), (1, problem + "\n"))

    def test_failures_prints_each_fail_line_in_order(self):
        self.write(RESULTS.replace("question", "FAIL no-game: the release's exit code: expected 2, came 0\r\n"
                                   "question").replace("1 passed, 1 failed", "0 passed, 2 failed"),
                   "### Check kit: 0 passed, 2 failed, 0 skipped\n")
        status, printed = self.run_results("--failures", "--counts=0 passed, 2 failed, 0 skipped")
        self.assertEqual((status, printed), (
            0, "FAIL cut: the game started with its parameters cut: 20 of 22 bytes came\n"
               "FAIL no-game: the release's exit code: expected 2, came 0\n"))


if __name__ == "__main__":
    unittest.main()
