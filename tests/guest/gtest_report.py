#!/usr/bin/env python3
"""Judges a run of GoogleTest tests from the XML report it wrote
(--gtest_output=xml:FILE) and its exit code, as CTest judges the 64-bit
ones: by the tests' own results, never by the wording of their output.

    gtest_report.py NAME REPORT STATUS

NAME names the run in what is printed; STATUS is the exit code the program
ended with ("none" when it never ended). Passes when the program ended with
0, the report is whole, at least one test ran, and none failed; prints
"NAME: N tests passed", or "FAIL NAME: ..." with each failed test's name.
"""

import argparse
import sys
import xml.etree.ElementTree as ElementTree


def verdict(name, report, status):
    """(passed, lines to print)."""
    try:
        root = ElementTree.parse(report).getroot()
    except FileNotFoundError:
        return False, [f"FAIL {name}: no report (exit code {status})"]
    except ElementTree.ParseError as error:
        return False, [f"FAIL {name}: the report is not whole: {error} (exit code {status})"]
    cases = root.findall(".//testcase")
    ran = [case for case in cases if case.get("result", "completed") == "completed"
           and case.get("status", "run") == "run"]
    failed = [f"{case.get('classname')}.{case.get('name')}" for case in cases
              if case.find("failure") is not None or case.find("error") is not None]
    problems = []
    if status != "0":
        problems.append(f"exit code {status}, expected 0")
    if not ran:
        problems.append("no test ran")
    if failed:
        problems.append(f"{len(failed)} failed: " + ", ".join(failed))
    if problems:
        return False, [f"FAIL {name}: " + "; ".join(problems)]
    return True, [f"{name}: {len(ran)} tests passed"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("name")
    parser.add_argument("report")
    parser.add_argument("status")
    args = parser.parse_args()
    passed, lines = verdict(args.name, args.report, args.status)
    print("\n".join(lines))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
