#!/usr/bin/env python3
"""Checks that every relative link in the README, CHANGELOG.md and docs/ leads
somewhere: to a file or folder of the tree, and, with a #fragment, to a
heading of that Markdown file.

    check_links.py [ROOT]

Prints one line per broken link and exits 1 if there is any."""

import pathlib
import re
import sys

# [text](target), not images' sizes or code; a target ends at a space or ')'.
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^(```|~~~)")
LIST_ITEM = re.compile(r"^ *(?:[-*+]|[0-9]+[.)]) +")


def anchor(heading):
    """The fragment a Markdown renderer gives a heading: lower case, spaces
    to hyphens, punctuation dropped."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(path):
    """The file's lines outside fenced code blocks and indented code. Indented
    code begins after a blank line, four spaces past the text of the list item
    it stands in (or the margin); anything less indented, or wrapped onto the
    line before's, is prose."""
    fenced = False
    code = False
    after_blank = True
    item_text = 0  # the column where the list item in force has its text
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line.strip()):
            fenced = not fenced
            continue
        if fenced:
            continue
        if not line.strip():
            after_blank = True
            yield line
            continue
        indent = len(line) - len(line.lstrip(" "))
        if (code or after_blank) and indent >= item_text + 4:
            code = True
            continue
        code = False
        item = LIST_ITEM.match(line)
        if item:
            item_text = len(item.group(0))
        elif after_blank and indent < item_text:
            item_text = indent  # a paragraph out of the list ends it
        after_blank = False
        yield line


def anchors(path):
    return {anchor(line.lstrip("#")) for line in prose_lines(path) if line.startswith("#")}


def broken_links(root):
    root = pathlib.Path(root)
    files = [root / "README.md", root / "CHANGELOG.md"] + sorted((root / "docs").glob("*.md"))
    broken = []
    for source in files:
        if not source.exists():
            continue
        # A link's text may wrap onto the next line, so read the prose whole.
        for target in LINK.findall("\n".join(prose_lines(source))):
            if re.match(r"^[a-z]+:", target):
                continue  # http:, mailto: and the like are not ours to check
            file_part, _, fragment = target.partition("#")
            path = (source.parent / file_part).resolve() if file_part else source
            where = "%s: %s" % (source.relative_to(root), target)
            if not path.exists():
                broken.append(where + " (no such file)")
            elif fragment and path.suffix == ".md" and fragment not in anchors(path):
                broken.append(where + " (no such heading)")
    return broken


def main():
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        return 0
    broken = broken_links(sys.argv[1] if len(sys.argv) > 1 else ".")
    for line in broken:
        print("broken link: " + line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
