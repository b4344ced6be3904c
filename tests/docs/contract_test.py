"""Tests of contract.py on a small tree made for each test, and of the
exit_meaning that it wrote into run.sh."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import contract  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parent.parent.parent

HEADER = """\
constexpr unsigned kStartedExitCode = 0;  // started
constexpr unsigned kNoFolderExitCode = 3;  // ERROR_PATH_NOT_FOUND: no folder
constexpr unsigned kAnyCode = 0xFFFFFFFF;
constexpr ExitCodeRow kExitCodeTable[] = {
    {kStartedExitCode, kStartedExitCode, "started"},
    {kNoFolderExitCode, kNoFolderExitCode, "`ERROR_PATH_NOT_FOUND`: no "
     "folder"},
    {1, 32, "the shell's reason"},
    {1, kAnyCode, "Windows' reason"},
};
"""

# Each written part as it must come out of HEADER and the imports below.
README = """\
# Launcher

<!-- exit-codes -->
| code | meaning |
|---|---|
| 0 | started |
| 3 | `ERROR_PATH_NOT_FOUND`: no folder |
| other, up to 32 | the shell's reason |
| other | Windows' reason |
<!-- /exit-codes -->

After.
"""
README_TXT = """\
Kit
---

What the release's exit code means
----------------------------------
  0                started
  3                ERROR_PATH_NOT_FOUND: no folder
  other, up to 32  the shell's reason
  other            Windows' reason

After.
"""
RUN_SH = """\
exit_meaning() {
  local code=$1 meanings=()
  # exit-codes: base/exit_codes.h's table, written by tests/docs/contract.py --write
  case $code in
    0) meanings=("started") ;;
    3) meanings=("ERROR_PATH_NOT_FOUND: no folder") ;;
    *)
      if [ "$code" -ge 1 ] && [ "$code" -le 32 ]; then meanings+=("the shell's reason"); fi
      if [ "$code" -ge 1 ]; then meanings+=("Windows' reason"); fi
      ;;
  esac
  # /exit-codes
}
"""
RELEASE_MD = """\
# Release

