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


def results(windows, *body, counts="400 passed, 0 failed, 40 skipped", extra=()):
    return HEAD + [f"windows {windows}", "ansi code page 1252", *extra, *body, counts]


class ResultsTableTest(unittest.TestCase):
    def table(self, jobs):
        """The table for artifacts NAME -> lines of results.txt (None: the
        artifact holds no results.txt)."""
        with tempfile.TemporaryDirectory() as folder:
            for name, lines in jobs.items():
                os.makedirs(os.path.join(folder, name))
                if lines is not None:
                    with open(os.path.join(folder, name, "results.txt"), "w", newline="\r\n") as f:
                        f.write("\n".join(lines) + "\n")
            run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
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
        self.assertIn(f"| windows-11-arm | {arm} | ✅ 400 passed, 0 failed, 40 skipped |  "
                      "| ✅ 400 passed, 0 failed, 40 skipped |", lines)
        self.assertIn(f"| windows-2025 | {x64} | ✅ 400 passed, 0 failed, 40 skipped "
                      "| ✅ 400 passed, 0 failed, 40 skipped | ❌ 399 passed, 1 failed, 40 skipped |", lines)
        # The failed job's failures, and only its, under the table; no notes.
        self.assertIn("### windows-2025, network: 1 failed", lines)
        self.assertEqual(out.count("### "), 1)
        self.assertIn("FAIL no-game: exit code 0, expected 2", lines)
        self.assertNotIn("note: something", out)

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
        self.assertIn("| runner | Windows | local | local, downloaded | local, signed |", lines)
        self.assertIn("- windows-2025, local, downloaded: download mark (Zone.Identifier) on the kit's files: "
                      "SHA256SUMS, check.exe; the kit's copies are made without it", lines)
        self.assertIn('- windows-2025, local, signed: release signature signed by "Throwaway Signer", not '
                      "trusted here: its root certificate is not trusted on this machine (0x800B0109)", lines)

    def test_a_job_without_results_or_counts_is_a_failure(self):
        out = self.table({
            "results-windows-2022-local-plain": None,
            "results-windows-2022-subst-plain": HEAD + ["FAIL cases.txt: cannot be read"],
        })
        self.assertIn("| windows-2022 |  | ❌ no results.txt | ❌ results.txt has no counts (the kit did not finish) |",
                      out.splitlines())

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
        with tempfile.TemporaryDirectory() as folder:
            runs = {
                "results-windows-2025-codepages/65001": page(65001),
                "results-windows-2025-codepages/936": page(936, "FAIL cp936-own-characters: the game's parameters",
                                                           counts="59 passed, 1 failed, 400 skipped"),
                "results-windows-2019-codepages/936": page(
                    1252, "skipped: Windows gave 1252, not 936: check.exe.manifest asks for zh-CN, which "
                    "Windows takes from Windows Server 2022 and Windows 11 on",
                    counts="0 passed, 0 failed, 460 skipped"),
            }
            for name, lines in runs.items():
                os.makedirs(os.path.join(folder, name))
                with open(os.path.join(folder, name, "results.txt"), "w", newline="\r\n") as f:
                    f.write("\n".join(lines) + "\n")
            run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertIn("| runner | 936 | 65001 |", lines)
        # A code page Windows did not give is skipped, never passed.
        self.assertIn("| windows-2019 | ⏭️ skipped: Windows gave 1252 |  |", lines)
        self.assertIn("| windows-2025 | ❌ 59 passed, 1 failed, 400 skipped | ✅ 60 passed, 0 failed, 400 skipped |",
                      lines)
        self.assertIn("- windows-2019, 936: skipped: Windows gave 1252, not 936: check.exe.manifest asks for "
                      "zh-CN, which Windows takes from Windows Server 2022 and Windows 11 on", lines)
        self.assertIn("### windows-2025, code page 936: 1 failed", lines)

if __name__ == "__main__":
    unittest.main()
