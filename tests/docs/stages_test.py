"""Tests of stages.py: the table of what each stage needs against a listing."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import stages  # noqa: E402

LISTING = "stages\nrelease  installs: release\nsign  needs: release  installs: release sign\n"
TABLE = """<!-- stage-needs -->
| stage | needs | installs | root |
|---|---|---|---|
| stages | | | |
| release | | release | |
| sign | release | sign release | yes |
<!-- /stage-needs -->
"""


class StagesTest(unittest.TestCase):
    def test_the_same_stages(self):
        # The groups in any order; the other columns are the document's own.
        self.assertEqual(stages.differences(TABLE, LISTING), [])

    def test_differences(self):
        cases = {
            "a need left out": (TABLE.replace("| sign | release |", "| sign | |"),
                                ["docs/testing.md: ('sign', [], ['release', 'sign']), where ./test.sh --list "
                                 "has ('sign', ['release'], ['release', 'sign'])"]),
            "a group left out": (TABLE.replace("| release | | release |", "| release | | |"),
                                 ["docs/testing.md: ('release', [], []), where ./test.sh --list "
                                  "has ('release', [], ['release'])"]),
            "a stage left out": (TABLE.replace("| stages | | | |\n", ""), None),
            "no table": ("# Testing\n", ["docs/testing.md: no table between <!-- stage-needs --> "
                                         "and <!-- /stage-needs -->"]),
        }
        for name, (text, expected) in cases.items():
            with self.subTest(name):
                found = stages.differences(text, LISTING)
                self.assertTrue(found)
                if expected is not None:
                    self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main()
