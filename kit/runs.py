#!/usr/bin/env python3
"""The check kit's runs under Wine, one row a run: the setting it runs in
(Wine 8 here, the Wine 10 root, the emulated 32-bit guest), its lane (a
lane's runs run one after another, the lanes side by side), how its code page
is chosen (Wine's locale, or the kit's manifest for it beside check.exe), the
place it is started from, how much of the random trial it runs, and the head
lines its results.txt must show. A new code page or place is one row here.

    runs.py SETTING [--random N] > RUNS

writes the setting's runs for kit_runs.sh, one a line; --random N caps each
run's share of the random trial. judge_runs.py judges what they leave. A run may
be held to a few cases by name, which --case on the command line adds to.
"""

import argparse
import re
import sys

from code_pages import CODE_PAGES
from results import shown

# Where runs run: Wine 8 here, the Wine 10 root, the emulated machine.
SETTINGS = ("wine8", "wine10", "guest")
# A run's fields as the runs file holds them, KEY=VALUE apart by tabs: the one
# list of them, which kit_runs.sh reads by key ("kit_runs.sh --read RUNS"
# shows what it read). name; lane; locale, Wine's LC_ALL; code_page, check.exe's
# --code-page; manifest, "yes" for the kit's code-pages/CODE_PAGE.manifest
# beside check.exe; place, how the kit is started: "folder", by its own path
# in a folder named folder, "drive", as L:\check.exe where folder is the
# letter L, "network", as \\srv\share\FOLDER\check.exe; random, --random's N,
# or "-" for the whole trial; cases, the only cases it runs, apart by commas,
# or "-" for all; starts, --starts's N.
FIELDS = ("name", "lane", "locale", "code_page", "manifest", "place", "folder", "random", "cases", "starts")


class Run:
    def __init__(self, setting, name, lane, code_page, place, folder, locale="C.UTF-8",
                 manifest=False, random=None, cases=(), starts=0):
        self.setting = setting
        self.name = name
        self.lane = lane
        self.code_page = code_page
        self.place = place  # folder, drive (folder: the letter) or network
        self.folder = folder
        self.locale = locale
        self.manifest = manifest
        self.random = random  # None: the whole trial
        self.cases = cases  # only these, when any
        # Starts of each for the start-up figure: a few, or none, since under
        # Wine it is no Windows figure and the runs prove only that it is taken.
        self.starts = starts

    def random_limit(self, random_cap):
        """Its --random N under runs.py's --random cap; None: the whole trial."""
        if random_cap is None:
            return self.random
        return random_cap if self.random is None else min(self.random, random_cap)

    def fields(self, random_cap):
        """Its FIELDS as the runs file says them: "-" for none."""
        random = self.random_limit(random_cap)
        return {"name": self.name, "lane": self.lane, "locale": self.locale, "code_page": str(self.code_page),
                "manifest": "yes" if self.manifest else "no", "place": self.place, "folder": self.folder,
                "random": "-" if random is None else str(random), "cases": ",".join(self.cases) or "-",
                "starts": str(self.starts)}

    def line(self, random_cap):
        fields = self.fields(random_cap)
        return "\t".join(f"{key}={fields[key]}" for key in FIELDS)

    def kit_folder(self):
        """What its results.txt's kit folder must match."""
        if self.place == "drive":
            return re.escape(f"{self.folder.upper()}:" + "\\\\") + "$"
        if self.place == "network":
            # Whole, as Wine 10 tells it: not UNC\srv\...
            return re.escape(shown(f"\\\\srv\\share\\{self.folder}\\")) + "$"
        return r"[A-Z]:\\\\.*" + re.escape(shown(f"\\{self.folder}\\")) + "$"

    def head(self, version, signature):
        """The head lines its results.txt must show: the key, and a pattern
        its value must match."""
        machine = r".*, x86-64 machine"
        if self.setting == "guest":
            # 32-bit Wine on an x86-64 machine runs the kit as 64-bit Windows does.
            machine += ", the kit runs as x86 under WoW64"
        # The code page judge_runs.py checks itself, with the likely reason.
        head = [("version", re.escape(version) + "$"), ("windows", machine),
                ("kit folder", self.kit_folder())]
        if self.manifest:
            head.append(("code page manifest", "asks for "))
        if signature:
            head.append(("release signature", ".*" + re.escape(signature)))
        return head


def table():
    runs = []
    # Wine 8, this machine's: the two kinds of code page by locale, as a
    # Japanese Windows has it, the whole random trial; once from the root of
    # a drive letter.
    runs.append(Run("wine8", "cp1252", "a", 1252, "folder", "Check Kit", starts=5))
    runs.append(Run("wine8", "cp932", "b", 932, "folder", "検査 表", locale="ja_JP.UTF-8", starts=5))
    # A third lane, beside those two, which take the longest: once from the
    # root of a drive letter, and every code page by the manifest, from a
    # folder named in its script: the table, its own cases and a share of its
    # random trial. 1252 and 932 run all that above, so here only their own
    # cases, to show that the manifest gives them too.
    runs.append(Run("wine8", "root", "c", 1252, "drive", "x", random=20))
    for page in CODE_PAGES:
        own = (f"cp{page.number}-own-characters", f"cp{page.number}-unquoted-path")
        runs.append(Run("wine8", f"manifest-cp{page.number}", "c", page.number, "folder", page.folder,
                        manifest=True, random=10, cases=own if page.number in (1252, 932) else ()))
    # Wine 10, in its root: a folder, a drive's root and a network folder
    # named in letters the code page cannot spell, and an ampersand.
    for page, locale, folder, network in [(1252, "C.UTF-8", "Check Kit", "Игры 游戏 & Co"),
                                          (932, "ja_JP.UTF-8", "検査 表", "Gry Łukasza 한국 & Co")]:
        lane = f"cp{page}"
        runs.append(Run("wine10", f"folder-cp{page}", lane, page, "folder", folder, locale=locale,
                        starts=3))
        runs.append(Run("wine10", f"drive-cp{page}", lane, page, "drive", "t", locale=locale, starts=3))
        runs.append(Run("wine10", f"network-cp{page}", lane, page, "network", network, locale=locale,
                        starts=3))
    # The emulated machine, where a case takes seconds: the table and the
    # first lines of the random trial.
    runs.append(Run("guest", "cp1252", "a", 1252, "folder", "Check Kit", random=40, starts=3))
    runs.append(Run("guest", "cp932", "b", 932, "folder", "検査 表", locale="ja_JP.UTF-8", random=40,
                    starts=3))
    return runs


RUNS = table()


def runs_of(setting):
    return [run for run in RUNS if run.setting == setting]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("setting", choices=SETTINGS)
    parser.add_argument("--random", type=int)
    args = parser.parse_args()
    sys.stdout.write("".join(run.line(args.random) + "\n" for run in runs_of(args.setting)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
