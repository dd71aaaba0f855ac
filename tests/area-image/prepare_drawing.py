"""Prepares a drawing of the corpus for area-image and tovriga, as the
corpus's README says: CR LF line ends, its POINT entities removed, and two
POINT entities added at opposite corners of its extents, which ezdxf finds
(model space, blocks as inserted), widened by 2 % on each side so that a
border on the extents does not fall on the image's edge. Made the drawings
in drawings/; run with Debian's python3 (python3-ezdxf).

Usage: /usr/bin/python3 tests/area-image/prepare_drawing.py SOURCE TARGET
"""

import logging
import sys

import ezdxf
from ezdxf import bbox

logging.disable(logging.WARNING)


def pairs_of(data):
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def point(x, y):
    return [(b"  0", b"POINT"), (b"  8", b"0"), (b" 10", repr(x).encode()),
            (b" 20", repr(y).encode()), (b" 30", b"0.0")]


def main(source, target):
    extents = bbox.extents(ezdxf.readfile(source).modelspace())
    margin = extents.size * 0.02
    low, high = extents.extmin - margin, extents.extmax + margin
    with open(source, "rb") as f:
        pairs = pairs_of(f.read())
    out = []
    skipping = False
    for i, (code, value) in enumerate(pairs):
        if code.strip() == b"0":
            skipping = value == b"POINT"
        if skipping:
            continue
        out.append((code, value))
        if (code.strip() == b"2" and value == b"ENTITIES" and i > 0
                and pairs[i - 1][1] == b"SECTION"):
            out += point(low.x, low.y)
            out += point(high.x, high.y)
    with open(target, "wb") as f:
        for code, value in out:
            f.write(code + b"\r\n" + value + b"\r\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
