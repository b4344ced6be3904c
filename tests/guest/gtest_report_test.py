#!/usr/bin/env python3
"""gtest_report.py against reports it must pass and reports it must fail:
a failed test, a test that errored, no test run, a disabled or skipped test
counted as none run, a report cut short, none at all, and a nonzero exit code
with every test passed."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gtest_report  # noqa: E402


def report(*cases):
    """A report in GoogleTest's form, one <testcase> a (name, result, status,
    inner XML)."""
    body = "".join(f'<testcase name="{name}" status="{status}" result="{result}" classname="ArgumentsTest">'
                   f"{inner}</testcase>" for name, result, status, inner in cases)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="3" failures="0">'
            f'<testsuite name="ArgumentsTest">{body}</testsuite></testsuites>\n')


PASSED = ("Quotes", "completed", "run", "")
ALSO_PASSED = ("Backslashes", "completed", "run", "")
FAILED = ("TrailBytes", "completed", "run", '<failure message="x" type=""/>')
ERRORED = ("Stepping", "completed", "run", '<error message="thrown" type=""/>')
DISABLED = ("DISABLED_Slow", "suppressed", "notrun", "")
SKIPPED = ("OnlyIn932", "skipped", "run", '<skipped message="not 932"/>')


class GtestReportTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.path = os.path.join(self.work, "report.xml")

    def tearDown(self):
        shutil.rmtree(self.work)

    def judge(self, text, status="0"):
        if text is not None:
            with open(self.path, "w", encoding="utf-8") as f:
                f.write(text)
        return gtest_report.verdict("cp932", self.path, status)

    def test_every_test_passed(self):
        self.assertEqual(self.judge(report(PASSED, ALSO_PASSED, DISABLED)), (True, ["cp932: 2 tests passed"]))

    def test_each_fault_fails(self):
        whole = report(PASSED, FAILED)
        for text, status, said in [
                (report(PASSED, FAILED), "1", "exit code 1, expected 0; 1 failed: ArgumentsTest.TrailBytes"),
                (report(ERRORED, ALSO_PASSED), "1", "exit code 1, expected 0; 1 failed: ArgumentsTest.Stepping"),
                # A failure the exit code did not tell is still a failure.
                (report(PASSED, FAILED), "0", "1 failed: ArgumentsTest.TrailBytes"),
                (report(), "0", "no test ran"),
                (report(DISABLED, SKIPPED), "0", "no test ran"),
                (report(PASSED), "1", "exit code 1, expected 0"),
                (report(PASSED), "none", "exit code none, expected 0")]:
            with self.subTest(said=said):
                self.assertEqual(self.judge(text, status), (False, [f"FAIL cp932: {said}"]))
        passed, lines = self.judge(whole[: len(whole) // 2], "124")
        self.assertFalse(passed)
        self.assertRegex(lines[0], r"^FAIL cp932: the report is not whole: .* \(exit code 124\)$")
        os.remove(self.path)
        self.assertEqual(self.judge(None, "none"), (False, ["FAIL cp932: no report (exit code none)"]))


if __name__ == "__main__":
    unittest.main()