<!-- imports -->
| DLL | calls |
|---|---|
| `kernel32.dll` | `ExitProcess`, `GetLastError` |
| `shell32.dll` | `ShellExecuteW` |
<!-- /imports -->
"""


def run(root, write=False):
    return contract.run(root, write, [root / "winerror.h"])


class ContractTest(unittest.TestCase):
    def tree(self, **changes):
        files = {
            "base/exit_codes.h": HEADER,
            "platform/imports.txt": "# calls\nkernel32.dll ExitProcess\nKERNEL32.dll GetLastError\n"
                                    "shell32.dll ShellExecuteW\n",
            "README.md": README,
            "kit/README.txt": README_TXT,
            "run.sh": RUN_SH,
            "docs/release.md": RELEASE_MD,
            "fuzz/fuzz_launcher.cpp": "constexpr unsigned kNoFolder = 3;  // kNoFolderExitCode\n"
                                      "constexpr unsigned kStarted = 0;  // kStartedExitCode\n",
            "bench/floor.c": "return error ? error : ERROR_PATH_NOT_FOUND;\n",
        }
        root = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        files["winerror.h"] = "#define ERROR_PATH_NOT_FOUND __MSABI_LONG(3)\n"
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(changes.get(name, text), encoding="utf-8")
        return root

    def test_matching_tree_passes(self):
        self.assertEqual(run(self.tree()), ([], []))

    def test_each_drifted_part_fails_and_is_rewritten(self):
        drifted = {
            "README.md": README.replace("| 3 |", "| 4 |"),
            "kit/README.txt": README_TXT.replace("  other            Windows' reason\n", ""),
            "run.sh": RUN_SH.replace('[ "$code" -le 32 ]', '[ "$code" -le 31 ]'),
            "docs/release.md": RELEASE_MD.replace(", `GetLastError`", ""),
        }
        for name, text in drifted.items():
            with self.subTest(name):
                root = self.tree(**{name: text})
                problems, _ = run(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(name + ": differs from "), problems[0])
                self.assertEqual(run(root, write=True), ([], [name]))
                self.assertEqual(run(root), ([], []))
                expected = {"README.md": README, "kit/README.txt": README_TXT,
                            "run.sh": RUN_SH, "docs/release.md": RELEASE_MD}[name]
                self.assertEqual((root / name).read_text(encoding="utf-8"), expected)

    def test_changed_code_reaches_documents_and_oracles(self):
        root = self.tree(**{"base/exit_codes.h": HEADER.replace("kNoFolderExitCode = 3", "kNoFolderExitCode = 4")})
        problems, _ = run(root)
        self.assertEqual([p.split(":")[0] for p in problems],
                         ["README.md", "kit/README.txt", "run.sh", "fuzz/fuzz_launcher.cpp",
                          "base/exit_codes.h"])
        self.assertIn("kNoFolderExitCode is 3 there, 4 in base/exit_codes.h", problems[3])
        self.assertIn("names 4 ERROR_PATH_NOT_FOUND, which Windows gives as 3", problems[4])
        # Written again, the oracle and the Windows name still differ: those are mended by hand.
        self.assertEqual(len(run(root, write=True)[1]), 3)
        self.assertEqual(len(run(root)[0]), 2)

    def test_oracles_hold_every_code_and_no_other(self):
        root = self.tree(**{
            "fuzz/fuzz_launcher.cpp": "constexpr unsigned kNoFolder = 3;  // kNoFolderExitCode\n"
                                      "constexpr unsigned kMemory = 8;  // kOutOfMemoryExitCode\n",
            "bench/floor.c": "return ERROR_NOT_ENOUGH_MEMORY;\n",
        })
        self.assertEqual(run(root)[0], [
            "fuzz/fuzz_launcher.cpp: writes out kOutOfMemoryExitCode, which base/exit_codes.h does not define",
            "fuzz/fuzz_launcher.cpp: does not write out kStartedExitCode (0) of base/exit_codes.h",
            "bench/floor.c: returns ERROR_NOT_ENOUGH_MEMORY, which is none of base/exit_codes.h's codes",
            "bench/floor.c: never returns ERROR_PATH_NOT_FOUND (3), one of base/exit_codes.h's codes",
        ])

    def test_malformed_sources_and_marks_are_named(self):
        cases = [
            ("base/exit_codes.h", HEADER.replace("    {kStartedExitCode, kStartedExitCode, \"started\"},\n", ""),
             "base/exit_codes.h: kStartedExitCode (0) has no row of its own in kExitCodeTable"),
            ("platform/imports.txt", "kernel32.dll\n", "platform/imports.txt: 'kernel32.dll' is not one DLL and one call"),
            ("README.md", README.replace("<!-- /exit-codes -->", ""), "README.md: no <!-- /exit-codes --> after <!-- exit-codes -->"),
            ("docs/release.md", "# Release\n", "docs/release.md: no <!-- imports -->"),
        ]
        for name, text, problem in cases:
            with self.subTest(name):
                self.assertIn(problem, run(self.tree(**{name: text}))[0])
                # Nothing is written where a mark or a source is missing.
                self.assertEqual(run(self.tree(**{name: text}), write=True)[1], [])


class NoteTest(unittest.TestCase):
    """kExitCodeNote, written under both tables: the one paragraph replaced or
    added, never the paragraph after it."""

    NOTE_HEADER = HEADER + 'constexpr char kExitCodeNote[] =\n    "Codes overlap; "\n    "nothing started.";\n'
    NOTED_README = README.replace("| other | Windows' reason |\n",
                                  "| other | Windows' reason |\n\nCodes overlap; nothing started.\n")
    NOTED_TXT = README_TXT.replace("Windows' reason\n\n", "Windows' reason\n\nCodes overlap; nothing started.\n\n")

    def tree(self, **changes):
        return ContractTest.tree(self, **{"base/exit_codes.h": self.NOTE_HEADER, "README.md": self.NOTED_README,
                                          "kit/README.txt": self.NOTED_TXT, **changes})

    def test_noted_tree_passes(self):
        self.assertEqual(run(self.tree()), ([], []))

    def test_note_added_or_rewritten(self):
        cases = {
            "missing from README.txt": ("kit/README.txt", README_TXT),
            "missing from README.md": ("README.md", README),
            "changed in README.txt": ("kit/README.txt",
                                      self.NOTED_TXT.replace("nothing started.", "nothing\nstarted at all.")),
        }
        for case, (name, text) in cases.items():
            with self.subTest(case):
                root = self.tree(**{name: text})
                self.assertEqual(len(run(root)[0]), 1)
                self.assertEqual(run(root, write=True), ([], [name]))
                expected = {"README.md": self.NOTED_README, "kit/README.txt": self.NOTED_TXT}[name]
                self.assertEqual((root / name).read_text(encoding="utf-8"), expected)


class RunShMeaningTest(unittest.TestCase):
    """run.sh's own exit_meaning, as contract.py wrote it there."""

    def meaning(self, code):
        script = (REPO / "run.sh").read_text(encoding="utf-8")
        start = script.index("exit_meaning() {")
        function = script[start:script.index("\n}\n", start) + 3]
        return subprocess.run(["bash", "-c", function + 'exit_meaning "$1"', "-", code],
                              capture_output=True, text=True, check=True).stdout.strip()

    def test_meanings(self):
        self.assertEqual(self.meaning("0"), "the shell started the game")
        self.assertIn("no hl.exe", self.meaning("2"))
        self.assertNotIn("; or ", self.meaning("2"))
        # 5 may be the shell's or the folder change's; 206 only the folder change's.
        self.assertIn("ShellExecuteW", self.meaning("5"))
        self.assertIn("; or the launcher's folder could not be made the working directory", self.meaning("5"))
        self.assertTrue(self.meaning("206").startswith("the launcher's folder could not be made"))
        self.assertNotIn("ShellExecuteW", self.meaning("206"))
        self.assertEqual(self.meaning("none"), "none came back")


if __name__ == "__main__":
    unittest.main()
