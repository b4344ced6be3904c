"""Tests of check_links.py on a small tree made for each test."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_links  # noqa: E402


class CheckLinksTest(unittest.TestCase):
    def tree(self, files):
        root = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return root

    def test_links_that_resolve(self):
        root = self.tree({
            "README.md": "See [testing](docs/testing.md#one-stage-alone) and [the kit](tests/check/README.txt).\n",
            "docs/testing.md": "# Testing\n\n## One stage, alone\n\nBack to [the README](../README.md), "
                               "[below](#testing), [web](https://example.com/x).\n",
            "tests/check/README.txt": "kit\n",
        })
        self.assertEqual(check_links.broken_links(root), [])

    def test_broken_links(self):
        root = self.tree({
            "README.md": "[gone](docs/gone.md) and [wrong heading](docs/a.md#nowhere)\n",
            "docs/a.md": "# A\n\n[up one too many](../../README.md)\n",
            "CHANGELOG.md": "The checklist is in the [README](README.md#making-a-release).\n",
        })
        self.assertEqual(check_links.broken_links(root), [
            "README.md: docs/gone.md (no such file)",
            "README.md: docs/a.md#nowhere (no such heading)",
            "CHANGELOG.md: README.md#making-a-release (no such heading)",
            "docs/a.md: ../../README.md (no such file)",
        ])

    def test_link_text_wrapped_onto_the_next_line(self):
        # Prose is wrapped at about 78 columns, so a link's text often is too.
        root = self.tree({
            "README.md": "# Top\n\nSee [the\nmeasurements](docs/gone.md#x) and [the\ntop](#top).\n",
        })
        self.assertEqual(check_links.broken_links(root), ["README.md: docs/gone.md#x (no such file)"])

    def test_code_is_not_prose(self):
        # A link-like text in a code block, fenced or indented, is not a link;
        # nor is a heading-like line in one an anchor.
        root = self.tree({
            "README.md": "```\n[x](missing.md)\n# Fake\n```\n\n    [y](missing.md)\n\n[z](#fake)\n",
        })
        self.assertEqual(check_links.broken_links(root), ["README.md: #fake (no such heading)"])

    def test_nested_list_items_are_prose(self):
        # Four spaces or more in a list item, or wrapped text, are still prose;
        # only code indented past its list item's text is code.
        root = self.tree({
            "README.md": "- one\n  - nested [gone](gone.md)\n    wrapped [also gone](#nowhere)\n\n"
                         "1. step:\n\n       [code](missing.md)\n\n"
                         "   - [third](gone3.md)\n\n"
                         "      [fourth](gone4.md)\n\n"
                         "Prose.\n\n    [code](missing.md)\n",
        })
        self.assertEqual(check_links.broken_links(root), [
            "README.md: gone.md (no such file)",
            "README.md: #nowhere (no such heading)",
            "README.md: gone3.md (no such file)",
            "README.md: gone4.md (no such file)",
        ])


if __name__ == "__main__":
    unittest.main()
