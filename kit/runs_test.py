#!/usr/bin/env python3
"""The runs table against the runs written out here: a row lost from it would
be neither run by kit_runs.sh nor expected by judge_runs.py, so only a test that
names every run sees it go. And the runs file as kit_runs.sh reads it back:
every field of every row as runs.py meant it, and a line it must refuse."""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import runs  # noqa: E402

# setting, name, lane, code page, place, folder, locale, manifest, random,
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
        self.assertEqual([(r.setting, r.name, r.lane, r.code_page, r.place, r.folder, r.locale,
                           r.manifest, r.random, tuple(r.cases), r.starts) for r in runs.RUNS], RUNS)

    def test_the_runner_gets_every_row_of_its_setting(self):
        for setting, count in [("wine8", 11), ("wine10", 6), ("guest", 2)]:
            printed = io.StringIO()
            arguments = sys.argv
            sys.argv = ["runs.py", setting]
            try:
                with contextlib.redirect_stdout(printed):
                    self.assertEqual(runs.main(), 0)
            finally:
                sys.argv = arguments
            lines = printed.getvalue().splitlines()
            self.assertEqual(len(lines), count, setting)
            self.assertEqual([line.split("\t")[0] for line in lines],
                             ["name=" + row[1] for row in RUNS if row[0] == setting])

    def test_the_random_cap(self):
        root = next(r for r in runs.RUNS if r.name == "root")
        cp1252 = runs.runs_of("wine8")[0]
        self.assertEqual([root.random_limit(None), root.random_limit(5), root.random_limit(50)],
                         [20, 5, 20])
        self.assertEqual([cp1252.random_limit(None), cp1252.random_limit(5)], [None, 5])
        self.assertEqual(root.line(5).split("\t")[7], "random=5")
        self.assertEqual(cp1252.line(None).split("\t")[7], "random=-")


def read_back(text):
    """What kit_runs.sh --read makes of a runs file: its exit code and output."""
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
        f.write(text)
    try:
        done = subprocess.run(["sh", os.path.join(HERE, "kit_runs.sh"), "--read", f.name],
                              capture_output=True, text=True, encoding="utf-8")
    finally:
        os.remove(f.name)
    return done.returncode, done.stdout


class RunnerReadsTheTableTest(unittest.TestCase):
    def test_every_field_of_every_row_reads_back(self):
        # name|lane|locale|code page|manifest|place|folder|random|cases|starts,
        # as the runner will use them.
        self.assertEqual(read_back("".join(run.line(None) + "\n" for run in runs.runs_of("wine8"))), (0, (
            "cp1252|a|C.UTF-8|1252|no|folder|Check Kit|-|-|5\n"
            "cp932|b|ja_JP.UTF-8|932|no|folder|検査 表|-|-|5\n"
            "root|c|C.UTF-8|1252|no|drive|x|20|-|0\n"
            "manifest-cp1252|c|C.UTF-8|1252|yes|folder|Jeux Café Über|10|cp1252-own-characters,cp1252-unquoted-path|0\n"
            "manifest-cp1250|c|C.UTF-8|1250|yes|folder|Gry Łódź Żółć|10|-|0\n"
            "manifest-cp1251|c|C.UTF-8|1251|yes|folder|Игры Ёжик|10|-|0\n"
            "manifest-cp932|c|C.UTF-8|932|yes|folder|ゲーム 表示|10|cp932-own-characters,cp932-unquoted-path|0\n"
            "manifest-cp936|c|C.UTF-8|936|yes|folder|游戏 乗亅|10|-|0\n"
            "manifest-cp949|c|C.UTF-8|949|yes|folder|게임 폴더 똠|10|-|0\n"
            "manifest-cp950|c|C.UTF-8|950|yes|folder|遊戲 許功蓋|10|-|0\n"
            "manifest-cp65001|c|C.UTF-8|65001|yes|folder|Łódź 日本 🎮|10|-|0\n")))
        status, printed = read_back("".join(run.line(3) + "\n" for run in runs.runs_of("wine10")))
        self.assertEqual(status, 0)
        self.assertEqual(printed.splitlines()[2], "network-cp1252|cp1252|C.UTF-8|1252|no|network|Игры 游戏 & Co|3|-|3")

    def test_values_are_taken_as_they_are(self):
        # Quotes, a dollar, backquotes and backslashes: words to the runner,
        # never shell to run.
        folder = 'a "b" $(echo x) `c` \\d $name'
        line = "\t".join(["name=n", "lane=l", "locale=C.UTF-8", "code_page=1252", "manifest=no", "place=folder",
                          f"folder={folder}", "random=-", "cases=-", "starts=0"])
        self.assertEqual(read_back(line + "\n"), (0, f"n|l|C.UTF-8|1252|no|folder|{folder}|-|-|0\n"))

    def test_a_line_the_runner_does_not_know_stops_it(self):
        whole = runs.runs_of("guest")[0].line(None)
        for line, said in [
                # A field the runner has no use for: runs.py ahead of it.
                (whole + "\tshare=yes", 'kit_runs.sh: a run\'s field "share=yes" is none of name, lane, locale, '
                                        'code_page, manifest, place, folder, random, cases, starts'),
                (whole.replace("\tstarts=3", ""), f'kit_runs.sh: the run "{whole[:-len(chr(9) + "starts=3")]}" has no starts'),
                (whole.replace("lane=", "lanes="), 'kit_runs.sh: a run\'s field "lanes=a" is none of name, lane, '
                                                  'locale, code_page, manifest, place, folder, random, cases, starts'),
                # Fields by position, as the runs file once was.
                ("cp1252\ta\tC.UTF-8\t1252\tno\tfolder\tCheck Kit\t40\t-\t3",
                 'kit_runs.sh: a run\'s field "cp1252" is none of name, lane, locale, code_page, manifest, place, '
                 'folder, random, cases, starts')]:
            with self.subTest(line=line):
                self.assertEqual(read_back(line + "\n"), (1, said + "\n"))


if __name__ == "__main__":
    unittest.main()
