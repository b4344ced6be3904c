#!/usr/bin/env python3
"""The runs table against the runs written out here: a row lost from it would
be neither run by kit_runs.sh nor expected by judge.py, so only a test that
names every run sees it go."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import runs  # noqa: E402

# machine, name, lane, code page, place, folder, locale, manifest, random,
# cases, starts.
RUNS = [
    ("wine8", "cp1252", "a", 1252, "folder", "Check Kit", "C.UTF-8", False, None, (), 5),
    ("wine8", "cp932", "b", 932, "folder", "検査 表", "ja_JP.UTF-8", False, None, (), 5),
    ("wine8", "root", "c", 1252, "drive", "x", "C.UTF-8", False, 20, (), 0),
    ("wine8", "manifest-cp1252", "c", 1252, "folder", "Jeux Café Über", "C.UTF-8", True, 10,
     ("cp1252-own-characters", "cp1252-unquoted-path"), 0),
    ("wine8", "manifest-cp1250", "c", 1250, "folder", "Gry Łódź Żółć", "C.UTF-8", True, 10, (), 0),
    ("wine8", "manifest-cp1251", "c", 1251, "folder", "Игры Ёжик", "C.UTF-8", True, 10, (), 0),
    ("wine8", "manifest-cp932", "c", 932, "folder", "ゲーム 表示", "C.UTF-8", True, 10,
     ("cp932-own-characters", "cp932-unquoted-path"), 0),
    ("wine8", "manifest-cp936", "c", 936, "folder", "游戏 乗亅", "C.UTF-8", True, 10, (), 0),
    ("wine8", "manifest-cp949", "c", 949, "folder", "게임 폴더 똠", "C.UTF-8", True, 10, (), 0),
    ("wine8", "manifest-cp950", "c", 950, "folder", "遊戲 許功蓋", "C.UTF-8", True, 10, (), 0),
    ("wine8", "manifest-cp65001", "c", 65001, "folder", "Łódź 日本 🎮", "C.UTF-8", True, 10, (), 0),
    ("wine10", "folder-cp1252", "cp1252", 1252, "folder", "Check Kit", "C.UTF-8", False, None, (), 3),
    ("wine10", "drive-cp1252", "cp1252", 1252, "drive", "t", "C.UTF-8", False, None, (), 3),
    ("wine10", "network-cp1252", "cp1252", 1252, "network", "Игры 游戏 & Co", "C.UTF-8", False, None,
     (), 3),
    ("wine10", "folder-cp932", "cp932", 932, "folder", "検査 表", "ja_JP.UTF-8", False, None, (), 3),
    ("wine10", "drive-cp932", "cp932", 932, "drive", "t", "ja_JP.UTF-8", False, None, (), 3),
    ("wine10", "network-cp932", "cp932", 932, "network", "Gry Łukasza 한국 & Co", "ja_JP.UTF-8", False,
     None, (), 3),
    ("guest", "cp1252", "a", 1252, "folder", "Check Kit", "C.UTF-8", False, 40, (), 3),
    ("guest", "cp932", "b", 932, "folder", "検査 表", "ja_JP.UTF-8", False, 40, (), 3),
]


class RunsTest(unittest.TestCase):
    def test_the_table_holds_every_run(self):
        self.assertEqual([(r.machine, r.name, r.lane, r.code_page, r.place, r.folder, r.locale,
                           r.manifest, r.random, tuple(r.cases), r.starts) for r in runs.RUNS], RUNS)

    def test_the_runner_gets_every_row_of_its_machine(self):
        for machine, count in [("wine8", 11), ("wine10", 6), ("guest", 2)]:
            printed = io.StringIO()
            arguments = sys.argv
            sys.argv = ["runs.py", machine]
            try:
                with contextlib.redirect_stdout(printed):
                    self.assertEqual(runs.main(), 0)
            finally:
                sys.argv = arguments
            lines = printed.getvalue().splitlines()
            self.assertEqual(len(lines), count, machine)
            self.assertEqual([line.split("\t")[0] for line in lines],
                             [row[1] for row in RUNS if row[0] == machine])

    def test_the_random_cap(self):
        root = next(r for r in runs.RUNS if r.name == "root")
        cp1252 = runs.runs_of("wine8")[0]
        self.assertEqual([root.random_limit(None), root.random_limit(5), root.random_limit(50)],
                         [20, 5, 20])
        self.assertEqual([cp1252.random_limit(None), cp1252.random_limit(5)], [None, 5])
        self.assertEqual(root.line(5).split("\t")[7], "5")
        self.assertEqual(cp1252.line(None).split("\t")[7], "-")


if __name__ == "__main__":
    unittest.main()
