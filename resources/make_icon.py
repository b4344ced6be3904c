#!/usr/bin/env python3
"""Writes the launcher's icon: one 32x32 image in 256 colours (8 bits per pixel).

The picture is the left half of a pixel map below, mirrored for the right half
with the shaded colours, so the shield is symmetric and lit from the left.
Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

# Each key: palette index and RGB. '.' is transparent.
PALETTE = {
    ".": (0, (0, 0, 0)),
    "k": (1, (24, 20, 28)),      # outline
    "y": (2, (255, 214, 92)),    # gold, lit
    "g": (3, (214, 160, 40)),    # gold
    "o": (4, (168, 118, 24)),    # gold, shaded
    "b": (5, (52, 92, 184)),     # field, lit
    "B": (6, (32, 58, 130)),     # field, shaded
    "w": (7, (246, 248, 252)),   # blade
    "s": (8, (170, 180, 196)),   # blade edge
    "r": (9, (200, 30, 40)),     # pommel
    "n": (10, (110, 70, 36)),    # grip
}
SHADED = {"b": "B", "y": "o"}

# The left 16 columns of a shield bearing a sword, point down.
LEFT_HALF = """
................
................
..kkkkkkkkkkkkkk
..kyyyyyyyyyyyyy
..kygggggggggggg
..kygbbbbbbbbbbb
..kygbbbbbbbbkrr
..kygbbbbbbbbkrr
..kygbbbbbbbbbkn
..kygbbbbbbbbbkn
..kygbbbbkkkkkkk
..kygbbbbkyyyyyy
..kygbbbbkkkkkkk
..kygbbbbbbbbksw
..kygbbbbbbbbksw
..kygbbbbbbbbksw
..kygbbbbbbbbksw
..kygbbbbbbbbksw
..kygbbbbbbbbksw
...kygbbbbbbbksw
...kygbbbbbbbksw
....kygbbbbbbksw
.....kygbbbbbksw
......kygbbbbbkw
.......kygbbbbbk
........kygbbbbb
.........kygbbbb
..........kygbbb
...........kyggg
............kyyy
.............kkk
................
"""


def picture():
    rows = LEFT_HALF.split()
    assert len(rows) == 32 and all(len(row) == 16 for row in rows), "the map is 32 rows of 16"
    return [row + "".join(SHADED.get(key, key) for key in reversed(row)) for row in rows]


def icon_file(rows):
    size = 32
    palette = [(0, 0, 0)] * 256
    for index, rgb in PALETTE.values():
        palette[index] = rgb
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    # Bitmaps are stored bottom row first; each mask row is padded to 4 bytes.
    pixels = b"".join(bytes(PALETTE[key][0] for key in row) for row in reversed(rows))
    mask = b""
    for row in reversed(rows):
        bits = 0
        for key in row:
            bits = bits << 1 | (key == ".")
        mask += struct.pack(">I", bits)
    # The height counts the colour bitmap and the mask together.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + colours + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    # Width, height, colour count (0 means 256), reserved, planes, bits, size, offset.
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(picture()))


if __name__ == "__main__":
    main()
