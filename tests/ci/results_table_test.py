"""The run's table of the Windows jobs (.ci/results_table.py), from folders
laid out as the workflow downloads the results artifacts.

    python3 -m unittest -q tests/ci/results_table_test.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", ".ci", "results_table.py")

HEAD = [
    "tovaldrine check kit 0123",
    "version v1.0.0",
]


LEFT_NONE = "❌ no results: the job left none (cancelled, or it never had a runner)"


def results(windows, *body, counts="400 passed, 0 failed, 40 skipped", extra=()):
    return HEAD + [f"windows {windows}", "ansi code page 1252", *extra, *body, counts]


class ResultsTableTest(unittest.TestCase):
    def table(self, jobs, *options):
        """The table for artifacts NAME -> lines of results.txt (None: the
        artifact holds no results.txt; a string: it holds not-run.txt with
        that line, as a job that ran no kit leaves). NAME may hold a folder
        below the artifact's, as a code page's."""
        with tempfile.TemporaryDirectory() as folder:
            for name, lines in jobs.items():
                os.makedirs(os.path.join(folder, name))
                if isinstance(lines, str):
                    # As PowerShell's Out-File writes it.
                    with open(os.path.join(folder, name, "not-run.txt"), "w", newline="\r\n") as f:
                        f.write(lines + "\n")
                elif lines is not None:
                    with open(os.path.join(folder, name, "results.txt"), "w", newline="\r\n") as f:
                        f.write("\n".join(lines) + "\n")
            run = subprocess.run([sys.executable, SCRIPT, folder, *options], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            return run.stdout

    def test_one_row_per_runner_one_column_per_folder(self):
        arm = "10.0 build 26100, ARM64 machine, the kit runs as x86 under WoW64"
        x64 = "10.0 build 26100, x86-64 machine, the kit runs as x86 under WoW64"
        out = self.table({
            "results-windows-11-arm-network-plain": results(arm),
            "results-windows-11-arm-local-plain": results(arm),
            "results-windows-2025-local-plain": results(x64),
            "results-windows-2025-network-plain": results(
                x64, "FAIL no-game: exit code 0, expected 2", "note: something",
                counts="399 passed, 1 failed, 40 skipped"),
            "results-windows-2025-subst-plain": results(x64),
        })
        lines = out.splitlines()
        self.assertIn("Version `v1.0.0`.", lines)
        self.assertIn("| runner | Windows | local | subst | network |", lines)
        # The subst job of the ARM runner left nothing: a cell says so.
        self.assertIn(f"| windows-11-arm | {arm} | ✅ 400 passed, 0 failed, 40 skipped | {LEFT_NONE} "
                      "| ✅ 400 passed, 0 failed, 40 skipped |", lines)
        self.assertIn(f"| windows-2025 | {x64} | ✅ 400 passed, 0 failed, 40 skipped "
                      "| ✅ 400 passed, 0 failed, 40 skipped | ❌ 399 passed, 1 failed, 40 skipped |", lines)
        # The failed job's failures, and only its, under the table; no notes.
        self.assertIn("### windows-2025, network: 1 failed", lines)
        self.assertEqual(out.count("### "), 1)
        self.assertIn("FAIL no-game: exit code 0, expected 2", lines)
        self.assertNotIn("note: something", out)

    def test_what_windows_did_on_the_network_path(self):
        reason = ("likely reason: the game never came in 3 cases, and the kit runs from a network path; "
                  "a zone question may have held them")
        out = self.table({
            "results-windows-2022-network-plain": results("10.0"),
            "results-windows-2025-network-plain": results(
                "10.0", "FAIL no-game: exit code 0, expected 2", counts="399 passed, 1 failed, 40 skipped"),
            "results-windows-2025-network-unzoned": results(
                "10.0", "FAIL table-1: the game: expected started, came none within 10 s", reason,
                counts="399 passed, 1 failed, 40 skipped"),
            "results-windows-2025-local-plain": results("10.0", reason),
            "results-windows-11-arm-network-plain": ["tovaldrine check kit 0123", "version v1.0.0"],
        })
        lines = out.splitlines()
        said = lines[lines.index("What Windows did on the network path:") + 2:]
        self.assertEqual(said[:4], [
            "- windows-2022, network: no question: every game started (400 passed, 0 failed, 40 skipped)",
            "- windows-2025, network: no start held by a question, but cases failed "
            "(399 passed, 1 failed, 40 skipped): below",
            f"- windows-2025, network, unzoned: a question held the starts ({reason})",
            ""])

    def test_other_kits_get_columns_and_their_telling_line(self):
        out = self.table({
            "results-windows-2025-local-plain": results("10.0"),
            "results-windows-2025-local-signed": results("10.0", extra=[
                'release signature signed by "Throwaway Signer", not trusted here: its root certificate '
                "is not trusted on this machine (0x800B0109)"]),
            "results-windows-2025-local-downloaded": results("10.0", extra=[
                "download mark (Zone.Identifier) on the kit's files: SHA256SUMS, check.exe; "
                "the kit's copies are made without it"]),
        })
        lines = out.splitlines()
        self.assertIn("| runner | Windows | local | subst | network | local, downloaded | local, signed |", lines)
        self.assertIn("- windows-2025, local, downloaded: download mark (Zone.Identifier) on the kit's files: "
                      "SHA256SUMS, check.exe; the kit's copies are made without it", lines)
        self.assertIn('- windows-2025, local, signed: release signature signed by "Throwaway Signer", not '
                      "trusted here: its root certificate is not trusted on this machine (0x800B0109)", lines)

    def test_a_job_without_results_or_counts_is_a_failure(self):
        out = self.table({
            "results-windows-2022-local-plain": None,
            "results-windows-2022-subst-plain": HEAD + ["FAIL cases.txt: cannot be read"],
        })
        self.assertIn("| windows-2022 |  | ❌ no results.txt | ❌ results.txt has no counts (the kit did not finish) "
                      f"| {LEFT_NONE} |", out.splitlines())

    def test_nothing_came(self):
        self.assertIn("No Windows job left results.", self.table({}))
        self.assertIn("No Windows job left results.", self.table({"dist": None, "results-odd": None}))

    # Text from results.txt must not break the table or open a tag.
    def test_cells_escaped(self):
        out = self.table({"results-windows-2022-local-plain": results("a|b <c>")})
        self.assertIn("| windows-2022 | a\\|b &lt;c> |", out)

    def test_failures_cut_to_ten_in_a_fence_longer_than_their_backticks(self):
        failures = [f"FAIL case-{i}: expected \"```\", came \"\"" for i in range(12)]
        out = self.table({"results-windows-2022-local-plain": results(
            "10.0", *failures, counts="0 passed, 12 failed, 0 skipped")})
        self.assertIn("````text\nFAIL case-0:", out)
        self.assertIn("FAIL case-9:", out)
        self.assertNotIn("FAIL case-10:", out)
        self.assertIn("The first 10 only; the job's results.txt holds them all.", out)


    def test_code_pages_given_skipped_and_failed(self):
        def page(number, *body, counts="60 passed, 0 failed, 400 skipped"):
            return HEAD + ["windows 10.0", f"ansi code page {number}", *body, counts]
        out = self.table({
            "results-windows-2025-codepages/65001": page(65001),
            "results-windows-2025-codepages/936": page(936, "FAIL cp936-own-characters: the game's parameters",
                                                       counts="59 passed, 1 failed, 400 skipped"),
            "results-windows-2019-codepages/936": page(
                1252, "skipped: Windows gave 1252, not 936: check.exe.manifest asks for zh-CN, which "
                "Windows takes from Windows Server 2022 and Windows 11 on",
                counts="0 passed, 0 failed, 460 skipped"),
            # The kit on a build that takes the manifest fails the code page.
            "results-windows-2022-codepages/936": page(
                1252, "FAIL code page: Windows gave 1252, not 936, though check.exe.manifest asks for zh-CN, "
                "which Windows takes from build 20348 on, and this is build 20348: Windows ignored the manifest",
                counts="0 passed, 1 failed, 460 skipped"),
        })
        lines = out.splitlines()
        self.assertIn("| runner | 936 | 65001 |", lines)
        # A code page Windows did not give is skipped, never passed, and on
        # the run's runners a failure.
        self.assertIn("| windows-2019 | ❌ skipped: Windows gave 1252 |  |", lines)
        self.assertIn("| windows-2022 | ❌ 0 passed, 1 failed, 460 skipped |  |", lines)
        self.assertIn("### windows-2022, code page 936: 1 failed", lines)
        self.assertIn("| windows-2025 | ❌ 59 passed, 1 failed, 400 skipped | ✅ 60 passed, 0 failed, 400 skipped |",
                      lines)
        self.assertIn("- windows-2019, 936: skipped: Windows gave 1252, not 936: check.exe.manifest asks for "
                      "zh-CN, which Windows takes from Windows Server 2022 and Windows 11 on", lines)
        self.assertIn("### windows-2025, code page 936: 1 failed", lines)

    # A job that failed before its kit ran leaves its reason, and keeps its
    # column: all three network jobs failing so still show.
    def test_failed_before_the_kit_ran(self):
        copy = "failed before the kit ran: Copy the kit to the network folder"
        out = self.table({
            "results-windows-2022-local-plain": results("10.0"),
            "results-windows-2022-network-plain": copy,
            "results-windows-2025-network-plain": copy,
            "results-windows-11-arm-network-plain": copy,
            "results-windows-2025-network-unzoned": "failed before the kit ran: Check dist/SHA256SUMS",
            "results-windows-2022-codepages": "failed before the kit ran: Download dist",
            "results-windows-2025-codepages/932": HEAD + ["windows 10.0", "ansi code page 932",
                                                          "60 passed, 0 failed, 400 skipped"],
        }, "--runners", "windows-2022 windows-2025 windows-11-arm")
        lines = out.splitlines()
        self.assertIn("| runner | Windows | local | subst | network | network, unzoned |", lines)
        self.assertIn(f"| windows-2022 | 10.0 | ✅ 400 passed, 0 failed, 40 skipped | {LEFT_NONE} | ❌ {copy} |  |",
                      lines)
        self.assertIn(f"| windows-11-arm |  | {LEFT_NONE} | {LEFT_NONE} | ❌ {copy} |  |", lines)
        self.assertIn(f"| windows-2025 |  | {LEFT_NONE} | {LEFT_NONE} | ❌ {copy} "
                      "| ❌ failed before the kit ran: Check dist/SHA256SUMS |", lines)
        # The code pages: the job that downloaded nothing, in each column of
        # its row; the runner whose job left nothing, likewise.
        self.assertIn("| runner | 932 |", lines)
        self.assertIn("| windows-2022 | ❌ failed before the kit ran: Download dist |", lines)
        self.assertIn(f"| windows-11-arm | {LEFT_NONE} |", lines)
        self.assertIn("| windows-2025 | ✅ 60 passed, 0 failed, 400 skipped |", lines)

    # Every job of the run gets a cell, also one that left nothing at all:
    # a runner named by --runners alone, a kit named by --also alone.
    def test_a_job_that_left_nothing(self):
        out = self.table({
            "results-windows-2025-local-plain": results("10.0"),
            "results-windows-2025-subst-plain": results("10.0"),
            "results-windows-2025-network-plain": results("10.0"),
            "results-windows-2025-codepages/65001": HEAD + ["65001 passed, 0 failed, 0 skipped"],
        }, "--runners", "windows-2022 windows-2025", "--also", "windows-2025-local-signed")
        lines = out.splitlines()
        self.assertIn("| runner | Windows | local | subst | network | local, signed |", lines)
        self.assertIn(f"| windows-2022 |  | {LEFT_NONE} | {LEFT_NONE} | {LEFT_NONE} |  |", lines)
        self.assertIn(f"| windows-2025 | 10.0 | ✅ 400 passed, 0 failed, 40 skipped | ✅ 400 passed, 0 failed, "
                      f"40 skipped | ✅ 400 passed, 0 failed, 40 skipped | {LEFT_NONE} |", lines)
        self.assertIn(f"| windows-2022 | {LEFT_NONE} |", lines)
        # Nothing expected is missing when every job left its results.
        full = self.table({
            "results-windows-2025-local-plain": results("10.0"),
            "results-windows-2025-subst-plain": results("10.0"),
            "results-windows-2025-network-plain": results("10.0"),
            "results-windows-2025-codepages/65001": HEAD + ["65001 passed, 0 failed, 0 skipped"],
        }, "--runners", "windows-2025")
        self.assertNotIn("❌", full)

    def test_the_start_up_figure_under_the_table(self):
        figure = ("figure start-up: the release to the game's start: median 49.0 ms, 95% interval 40.0 to 60.0 "
                  "ms; hl.exe by CreateProcessW: median 10.5 ms, 95% interval 8.0 to 20.0 ms; the launcher adds "
                  "38.5 ms, the difference of the medians")
        out = self.table({
            "results-windows-2025-local-plain": results("10.0", figure),
            "results-windows-2025-subst-plain": results("10.0"),
        })
        lines = out.splitlines()
        self.assertIn(f"- windows-2025, local: {figure}", lines)
        self.assertEqual(out.count("figure start-up:"), 1)


if __name__ == "__main__":
    unittest.main()
